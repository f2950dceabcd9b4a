/*
 * Implements the checked port access of a process and the backends behind it. The process has one
 * slot for the simulated backend. SlotBackend asks that slot on every access and falls back to an
 * empty I/O space, so anything holding slotBackend() sees later installs and removals.
 * defaultBackend picks either that slot or the processor's instructions according to hardware
 * mode. ProcessPorts checks each access against its all-open flag or its permission map and throws
 * ProtectionFault before forwarding the access to its backend.
 */
#include "platform/portio/portio.h"

#include <cstdio>

#include "platform/host/backend_slot.h"
#include "platform/host/host.h"

namespace qx::portio {

namespace {
std::string faultText(uint16_t port, unsigned width, bool write)
{
    char text[120];
    // Example: a 4-byte write to port 0xCF8 gives "(32-bit output at port 0x0CF8)".
    std::snprintf(text, sizeof text, "Permission denied: privileged instruction (%u-bit %s at port 0x%04X)", width * 8,
                  write ? "output" : "input", port);
    return text;
}
}  // namespace

ProtectionFault::ProtectionFault(uint16_t port, unsigned width, bool write)
    : AutomationError(kProtectionFaultNumber, faultText(port, width, write)), port_(port), width_(width), write_(write)
{
}

namespace {

// Constant-initialised: the slot is empty before any constructor of the process runs.
host::BackendSlot<Backend> g_slot;

// An I/O space with nothing in it.
class EmptyBackend final : public Backend {
public:
    uint8_t in8(uint16_t) override { return 0xFF; }
    uint16_t in16(uint16_t) override { return 0xFFFF; }
    uint32_t in32(uint16_t) override { return 0xFFFFFFFFu; }
    void out8(uint16_t, uint8_t) override {}
    void out16(uint16_t, uint16_t) override {}
    void out32(uint16_t, uint32_t) override {}
    bool hardware() const override { return false; }
};

class SlotBackend final : public Backend {
public:
    uint8_t in8(uint16_t port) override { return current().in8(port); }
    uint16_t in16(uint16_t port) override { return current().in16(port); }
    uint32_t in32(uint16_t port) override { return current().in32(port); }
    void out8(uint16_t port, uint8_t value) override { current().out8(port, value); }
    void out16(uint16_t port, uint16_t value) override { current().out16(port, value); }
    void out32(uint16_t port, uint32_t value) override { current().out32(port, value); }
    bool hardware() const override { return current().hardware(); }

private:
    static Backend& current()
    {
        // The fallback is built once, on the first lookup that finds the slot empty.
        static EmptyBackend empty;
        // The slot is consulted on every access and never cached here, which is what lets earlier
        // holders follow an install or a removal.
        return g_slot.current(empty);
    }
};

}  // namespace

void installSimulatedBackend(Backend& backend) { g_slot.install(backend); }

void removeSimulatedBackend() { g_slot.remove(); }

Backend* installedSimulatedBackend() { return g_slot.installed(); }

Backend& slotBackend()
{
    static SlotBackend slot;
    return slot;
}

// Hardware mode is read at each call, but a caller that keeps the returned reference keeps the
// choice made at that moment.
Backend& defaultBackend() { return host::hardwareMode() ? hardwareBackend() : slotBackend(); }

IoMap closedIoMap()
{
    IoMap map;
    // 0xFF in every byte sets all 0x10000 bits, so every port is denied.
    map.fill(0xFF);
    return map;
}

bool ProcessPorts::allows(uint16_t port, unsigned width) const
{
    // The range check comes before the all-open flag. Example: port 0xFFFE with width 4 ends at
    // 0x10002 and is refused even when every port is open.
    if (static_cast<uint32_t>(port) + width > 0x10000u) return false;
    if (allOpen_) return true;
    // With no map and no all-open flag, as in a fresh process, every port is refused.
    if (!map_) return false;
    // Every byte the access touches must have a clear bit. Example: 0xCFA with width 4 tests bits
    // 2 to 5 of map byte 0x19F.
    for (uint32_t p = port; p < static_cast<uint32_t>(port) + width; ++p)
        if ((*map_)[p / 8] & (1u << (p % 8))) return false;
    return true;
}

void ProcessPorts::check(uint16_t port, unsigned width, bool write) const
{
    if (!allows(port, width)) throw ProtectionFault(port, width, write);
}

uint8_t ProcessPorts::in8(uint16_t port)
{
    // The check runs before the backend, so a refused access never reaches the device.
    check(port, 1, false);
    return backend_->in8(port);
}

uint16_t ProcessPorts::in16(uint16_t port)
{
    check(port, 2, false);
    return backend_->in16(port);
}

uint32_t ProcessPorts::in32(uint16_t port)
{
    check(port, 4, false);
    return backend_->in32(port);
}

void ProcessPorts::out8(uint16_t port, uint8_t value)
{
    check(port, 1, true);
    backend_->out8(port, value);
}

void ProcessPorts::out16(uint16_t port, uint16_t value)
{
    check(port, 2, true);
    backend_->out16(port, value);
}

void ProcessPorts::out32(uint16_t port, uint32_t value)
{
    check(port, 4, true);
    backend_->out32(port, value);
}

}  // namespace qx::portio
