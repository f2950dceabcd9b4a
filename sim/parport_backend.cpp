// The parallel-port kit's simulated backend: the simulated machine's kit.
#include "common/errors.h"
#include "sim/backends.h"
#include "sim/machine.h"
#include "sim/parallel_port.h"

namespace qx::sim {

namespace {

// Every backend call goes through here, so a kit marked missing makes each call throw
// LibraryNotLoadable before any port is touched. The kit is looked up from the machine on each
// call rather than kept.
ParallelKit& simKit()
{
    ParallelKit& kit = Machine::instance().parallelKit();
    if (kit.missing()) throw AutomationError(ErrorCode::LibraryNotLoadable, "libparport2k.so");
    return kit;
}

// Forwards each kit call to the simulated machine's ParallelKit, which does the claim checks, the
// tracing and the access failures.
class SimulatedKitBackend final : public parport::Backend {
public:
    int32_t portCount() override { return simKit().portCount(); }
    // Returns false for a port number the kit does not know, and leaves base untouched in that
    // case.
    bool portBase(int32_t number, uint32_t& base) override
    {
        const ParallelPort* port = simKit().port(number);
        if (!port) return false;
        base = port->base();
        return true;
    }
    bool claim(int32_t number) override { return simKit().claim(number); }
    bool release(int32_t number) override { return simKit().release(number); }
    void out(int32_t address, int32_t value) override { simKit().out(address, value); }
    int32_t in(int32_t address) override { return simKit().in(address); }
};

}  // namespace

// One backend per process, created on first use and shared by every caller.
parport::Backend& parportBackend()
{
    static SimulatedKitBackend backend;
    return backend;
}

}  // namespace qx::sim
