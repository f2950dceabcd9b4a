// The port I/O's simulated backend: the I/O space of the process's simulated machine.
#include "sim/backends.h"
#include "sim/machine.h"

namespace qx::sim {

namespace {
// Each access goes to the process's simulated machine, looked up per call, whose mapped devices
// decide what answers the port.
class SimulatedBackend final : public portio::Backend {
public:
    uint8_t in8(uint16_t port) override { return Machine::instance().in8(port); }
    uint16_t in16(uint16_t port) override { return Machine::instance().in16(port); }
    uint32_t in32(uint16_t port) override { return Machine::instance().in32(port); }
    void out8(uint16_t port, uint8_t value) override { Machine::instance().out8(port, value); }
    void out16(uint16_t port, uint16_t value) override { Machine::instance().out16(port, value); }
    void out32(uint16_t port, uint32_t value) override { Machine::instance().out32(port, value); }
    // Tells callers that these accesses reach the simulated machine and not real hardware.
    bool hardware() const override { return false; }
};
}  // namespace

// Created on first use and shared by every caller for the rest of the process.
portio::Backend& portioBackend()
{
    static SimulatedBackend backend;
    return backend;
}

}  // namespace qx::sim
