/*
 * Fixes the shape of the program's shared state at compile time and checks at run time how a new
 * Program starts. The static asserts pin array bounds and field types, so resizing one of them
 * fails the build rather than shifting indexes used elsewhere. The tests check that a fresh
 * Program has zeroed fields and unaddressed board objects, and that two Programs share no state.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "evalapp/link/program.h"

namespace qx::app {
namespace {

// Other modules index these arrays directly, so their bounds are part of the interface.
static_assert(std::tuple_size_v<decltype(ProgramState::Register_Table)> == 71);
static_assert(std::tuple_size_v<decltype(ProgramState::Register_Table)::value_type> == 4);
static_assert(std::tuple_size_v<decltype(ProgramState::Temp_Reading)> == 4);
static_assert(std::tuple_size_v<decltype(ProgramState::Volt_Reading)> == 5);
static_assert(std::tuple_size_v<decltype(ProgramState::Fan_RPM)> == 4);
static_assert(std::tuple_size_v<decltype(ProgramState::Log_Column)> == 23);
static_assert(std::tuple_size_v<decltype(ProgramState::Strip_Marker_Pos)> == 13);
static_assert(std::tuple_size_v<decltype(ProgramState::Tab_Visited)> == 7);
static_assert(std::tuple_size_v<decltype(ProgramState::Chg_Acoustic)> == 4);
static_assert(std::tuple_size_v<decltype(ProgramState::Fit_Work)> == 3);
static_assert(std::tuple_size_v<decltype(ProgramState::Fit_Work)::value_type> == 2);
static_assert(std::tuple_size_v<decltype(ProgramState::Temp_Limit)::value_type> == 2);
// Types are pinned as well as bounds: Reg_Address is a 16-bit signed value and
// Link_Is_Printer_Port a single unsigned byte.
static_assert(std::is_same_v<decltype(ProgramState::Reg_Address), int16_t>);
static_assert(std::is_same_v<decltype(ProgramState::Link_Is_Printer_Port), uint8_t>);
static_assert(std::is_same_v<decltype(ProgramState::Pulses_Actual)::value_type, float>);

TEST(ProgramState, StartsEmpty)
{
    Program program;
    const ProgramState& s = program.state;
    EXPECT_EQ(s.Link_Is_Printer_Port, 0);  // a register access before Finish takes the motherboard road
    EXPECT_EQ(s.Reg_Address, 0);
    EXPECT_EQ(s.Dev_Address, 0);
    EXPECT_EQ(s.Reg_Read_Value, 0);
    EXPECT_EQ(s.Reg_Write_Value, 0);
    // All 71 rows are zero, the address column included, because nothing has filled the register
    // table yet.
    for (const auto& row : s.Register_Table) EXPECT_EQ(row, (std::array<int16_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(s.Temp_Fraction, "");
    EXPECT_EQ(s.Fan_Label[0], "");
    EXPECT_FALSE(s.Show_Op_Point);
    EXPECT_FALSE(s.Com_Link);  // created at the link's first use
    // The board objects: no address, all switches open, no heater number until the main window's load.
    for (const Switch* device : {&program.Switch_U3, &program.Switch_U4, &program.Switch_U5, &program.Switch_U6}) {
        EXPECT_EQ(device->DeviceAddress(), 0);
        // Checks positions 0 to 7 of each of the four switches.
        for (int i = 0; i < 8; ++i) EXPECT_FALSE(device->Status(i));
    }
    EXPECT_EQ(program.Heater_1.HeaterNumber(), 0);
    EXPECT_EQ(program.Heater_2.HeaterNumber(), 0);
}

TEST(ProgramState, ProgramsDoNotShareState)
{
    Program a;
    Program b;
    // Writes only to a and then reads b. If these fields were static or shared, b would see 0x40
    // and the set PWM flag.
    a.state.Reg_Address = 0x40;
    a.state.PWM_Manual[2] = true;
    EXPECT_EQ(b.state.Reg_Address, 0);
    EXPECT_FALSE(b.state.PWM_Manual[2]);
}

}  // namespace
}  // namespace qx::app
