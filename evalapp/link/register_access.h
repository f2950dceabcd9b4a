// The register link as everything outside it reaches the chip: read(reg) gives the register's
// byte, write(reg, value) sends the low byte of value and then runs the after-write hooks (change
// tracking, board switches and cached configuration, PWM manual flags). Values travel as the
// calls' parameters and results; the link alone keeps the program state's shared register fields.
// Failures propagate as AutomationError.
#pragma once

#include <cstdint>

namespace qx::app {

class RegisterAccess {
public:
    virtual ~RegisterAccess() = default;

    // Reads register reg and returns its byte (0..255).
    virtual int16_t read(uint8_t reg) = 0;
    // Writes the low byte of value to register reg, hooks included.
    virtual void write(uint8_t reg, int16_t value) = 0;
};

}  // namespace qx::app
