// The register link as the register model, the conversions and the windows call it. Callers put
// the register address (and, for a write, the value) into the program state and call; a read
// leaves its byte in Reg_Read_Value, a write sends the low byte of Reg_Write_Value and then runs
// the after-write hooks (change tracking, board switches and cached configuration, PWM manual
// flags). Failures propagate as AutomationError.
#pragma once

#include <cstdint>

#include "evalapp/link/program_state.h"

namespace qx::app {

// The configuration and extended-resolution registers several modules read and write.
inline constexpr uint8_t kConfig1 = 0x40;
inline constexpr uint8_t kConfig2 = 0x73;
inline constexpr uint8_t kConfig3 = 0x78;
inline constexpr uint8_t kConfig4 = 0x7D;
inline constexpr uint8_t kExtRes1 = 0x76;
inline constexpr uint8_t kExtRes2 = 0x77;

class RegisterAccess {
public:
    virtual ~RegisterAccess() = default;
    virtual void Read_Register() = 0;
    virtual void Write_Register() = 0;
};

// Reads register reg: Reg_Address becomes reg, and the byte read is returned (and left in
// Reg_Read_Value).
inline int16_t readRegister(ProgramState& s, RegisterAccess& link, uint8_t reg)
{
    s.Reg_Address = reg;
    link.Read_Register();
    return s.Reg_Read_Value;
}

// Writes value to register reg, hooks included: Reg_Address becomes reg and Reg_Write_Value value.
inline void writeRegister(ProgramState& s, RegisterAccess& link, uint8_t reg, int16_t value)
{
    s.Reg_Address = reg;
    s.Reg_Write_Value = value;
    link.Write_Register();
}

}  // namespace qx::app
