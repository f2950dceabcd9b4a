// KVNMbComms as the library reaches it: declaring ports, byte and double-word port access, and
// the byte transfers of the two kinds of motherboard SMBus host controller. The library's default
// is KVNMbComms bound by name at the first call; tests put a recording one of their own in its
// place.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>

#include "platform/com/com.h"

namespace qx::comport {

class PortIoLibrary {
public:
    virtual ~PortIoLibrary() = default;
    // True once the library has been bound (nothing to hand back before).
    virtual bool loaded() const = 0;
    virtual int32_t AddMultiPort(int32_t port, int32_t count) = 0;
    virtual int32_t RemovePort(int32_t port) = 0;
    virtual int32_t QelInp(int32_t port) = 0;
    virtual int32_t QelOutp(int32_t port, int32_t value) = 0;
    virtual int32_t QelInpd(int32_t port) = 0;
    virtual int32_t QelOutpd(int32_t port, int32_t value) = 0;
    virtual int32_t MBByteRead71138086(int32_t base, int32_t command, int32_t address, int32_t count) = 0;
    virtual int32_t MBByteWrite71138086(int32_t base, int32_t command, int32_t address, int32_t data) = 0;
    virtual int32_t MBByteRead153310B9(int32_t base, int32_t command, int32_t address, int32_t count) = 0;
    virtual int32_t MBByteWrite153310B9(int32_t base, int32_t command, int32_t address, int32_t data) = 0;
};

// KVNMbComms bound by name. A library or function that cannot be bound fails its call with the
// binder's AutomationError and is tried again at the next call; a function once bound is kept,
// so that a call looks nothing up (every motherboard transfer goes through here).
class BoundPortIoLibrary final : public PortIoLibrary {
public:
    static constexpr const char* kLibraryName = "KVNMbComms";

    bool loaded() const override { return library_.isLoaded(); }
    int32_t AddMultiPort(int32_t port, int32_t count) override;
    int32_t RemovePort(int32_t port) override;
    int32_t QelInp(int32_t port) override;
    int32_t QelOutp(int32_t port, int32_t value) override;
    int32_t QelInpd(int32_t port) override;
    int32_t QelOutpd(int32_t port, int32_t value) override;
    int32_t MBByteRead71138086(int32_t base, int32_t command, int32_t address, int32_t count) override;
    int32_t MBByteWrite71138086(int32_t base, int32_t command, int32_t address, int32_t data) override;
    int32_t MBByteRead153310B9(int32_t base, int32_t command, int32_t address, int32_t count) override;
    int32_t MBByteWrite153310B9(int32_t base, int32_t command, int32_t address, int32_t data) override;

private:
    enum class Function {
        AddMultiPort,
        RemovePort,
        QelInp,
        QelOutp,
        QelInpd,
        QelOutpd,
        MBByteRead71138086,
        MBByteWrite71138086,
        MBByteRead153310B9,
        MBByteWrite153310B9,
        Count
    };
    static constexpr const char* kFunctionNames[] = {"AddMultiPort",
                                                     "RemovePort",
                                                     "QelInp",
                                                     "QelOutp",
                                                     "QelInpd",
                                                     "QelOutpd",
                                                     "MBByteRead71138086",
                                                     "MBByteWrite71138086",
                                                     "MBByteRead153310B9",
                                                     "MBByteWrite153310B9"};
    static_assert(std::size(kFunctionNames) == static_cast<size_t>(Function::Count));

    template <class Sig>
    Sig* bound(Function f)
    {
        void*& slot = functions_[static_cast<size_t>(f)];
        if (!slot) slot = library_.function(kFunctionNames[static_cast<size_t>(f)]);
        return reinterpret_cast<Sig*>(slot);
    }

    com::Library library_{kLibraryName};
    std::array<void*, static_cast<size_t>(Function::Count)> functions_{};
};

}  // namespace qx::comport
