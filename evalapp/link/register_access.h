// The register link as the register model, the conversions and the windows call it: read(reg)
// gives the register's byte, write(reg, value) sends the low byte of value and then runs the
// after-write hooks (change tracking, board switches and cached configuration, PWM manual flags).
// Both keep the program state's shared fields as the link's callers see them: Reg_Address holds
// the register, Reg_Read_Value the byte read, Reg_Write_Value the value written. Failures
// propagate as AutomationError.
#pragma once

#include <cstdint>

#include "evalapp/link/program_state.h"
#include "evalapp/link/register_map.h"

namespace qx::app {

class RegisterAccess {
public:
    virtual ~RegisterAccess() = default;
    // Read and write Reg_Address with the state's shared fields, as the callers named in the
    // program's documents do.
    virtual void Read_Register() = 0;
    virtual void Write_Register() = 0;
    // The state whose shared fields the two calls above use.
    virtual ProgramState& state() = 0;

    // Reads register reg and returns its byte (0..255).
    int16_t read(uint8_t reg)
    {
        ProgramState& s = state();
        s.Reg_Address = reg;
        Read_Register();
        return s.Reg_Read_Value;
    }

    // Writes value to register reg, hooks included.
    void write(uint8_t reg, int16_t value)
    {
        ProgramState& s = state();
        s.Reg_Address = reg;
        s.Reg_Write_Value = value;
        Write_Register();
    }
};

}  // namespace qx::app
