// The QX3350's register file as the SMBus sees it: power-on values, read-only registers and
// the register pointer, with the chip's behaviour (measurements, fans, fan control,
// sim/qx3350_physics.h) running on the register file between accesses.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "sim/qx3350_physics.h"
#include "sim/smbus.h"

namespace qx::sim {

class Qx3350 : public SmbusDevice {
public:
    enum class Access : uint8_t { Read, Write };
    static constexpr uint8_t kDefaultAddress = 0x5C;  // 0x58 and 0x5A are the other two

    explicit Qx3350(uint8_t address = kDefaultAddress);
    Qx3350(const Qx3350&) = delete;
    Qx3350& operator=(const Qx3350&) = delete;

    // The chip's 8-bit SMBus address.
    uint8_t address() const { return address_; }
    void setAddress(uint8_t address) { address_ = static_cast<uint8_t>(address & 0xFE); }

    // The value a register holds after power-on (0 for the addresses the chip does not use).
    static uint8_t powerOnValue(uint8_t reg);
    // Registers a write leaves unchanged: 0x20-0x2F, 0x3D, 0x3E, 0x3F, 0x41, 0x42, 0x79.
    static bool isReadOnly(uint8_t reg);
    // Registers the chip has (0x20-0x7F except 0x38-0x3C and 0x7C); the others read 0 and
    // ignore writes.
    static bool isImplemented(uint8_t reg);
    // Every register back to its power-on value; the pointer to 0.
    void powerOn();

    // A register access as the bus makes it: beforeAccess runs first; a write to a read-only or
    // unused register changes nothing; afterRead / afterWrite run last.
    uint8_t readRegister(uint8_t reg);
    void writeRegister(uint8_t reg, uint8_t value);

    // Direct access for the chip's own logic: no hooks and no read-only rule.
    uint8_t peek(uint8_t reg) const { return regs_[reg]; }
    void poke(uint8_t reg, uint8_t value) { regs_[reg] = value; }

    // The register pointer: set by the first byte of a write transaction, kept across STOP.
    uint8_t pointer() const { return pointer_; }

    // The chip's behaviour: it catches up before every access and sees the board's inputs.
    Qx3350Physics& physics() { return physics_; }

    // Further hooks around each access (after the chip's own behaviour).
    std::function<void(uint8_t reg, Access access)> beforeAccess;
    std::function<void(uint8_t reg, uint8_t value)> afterRead;   // the value the master got
    std::function<void(uint8_t reg, uint8_t value)> afterWrite;  // the value now held

    // SmbusDevice: a write transaction's first byte sets the pointer and every further byte is
    // written to the pointed register; each byte read comes from the pointed register. The
    // pointer does not move by itself.
    bool acceptsAddress(uint8_t address) const override { return address == address_; }
    void start(bool read) override { expectPointer_ = !read; }
    bool writeByte(uint8_t value) override;
    uint8_t readByte() override { return readRegister(pointer_); }
    void stop() override { expectPointer_ = false; }

private:
    uint8_t address_;
    uint8_t pointer_ = 0;
    bool expectPointer_ = false;
    std::array<uint8_t, 256> regs_{};
    Qx3350Physics physics_;
};

}  // namespace qx::sim
