// The port I/O's simulated backend: the I/O space of the process's simulated machine.
#include "platform/portio/portio.h"
#include "sim/machine.h"

namespace qx::portio {

namespace {
class SimulatedBackend final : public Backend {
public:
    uint8_t in8(uint16_t port) override { return sim::Machine::instance().in8(port); }
    uint16_t in16(uint16_t port) override { return sim::Machine::instance().in16(port); }
    uint32_t in32(uint16_t port) override { return sim::Machine::instance().in32(port); }
    void out8(uint16_t port, uint8_t value) override { sim::Machine::instance().out8(port, value); }
    void out16(uint16_t port, uint16_t value) override { sim::Machine::instance().out16(port, value); }
    void out32(uint16_t port, uint32_t value) override { sim::Machine::instance().out32(port, value); }
    bool hardware() const override { return false; }
};
}  // namespace

Backend& simulatedBackend()
{
    static SimulatedBackend backend;
    return backend;
}

}  // namespace qx::portio
