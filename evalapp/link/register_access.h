// The register link as the register model, the conversions and the windows call it. Callers put
// the register address (and, for a write, the value) into the program state and call; a read
// leaves its byte in Reg_Read_Value, a write sends the low byte of Reg_Write_Value and then runs
// the after-write hooks (change tracking, board switches and cached configuration, PWM manual
// flags). Failures propagate as AutomationError.
#pragma once

namespace qx::app {

class RegisterAccess {
public:
    virtual ~RegisterAccess() = default;
    virtual void Read_Register() = 0;
    virtual void Write_Register() = 0;
};

}  // namespace qx::app
