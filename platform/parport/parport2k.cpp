// The parallel-port kit: the exported functions and the simulated backend.
#include "platform/parport/parport2k.h"

#include <memory>

#include "common/errors.h"
#include "platform/host/host.h"
#include "platform/parport/backend.h"
#include "sim/machine.h"
#include "sim/parallel_port.h"

namespace qx::parport {

namespace {

sim::ParallelKit& simKit()
{
    sim::ParallelKit& kit = sim::Machine::instance().parallelKit();
    if (kit.missing()) throw AutomationError(ErrorCode::LibraryNotLoadable, "libparport2k.so");
    return kit;
}

}  // namespace

int32_t SimBackend::portCount() { return simKit().portCount(); }

bool SimBackend::portBase(int32_t number, uint32_t& base)
{
    const sim::ParallelPort* port = simKit().port(number);
    if (!port) return false;
    base = port->base();
    return true;
}

bool SimBackend::claim(int32_t number) { return simKit().claim(number); }
bool SimBackend::release(int32_t number) { return simKit().release(number); }
void SimBackend::out(int32_t address, int32_t value) { simKit().out(address, value); }
int32_t SimBackend::in(int32_t address) { return simKit().in(address); }

Backend& activeBackend()
{
    static const std::unique_ptr<Backend> backend =
        host::hardwareMode() ? std::unique_ptr<Backend>(std::make_unique<PpdevBackend>())
                             : std::unique_ptr<Backend>(std::make_unique<SimBackend>());
    return *backend;
}

}  // namespace qx::parport

using qx::parport::activeBackend;

extern "C" {

int32_t GetParallelPortCount() { return activeBackend().portCount(); }

int32_t GetParallelPortInfo(int32_t portNumber, int32_t* record)
{
    if (!record) return 0;
    qx::parport::Backend& backend = activeBackend();
    if (record[0] != 12) return 0;
    uint32_t base = 0;
    if (!backend.portBase(portNumber, base)) return 0;
    record[1] = static_cast<int32_t>(base);
    record[2] = 0;
    return 1;
}

int32_t ClaimParallelPort(uint8_t portNumber, int32_t /*timeout*/) { return activeBackend().claim(portNumber) ? 1 : 0; }

int32_t ReleaseParallelPort(int32_t portNumber) { return activeBackend().release(portNumber) ? 1 : 0; }

void OutByte(int32_t address, int32_t value) { activeBackend().out(address, value); }

int32_t InByte(int32_t address) { return activeBackend().in(address); }

}  // extern "C"
