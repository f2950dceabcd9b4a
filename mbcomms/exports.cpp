// The exported functions of libKVNMbComms.so and its load and unload routine.
#include <exception>
#include <memory>

#include "mbcomms/mbcomms.h"
#include "mbcomms/port_io_library.h"

using qx::mbcomms::MbComms;

namespace {

MbComms* g_library = nullptr;  // the instance of the library's load
int g_loads = 0;

void detachLibrary()
{
    MbComms* library = g_library;
    g_library = nullptr;
    g_loads = 0;
    if (!library) return;
    library->EntryPoint(kProcessDetach);
    delete library;
}

// The process detach when the library is unloaded or the process ends. Made at the first load
// that succeeds, so it runs before anything the load used is torn down.
struct DetachAtUnload {
    ~DetachAtUnload() { detachLibrary(); }
};

// Runs an export on the loaded library; before a load (or after a refused one) the calling
// process has no device and no port permission of the library's making.
template <class Call>
int32_t onLibrary(Call call)
{
    if (g_library) return call(*g_library);
    MbComms unloaded(qx::win::Machine::instance().currentProcess(), qx::mbcomms::libraryModule());
    return call(unloaded);
}

}  // namespace

MbComms* MbComms::loaded() { return g_library; }

extern "C" {

int32_t QxLibraryMain(uint32_t reason)
{
    try {
        switch (reason) {
        case kProcessAttach: {
            if (g_loads > 0) {
                ++g_loads;
                return 1;
            }
            auto library =
                std::make_unique<MbComms>(qx::win::Machine::instance().currentProcess(), qx::mbcomms::libraryModule());
            if (!library->EntryPoint(kProcessAttach)) return 0;
            static DetachAtUnload detachAtUnload;
            g_library = library.release();
            g_loads = 1;
            return 1;
        }
        case kProcessDetach: {
            if (g_loads == 0) return 0;
            if (--g_loads > 0) return 1;
            MbComms* library = g_library;
            g_library = nullptr;
            const bool ok = library->EntryPoint(kProcessDetach);
            delete library;
            return ok ? 1 : 0;
        }
        default: return 1;
        }
    } catch (const std::exception&) {
        return 0;
    }
}

int32_t AddMultiPort(int32_t port, int32_t count)
{
    return onLibrary([&](MbComms& l) { return l.AddMultiPort(port, count); });
}
int32_t RemovePort(int32_t port)
{
    return onLibrary([&](MbComms& l) { return l.RemovePort(port); });
}
int32_t QelInp(int32_t port)
{
    return onLibrary([&](MbComms& l) { return l.QelInp(port); });
}
int32_t QelOutp(int32_t port, int32_t value)
{
    return onLibrary([&](MbComms& l) { return l.QelOutp(port, value); });
}
int32_t QelInpw(int32_t port)
{
    return onLibrary([&](MbComms& l) { return l.QelInpw(port); });
}
int32_t QelOutpw(int32_t port, int32_t value)
{
    return onLibrary([&](MbComms& l) { return l.QelOutpw(port, value); });
}
int32_t QelInpd(int32_t port)
{
    return onLibrary([&](MbComms& l) { return l.QelInpd(port); });
}
int32_t QelOutpd(int32_t port, int32_t value)
{
    return onLibrary([&](MbComms& l) { return l.QelOutpd(port, value); });
}
int32_t IssuePortVal(uint16_t port, uint32_t value, uint8_t size)
{
    return onLibrary([&](MbComms& l) { return l.IssuePortVal(port, value, size); });
}
int32_t ReclaimPortVal(uint16_t port, uint32_t* result, uint8_t size)
{
    return onLibrary([&](MbComms& l) { return l.ReclaimPortVal(port, result, size); });
}
int32_t MBByteRead71138086(int32_t base, int32_t command, int32_t address, int32_t count)
{
    return onLibrary([&](MbComms& l) { return l.MBByteRead71138086(base, command, address, count); });
}
int32_t MBByteWrite71138086(int32_t base, int32_t command, int32_t address, int32_t data)
{
    return onLibrary([&](MbComms& l) { return l.MBByteWrite71138086(base, command, address, data); });
}
int32_t MBByteRead153310B9(int32_t base, int32_t command, int32_t address, int32_t count)
{
    return onLibrary([&](MbComms& l) { return l.MBByteRead153310B9(base, command, address, count); });
}
int32_t MBByteWrite153310B9(int32_t base, int32_t command, int32_t address, int32_t data)
{
    return onLibrary([&](MbComms& l) { return l.MBByteWrite153310B9(base, command, address, data); });
}

}  // extern "C"
