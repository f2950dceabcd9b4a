// The parallel-port kit: the slot of the backend used outside hardware mode, and the exported
// functions, forwarded to the active backend.
#include "platform/parport/parport2k.h"

#include <memory>
#include <string>

#include "common/errors.h"
#include "platform/host/backend_slot.h"
#include "platform/host/host.h"
#include "platform/parport/backend.h"

namespace qx::parport {

namespace {

// Constant-initialised: the slot is empty before any constructor of the process runs.
host::BackendSlot<Backend> g_slot;

// The kit outside hardware mode with no backend installed. The queries report nothing: no ports,
// no base address, and failed claims and releases. Byte access throws instead, because a read has
// no value it could honestly return.
class NoPortsBackend final : public Backend {
public:
    int32_t portCount() override { return 0; }
    bool portBase(int32_t, uint32_t&) override { return false; }
    bool claim(int32_t) override { return false; }
    bool release(int32_t) override { return false; }
    void out(int32_t address, int32_t) override { refuse("OutByte", address); }
    int32_t in(int32_t address) override
    {
        refuse("InByte", address);
        return 0;
    }

private:
    // The address is printed in decimal, so OutByte at 0x378 reads "OutByte at 888: no parallel
    // ports ...".
    [[noreturn]] static void refuse(const char* operation, int32_t address)
    {
        throw AutomationError(ErrorCode::InvalidArgument,
                              std::string(operation) + " at " + std::to_string(address) +
                                  ": no parallel ports (no simulated machine installed and QX3350_HARDWARE is not 1)");
    }
};

}  // namespace

void installSimulatedBackend(Backend& backend) { g_slot.install(backend); }

void removeSimulatedBackend() { g_slot.remove(); }

Backend* installedSimulatedBackend() { return g_slot.installed(); }

Backend& noPortsBackend()
{
    // Built at its first call and kept to process exit, so activeBackend can hand out a reference
    // to it at any time.
    static NoPortsBackend backend;
    return backend;
}

Backend& activeBackend()
{
    // The mode is read once, at the first call. A later change of host::hardwareMode() has no
    // effect, and the ppdev backend, with any claims it still holds, lives until exit.
    static const std::unique_ptr<Backend> hardware = host::hardwareMode() ? std::make_unique<PpdevBackend>() : nullptr;
    if (hardware) return *hardware;
    // The slot is read on every call, so installing or removing a backend takes effect at the next
    // exported call.
    return g_slot.current(noPortsBackend());
}

}  // namespace qx::parport

using qx::parport::activeBackend;

extern "C" {

int32_t GetParallelPortCount() { return activeBackend().portCount(); }

int32_t GetParallelPortInfo(int32_t portNumber, int32_t* record)
{
    // The checks run before the backend is asked about the port: a null record, or a first field
    // other than 12, returns 0.
    if (!record) return 0;
    qx::parport::Backend& backend = activeBackend();
    if (record[0] != 12) return 0;
    uint32_t base = 0;
    // When there is no such port, record[1] is left as the caller set it.
    if (!backend.portBase(portNumber, base)) return 0;
    record[1] = static_cast<int32_t>(base);
    record[2] = 0;
    return 1;
}

// The timeout is ignored; the ppdev backend applies its own wait to a claim held elsewhere.
int32_t ClaimParallelPort(uint8_t portNumber, int32_t /*timeout*/) { return activeBackend().claim(portNumber) ? 1 : 0; }

int32_t ReleaseParallelPort(int32_t portNumber) { return activeBackend().release(portNumber) ? 1 : 0; }

// The whole int goes to the backend, which decides what reaches the port; ppdev keeps the low 8
// bits.
void OutByte(int32_t address, int32_t value) { activeBackend().out(address, value); }

int32_t InByte(int32_t address) { return activeBackend().in(address); }

}  // extern "C"
