// The program object: it owns the shared state, the register link to the chip, the register
// model and conversions that work through it, the board's switch and heater objects, and the
// program's windows. The program's main builds one for the run; tests build their own.
#pragma once

#include "evalapp/link/board.h"
#include "evalapp/link/conversions.h"
#include "evalapp/link/monitoring_log.h"
#include "evalapp/link/program_state.h"
#include "evalapp/link/register_link.h"
#include "evalapp/link/register_table.h"
#include "evalapp/link/window_registry.h"

namespace qx::app {

class Program final : private AfterWriteHooks {
public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    ProgramState state;
    // The link calls in progress and the user actions that wait for them.
    LinkCalls calls;
    // Read_Register, Write_Register, Send_Byte, Receive_Byte and Com_Link.
    RegisterLink link{state, static_cast<AfterWriteHooks&>(*this), calls};
    RegisterModel registers{state, link};
    Conversions conversions{state, link};

    // The board objects: addresses and heater numbers are set by the main window's load.
    Switch Switch_U3{link};  // 0x96
    Switch Switch_U4{link};  // 0x94
    Switch Switch_U5{link};  // 0x90
    Switch Switch_U6{link};  // 0x92
    Heater Heater_1{link};
    Heater Heater_2{link};
    Switches switches{state, link, registers, Switch_U4, Switch_U5, Switch_U6};
    // The monitoring log and its file.
    MonitoringLog log{state};

    // The windows: single instances, created at their first reference, shown modeless. Declared
    // last, so they go before the objects they use.
    WindowRegistry windows{*this};

private:
    void Track_Register_Change(uint8_t reg) override { registers.Track_Register_Change(reg); }
    void FollowRegisterWrite(uint8_t reg) override { switches.FollowRegisterWrite(reg); }
    void Track_PWM_Manual(uint8_t reg, uint8_t data) override { registers.Track_PWM_Manual(reg, data); }
};

}  // namespace qx::app
