// The register link: the one road from the program to the chip's registers, and the two one-byte
// transfers of the board's switch devices.
//
// Callers pass the register (and, for a write, the value) and take the byte read as the result
// (read and write of RegisterAccess). The link keeps the program state's shared register fields
// as its contract: after a read, Reg_Address holds the register and Reg_Read_Value the byte;
// after a write, Reg_Address and Reg_Write_Value hold the register and the value, and
// Reg_Read_Value whatever the hooks read last (so a caller that shows the register reads it
// again). Read_Register and Write_Register do the same with the register and value taken from
// those fields. The road is the
// parallel-port engine when Link_Is_Printer_Port is 1 and the motherboard SMBus host otherwise;
// Send_Byte and Receive_Byte always take the parallel-port engine. Bus-level failures on the
// parallel port do not fail a call (a missing device reads as the byte the engine clocked in);
// failures of the communications object propagate as AutomationError.
#pragma once

#include <cstdint>
#include <memory>

#include "comport/include/kvncomport06.h"
#include "evalapp/link/link_calls.h"
#include "evalapp/link/program_state.h"
#include "evalapp/link/register_access.h"

namespace qx::app {

// The after-write hooks, run by Write_Register in this order, each given the register written.
class AfterWriteHooks {
public:
    virtual ~AfterWriteHooks() = default;
    // Reads the register back (not 0x76/0x77) and updates its register-table row.
    virtual void Track_Register_Change(uint8_t reg) = 0;
    // Keeps the board switches, two main-window items and the cached configuration in step.
    virtual void FollowRegisterWrite(uint8_t reg) = 0;
    // The manual flag of PWM 1..3 follows the byte just written to 0x5C..0x5E.
    virtual void Track_PWM_Manual(uint8_t reg, uint8_t data) = 0;
};

// Marks the link busy for its own life: the call is counted with the program's link calls (calls
// nest: the hooks of a write make calls of their own), whose end lets the user actions that came
// in the meantime run; an error leaves the link free again.
class LinkBusyScope {
public:
    explicit LinkBusyScope(LinkCalls& calls) : calls_(calls) { calls_.callBegins(); }
    ~LinkBusyScope() { calls_.callEnds(); }
    LinkBusyScope(const LinkBusyScope&) = delete;
    LinkBusyScope& operator=(const LinkBusyScope&) = delete;

private:
    LinkCalls& calls_;
};

class RegisterLink final : public RegisterAccess {
public:
    static constexpr const char* kComLinkProgId = "KVNComPort06.KVNComPort";

    // Its calls are counted with calls, the program's link calls.
    RegisterLink(ProgramState& state, AfterWriteHooks& hooks, LinkCalls& calls) : s_(state), hooks_(hooks), calls_(calls)
    {
    }
    RegisterLink(const RegisterLink&) = delete;
    RegisterLink& operator=(const RegisterLink&) = delete;

    // Reads register reg of device Dev_Address and returns its byte (0..255). A device address
    // outside 0..255 fails with Overflow before anything is sent.
    int16_t read(uint8_t reg) override { return readRegister(reg); }
    // Writes the low byte of value to register reg of device Dev_Address, then runs the hooks.
    // A device address outside 0..255 fails with Overflow before anything is sent; a hook's
    // failure reaches the caller after the write itself was done.
    void write(uint8_t reg, int16_t value) override { writeRegister(reg, value); }
    // read(Reg_Address), the byte left in Reg_Read_Value; Reg_Address outside 0..255 fails with
    // Overflow before anything is sent.
    void Read_Register() { readRegister(s_.Reg_Address); }
    // write(Reg_Address, Reg_Write_Value); Reg_Address outside 0..255 fails with Overflow before
    // anything is sent.
    void Write_Register() { writeRegister(s_.Reg_Address, s_.Reg_Write_Value); }
    // The state whose link fields (device, road, register fields) the link keeps.
    ProgramState& state() { return s_; }
    // SMBus send byte and receive byte over the parallel-port engine, whichever road the chip's
    // registers take. DeviceAddress is the 8-bit form.
    void Send_Byte(uint8_t DeviceAddress, uint8_t Data);
    uint8_t Receive_Byte(uint8_t DeviceAddress);

    // Com_Link: created by name at its first use and kept for the run. A creation that fails
    // reaches the caller and is tried again at the next use.
    std::shared_ptr<KVNComPort06::_KVNComPort> Com_Link();
    // Com_Link.PrinterPort.SMBusProtocall, the parallel-port engine; an empty child fails with
    // ObjectNotSet.
    std::shared_ptr<KVNComPort06::_SMBusProtocall> PrinterProtocol();

private:
    int16_t readRegister(int16_t address);
    void writeRegister(int16_t address, int16_t value);
    std::shared_ptr<KVNComPort06::_SMBus> motherboardHost();

    ProgramState& s_;
    AfterWriteHooks& hooks_;
    LinkCalls& calls_;
};

}  // namespace qx::app
