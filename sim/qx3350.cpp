/*
 * Models the chip's register file as the SMBus sees it. A write transaction's first byte sets the
 * register pointer and later bytes go through writeRegister; each byte read comes from
 * readRegister at the pointer. Every access first lets the physics model catch up to the host
 * clock so measured registers are current, then runs the optional hooks. Power-on values come from
 * a table built at compile time, copied into the register file by both the constructor and
 * powerOn.
 */
#include "sim/qx3350.h"

namespace qx::sim {

namespace {

constexpr uint8_t kDeviceId = 0x35;
constexpr uint8_t kCompanyId = 0x41;
constexpr uint8_t kRevision = 0x11;

// Entries not set here stay 0, which is what powerOnValue reports for the addresses the chip does
// not use.
constexpr std::array<uint8_t, 256> makePowerOnTable()
{
    std::array<uint8_t, 256> t{};
    // 0x20-0x27 measured values start at 0; the tach counts read 0xFFFF (no fan turning).
    for (int r = 0x28; r <= 0x2F; ++r) t[r] = 0xFF;
    t[0x30] = t[0x31] = t[0x32] = 0xFF;  // PWM current duty cycles
    t[0x33] = t[0x34] = t[0x35] = 0x64;  // operating points
    t[0x3D] = kDeviceId;
    t[0x3E] = kCompanyId;
    t[0x3F] = kRevision;
    for (int r = 0x44; r <= 0x4D; r += 2) {  // voltage limits: low 0x00, high 0xFF
        t[r] = 0x00;
        t[r + 1] = 0xFF;
    }
    for (int r = 0x4E; r <= 0x53; r += 2) {  // temperature limits: low -127, high 127
        t[r] = 0x81;
        t[r + 1] = 0x7F;
    }
    for (int r = 0x54; r <= 0x5B; ++r) t[r] = 0xFF;  // tach minimums
    t[0x5C] = t[0x5D] = t[0x5E] = 0x62;              // PWM configuration
    t[0x5F] = t[0x60] = t[0x61] = 0xC4;              // Trange / PWM frequency
    t[0x64] = t[0x65] = t[0x66] = 0x80;              // minimum duty cycles
    t[0x67] = t[0x68] = t[0x69] = 0x5A;              // Tmin
    t[0x6A] = t[0x6B] = t[0x6C] = 0x64;              // THERM limits
    t[0x6D] = 0x44;
    t[0x6E] = 0x40;
    t[0x7B] = 0x55;  // fan pulses per revolution
    return t;
}

constexpr std::array<uint8_t, 256> kPowerOn = makePowerOnTable();

}  // namespace

// The low address bit is cleared because in an 8-bit SMBus address it carries read/write. physics_
// gets a reference to regs_, which works because regs_ is declared before physics_.
Qx3350::Qx3350(uint8_t address) : address_(static_cast<uint8_t>(address & 0xFE)), regs_(kPowerOn), physics_(regs_)
{
    powerOn();
}

uint8_t Qx3350::powerOnValue(uint8_t reg) { return kPowerOn[reg]; }

bool Qx3350::isReadOnly(uint8_t reg)
{
    return (reg >= 0x20 && reg <= 0x2F) || reg == 0x3D || reg == 0x3E || reg == 0x3F || reg == 0x41 || reg == 0x42 ||
           reg == 0x79;
}

bool Qx3350::isImplemented(uint8_t reg)
{
    return reg >= 0x20 && reg <= 0x7F && !(reg >= 0x38 && reg <= 0x3C) && reg != 0x7C;
}

void Qx3350::powerOn()
{
    // The model first catches up on the old register values; chipReset then runs against the fresh
    // power-on values, from which it takes its zero-duty flags.
    physics_.update();
    regs_ = kPowerOn;
    physics_.chipReset();
    pointer_ = 0;
    expectPointer_ = false;
}

uint8_t Qx3350::readRegister(uint8_t reg)
{
    // The value is captured before physics_.afterRead, so reading the THERM count register returns
    // the accumulated count and only then clears it.
    physics_.beforeRead(reg);
    if (beforeAccess) beforeAccess(reg, Access::Read);
    const uint8_t value = regs_[reg];
    physics_.afterRead(reg);
    if (afterRead) afterRead(reg, value);
    return value;
}

void Qx3350::writeRegister(uint8_t reg, uint8_t value)
{
    physics_.beforeWrite(reg);
    if (beforeAccess) beforeAccess(reg, Access::Write);
    // The catch-up and the hook still run for a refused write, so simulated time advances even
    // when nothing is stored.
    if (isReadOnly(reg) || !isImplemented(reg)) return;
    regs_[reg] = value;
    if (afterWrite) afterWrite(reg, value);
}

bool Qx3350::writeByte(uint8_t value)
{
    // Set by start() for a write transaction, so only the first byte after START moves the
    // pointer.
    if (expectPointer_) {
        pointer_ = value;
        expectPointer_ = false;
    } else {
        writeRegister(pointer_, value);
    }
    // Every byte is acknowledged, even one aimed at a read-only register.
    return true;
}

}  // namespace qx::sim
