// PCI configuration space through configuration mechanism 1: the address latch at 0xCF8 (a
// double word; it reads back exactly what was written) and the data window at 0xCFC-0xCFF.
// With latch bit 31 set, a data access goes to bus bits 23:16, device bits 15:11, function
// bits 10:8 and the double word of register bits 7:2 (bits 1:0 of the latch select nothing; a
// byte or word access picks its lanes by its own port). An absent function reads all ones and
// ignores writes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "sim/machine.h"

namespace qx::sim {

// One PCI function's 256-byte configuration space, as 64 double words. Bits outside a
// register's writable mask keep their value when software writes the register.
class PciFunction {
public:
    // id: device id x 0x10000 + vendor id (register 0).
    explicit PciFunction(uint32_t id);
    virtual ~PciFunction() = default;

    uint32_t id() const { return regs_[0]; }

    // A configuration access as software makes it (reg is dword-aligned).
    virtual uint32_t readConfig(uint8_t reg) { return regs_[reg / 4]; }
    void writeConfig(uint8_t reg, uint32_t value);

    // Direct access for the set-up and tests: no writable mask, no reaction.
    uint32_t peek(uint8_t reg) const { return regs_[reg / 4]; }
    void poke(uint8_t reg, uint32_t value) { regs_[reg / 4] = value; }
    void setWritable(uint8_t reg, uint32_t mask) { writable_[reg / 4] = mask; }

protected:
    // Called after software wrote a register.
    virtual void configWritten(uint8_t) {}

private:
    std::array<uint32_t, 64> regs_{};
    std::array<uint32_t, 64> writable_{};
};

class PciConfigSpace final : public IoDevice {
public:
    static constexpr uint16_t kAddressPort = 0xCF8;
    static constexpr uint16_t kDataPort = 0xCFC;

    // Maps itself to 0xCF8-0xCFF of the machine (and leaves it again when destroyed).
    explicit PciConfigSpace(Machine& machine);
    ~PciConfigSpace() override;

    // Places a function (owned by the caller) at bus/device/function.
    void attach(uint8_t bus, uint8_t device, uint8_t function, PciFunction& f);
    PciFunction* at(uint8_t bus, uint8_t device, uint8_t function) const;

    uint32_t addressLatch() const { return latch_; }

    // Every data access that reached the configuration space (a bounded record).
    struct Access {
        bool write = false;
        uint8_t bus = 0, device = 0, function = 0, reg = 0;
        uint32_t value = 0;
        friend bool operator==(const Access&, const Access&) = default;
    };
    const std::vector<Access>& log() const { return log_; }
    size_t reads() const { return reads_; }
    void clearLog()
    {
        log_.clear();
        reads_ = 0;
    }

    // IoDevice: the latch takes double words only; the data window takes any width.
    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;
    uint16_t in16(uint16_t port) override;
    void out16(uint16_t port, uint16_t value) override;
    uint32_t in32(uint16_t port) override;
    void out32(uint16_t port, uint32_t value) override;

private:
    static constexpr size_t kLogCapacity = size_t{1} << 16;
    // The addressed function's double word (all ones for none), and a write of it.
    uint32_t readData();
    void writeData(uint32_t value, uint32_t laneMask);
    PciFunction* addressed(Access& access) const;
    void note(const Access& access);

    Machine* machine_;
    uint32_t latch_ = 0;
    std::map<uint32_t, PciFunction*> functions_;  // bus << 16 | device << 11 | function << 8
    std::vector<Access> log_;
    size_t reads_ = 0;
};

}  // namespace qx::sim
