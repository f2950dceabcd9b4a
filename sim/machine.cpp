/*
 * Splits wide I/O accesses into little-endian byte accesses, keeps the machine's table of
 * port-to-device pointers and the devices it owns, and builds the process-wide machine on first
 * use. Devices are reached only through that table. An access to an unmapped port returns all
 * ones.
 */
#include "sim/machine.h"

#include <cstdlib>

#include "sim/parallel_port.h"
#include "sim/setup.h"

namespace qx::sim {

uint16_t IoDevice::in16(uint16_t port)
{
    // The low byte comes from port and the high byte from port+1. For example, 0x34 then 0x12 give
    // 0x1234.
    return static_cast<uint16_t>(in8(port) | (in8(static_cast<uint16_t>(port + 1)) << 8));
}

void IoDevice::out16(uint16_t port, uint16_t value)
{
    out8(port, static_cast<uint8_t>(value));
    out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint32_t IoDevice::in32(uint16_t port)
{
    return in16(port) | (static_cast<uint32_t>(in16(static_cast<uint16_t>(port + 2))) << 16);
}

void IoDevice::out32(uint16_t port, uint32_t value)
{
    out16(port, static_cast<uint16_t>(value));
    out16(static_cast<uint16_t>(port + 2), static_cast<uint16_t>(value >> 16));
}

Machine::Machine() : kit_(std::make_unique<ParallelKit>()) {}

Machine::~Machine()
{
    // The raw pointers are cleared first. The owned devices are then destroyed newest first as
    // they are popped.
    board_ = nullptr;
    southBridge_ = nullptr;
    motherboard_ = nullptr;
    while (!owned_.empty()) owned_.pop_back();
}

namespace {
std::unique_ptr<Machine> defaultMachine(std::string_view options)
{
    auto m = std::make_unique<Machine>();
    buildDefaultSetup(*m, options);
    return m;
}

std::unique_ptr<Machine>& slot()
{
    // The lambda runs only on the first call. Without the environment variable the options are
    // empty.
    static std::unique_ptr<Machine> m = [] {
        const char* options = std::getenv("QX3350_SIM");
        return defaultMachine(options ? options : "");
    }();
    return m;
}
}  // namespace

Machine& Machine::instance() { return *slot(); }
void Machine::resetInstance()
{
    // The old machine is destroyed before its replacement is built, so two machines never exist at
    // once.
    slot().reset();
    slot() = std::make_unique<Machine>();
}
void Machine::resetToDefault(std::string_view options)
{
    slot().reset();
    slot() = defaultMachine(options);
}

ParallelPort& Machine::addParallelPort(uint16_t base)
{
    ParallelPort* port = own(std::make_unique<ParallelPort>(base));
    // Ports base through base+2 all go to the port.
    map(base, 3, port);
    kit_->addPort(*port);
    return *port;
}

void Machine::map(uint16_t base, uint16_t count, IoDevice* device)
{
    // A 32-bit counter avoids wrapping. Ports past 0xFFFF are dropped, so base 0xFFFE with count 3
    // maps two ports.
    for (uint32_t p = base; p < static_cast<uint32_t>(base) + count && p < 65536; ++p) ports_[p] = device;
}

void Machine::unmap(IoDevice* device)
{
    for (auto& p : ports_)
        if (p == device) p = nullptr;
}

// The device mapped at the first port handles the whole wide access.
uint16_t Machine::in16(uint16_t port) { return ports_[port] ? ports_[port]->in16(port) : 0xFFFF; }
void Machine::out16(uint16_t port, uint16_t value)
{
    if (ports_[port]) ports_[port]->out16(port, value);
}
uint32_t Machine::in32(uint16_t port) { return ports_[port] ? ports_[port]->in32(port) : 0xFFFFFFFFu; }
void Machine::out32(uint16_t port, uint32_t value)
{
    if (ports_[port]) ports_[port]->out32(port, value);
}

}  // namespace qx::sim
