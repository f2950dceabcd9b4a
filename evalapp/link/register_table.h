// The register table with its power-on defaults and change tracking, and the configuration
// fields the program keeps decoded (current mode, PWM behaviour and manual flags, hysteresis
// flags, operating points, dynamic Tmin enables and cycle codes).
#pragma once

#include <array>
#include <cstdint>

#include "evalapp/link/program_state.h"
#include "evalapp/link/register_access.h"

namespace qx::app {

struct TrackedRegister {
    uint8_t address;
    uint8_t powerOnDefault;
};

// The 65 tracked registers in table order (also the order of a register file's lines).
extern const std::array<TrackedRegister, kTrackedRegisters> kTrackedRegisterDefaults;

class RegisterModel {
public:
    RegisterModel(ProgramState& state, RegisterAccess& link) : s_(state), link_(link) {}

    // Columns 0 and 3 of rows 0..64 from the defaults, column 1 cleared, column 2 kept; no chip
    // access.
    void Init_Register_Table();

    // After-write hook 1: reads the written register back (not 0x76/0x77) and updates its row.
    void Track_Register_Change(uint8_t reg);
    // After-write hook 3: the manual flag of PWM 1..3 follows the byte written to 0x5C..0x5E.
    void Track_PWM_Manual(uint8_t reg, uint8_t data);
    // The cached-configuration part of after-write hook 2: for 0x40, 0x5C-0x5E, 0x62, 0x33-0x37
    // reads the register again and refreshes its fields; any other register: nothing.
    void Refresh_Config_Cache(uint8_t reg);

    // Start-up reads of the cached configuration.
    void Read_Current_Mode();
    void Read_PWM_Behaviour();
    void Read_Hyst_Flags();
    void Read_OpPoint_Settings();
    void Read_Cycle_Times();
    // Reads Configuration Reg. 4 and writes it back with bit 2 set, hooks included.
    void Set_Config4_Bit2();

private:
    void readBehaviour(int n);

    ProgramState& s_;
    RegisterAccess& link_;
};

}  // namespace qx::app
