// The switch lamps: the lamp table as data, the lamps painted from device bytes, and the switch
// control window's read, toggle and write of the four devices on the simulated board.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "evalapp/link/switch_lamps.h"
#include "evalapp/link/tests/program_on_board.h"

namespace qx::app {
namespace {

using testing::ProgramOnBoard;
using Transfers = std::vector<std::string>;

// Bus addresses of the four switch devices on the simulated board. A transfer string starts with
// the address as two hex digits: "->" is a byte read from the device and "<-" is a byte written to
// it.
constexpr uint8_t U3 = 0x96, U4 = 0x94, U5 = 0x90, U6 = 0x92;

// Gives the device part of a lamp caption for the table check. The final empty string is reached
// only for a value outside the four enumerators.
const char* deviceName(SwitchDevice d)
{
    switch (d) {
    case SwitchDevice::U3: return "U3";
    case SwitchDevice::U4: return "U4";
    case SwitchDevice::U5: return "U5";
    case SwitchDevice::U6: return "U6";
    }
    return "";
}

// Checks the table's invariants. There are 32 rows, and each (device, bit) pair appears once with
// bit 0..7, so four devices times eight bits fills the table exactly. Each caption is the device
// name plus the letter 'A' + bit, and each tab index is below 4.
TEST(SwitchLampTable, CoversEveryDeviceBitOnceAndEachCaptionNamesItsSwitch)
{
    ASSERT_EQ(kSwitchLamps.size(), 32u);
    std::set<std::pair<int, int>> seen;
    for (const SwitchLampRow& row : kSwitchLamps) {
        ASSERT_GE(row.bit, 0);
        ASSERT_LE(row.bit, 7);
        EXPECT_TRUE(seen.insert({static_cast<int>(row.device), row.bit}).second) << row.caption;
        // For example, a row for U5 with bit 2 must read "U5C".
        EXPECT_EQ(std::string(row.caption), deviceName(row.device) + std::string(1, static_cast<char>('A' + row.bit)));
        EXPECT_LT(row.tab, 4);
    }
    EXPECT_EQ(seen.size(), 32u);
}

// Frame captions are compared exactly, trailing spaces included ("Fan1 ", "VID "). Each tab index
// is looked up in kSwitchLampTabs.
TEST(SwitchLampTable, FramesAndTabsAsTheWindowShowsThem)
{
    // Lamp index -> frame caption, tab caption, for one lamp of every frame.
    const std::vector<std::tuple<int, std::string, std::string>> rows = {
        {0, "Fan1 ", "Fans"},
        {3, "Fan2", "Fans"},
        {6, "Fan3", "Fans"},
        {9, "Fan4", "Fans"},
        {12, "Temp1", "Temp"},
        {15, "Temp2", "Temp"},
        {18, "VID ", "VID/Spare"},
        {23, "Tach4/PROC ", "PWM/Tach"},
        {24, "PWM2/Alert ", "PWM/Tach"},
        {27, "PWM3", "PWM/Tach"},
        {31, "Spare", "VID/Spare"},
    };
    for (const auto& [index, frame, tab] : rows) {
        const SwitchLampRow& row = kSwitchLamps[static_cast<size_t>(index)];
        EXPECT_EQ(row.frame, frame) << index;
        EXPECT_EQ(kSwitchLampTabs[static_cast<size_t>(row.tab)], tab) << index;
    }
}

// The bytes are bit masks per device. 0x05 sets bits 0 and 2 of U5, which are lamps 0 and 2.
TEST(SwitchLampTable, LampsFollowTheirDeviceBits)
{
    // Switch_Bytes order: U5, U6, U4, U3. U5 = 0x05 closes U5A and U5C only.
    SwitchLamps lamps = lampsFromDeviceBytes({0x05, 0x00, 0x00, 0x00});
    std::vector<int> closed;
    for (int i = 0; i < kSwitchLampCount; ++i)
        if (lamps[static_cast<size_t>(i)]) closed.push_back(i);
    EXPECT_EQ(closed, (std::vector<int>{0, 2}));

    // U6 0x10 is bit 4 (lamp 26), U4 0x40 is bit 6 (lamp 28) and U3 0x80 is bit 7 (lamp 31). The
    // other bytes are zero, so no other lamp lights.
    lamps = lampsFromDeviceBytes({0x00, 0x10, 0x40, 0x80});  // U6E, U4G, U3H
    closed.clear();
    for (int i = 0; i < kSwitchLampCount; ++i)
        if (lamps[static_cast<size_t>(i)]) closed.push_back(i);
    EXPECT_EQ(closed, (std::vector<int>{26, 28, 31}));
    // A closed switch is painted 0x00FF00 and an open one 0x0000FF.
    EXPECT_EQ(lampColour(true), 0x00FF00u);
    EXPECT_EQ(lampColour(false), 0x0000FFu);
}

// setDevices sets the simulated devices' bytes directly. The tests call clearBus after it, so only
// the traffic of the code under test is compared.
class SwitchAccessOnBoard : public ProgramOnBoard {
protected:
    void setDevices(uint8_t u3, uint8_t u4, uint8_t u5, uint8_t u6)
    {
        board.switchAt(U3)->setState(u3);
        board.switchAt(U4)->setState(u4);
        board.switchAt(U5)->setState(u5);
        board.switchAt(U6)->setState(u6);
    }
    SwitchAccess access{program.Switch_U3, program.Switch_U4, program.Switch_U5, program.Switch_U6};
};

// RefreshSwitches reads the devices in U3, U4, U5, U6 order. It updates both the lamps and the
// switch objects, which is why Switch_U5 reports C closed.
TEST_F(SwitchAccessOnBoard, RefreshReadsTheFourDevicesAndPaintsTheirLamps)
{
    setDevices(0x00, 0x00, 0x05, 0x00);
    clearBus();
    access.RefreshSwitches();
    EXPECT_EQ(busTransfers(), (Transfers{"96->00", "94->00", "90->05", "92->00"}));
    // Lamps 0-5, 24 and 25 are U5's eight bits. With 0x05 only bits 0 and 2 light.
    for (int i : {0, 1, 2, 3, 4, 5, 24, 25})  // the eight U5 lamps
        EXPECT_EQ(access.GetSwitchLamp(i), i == 0 || i == 2) << i;
    EXPECT_TRUE(program.Switch_U5.Status(letter::C));
}

// A toggle reads all four devices again instead of trusting the painted lamps, so changes made
// elsewhere survive. U4 0xFF with bit 6 flipped gives 0xBF, and all four bytes are written back in
// the read order.
TEST_F(SwitchAccessOnBoard, AToggleSendsFourBytesAndChangesOnlyTheClickedSwitch)
{
    setDevices(0x21, 0xFF, 0x05, 0x18);
    access.RefreshSwitches();
    // Another window changes U5 and U6 after the lamps were painted.
    board.switchAt(U5)->setState(0x85);
    board.switchAt(U6)->setState(0x08);
    clearBus();
    access.ToggleSwitch(28);  // "U4G"
    EXPECT_EQ(busTransfers(),
              (Transfers{"96->21", "94->FF", "90->85", "92->08", "96<-21", "94<-BF", "90<-85", "92<-08"}));
    EXPECT_EQ(board.switchState(U4), 0xBF);
    EXPECT_EQ(board.switchState(U5), 0x85);
    EXPECT_EQ(board.switchState(U6), 0x08);
    EXPECT_FALSE(access.GetSwitchLamp(28));
    // The lamps are repainted from the fresh read. U5 0x85 has bit 7 set, so lamp 5 (U5H) is lit.
    EXPECT_TRUE(access.GetSwitchLamp(5));  // U5H as the device has it now

    // "ReadAll" shows what the devices hold.
    access.ToggleSwitch(28);
    access.RefreshSwitches();
    EXPECT_TRUE(access.GetSwitchLamp(28));
    EXPECT_EQ(board.switchState(U4), 0xFF);
}

TEST_F(SwitchAccessOnBoard, AnIndexOutsideTheLampsSendsNothing)
{
    clearBus();
    // Lamps run 0..31. Index 32 throws before any byte is read or written.
    EXPECT_THROW(access.ToggleSwitch(32), AutomationError);
    EXPECT_TRUE(busTransfers().empty());
}

// This refresh reads in Switch_Bytes order (U5, U6, U4, U3) and stores the bytes in
// s.Switch_Bytes. It leaves the switch objects alone, so U5 bit 0 is set on the device while
// Switch_U5 still reports A open.
TEST_F(SwitchAccessOnBoard, TheMainWindowsRefreshReadsU5U6U4U3AndChangesNoSwitchObject)
{
    setDevices(0x80, 0x40, 0x05, 0x10);
    clearBus();
    const SwitchLamps lamps = Set_Up_Switch_Display_Local(program.switches, s);
    EXPECT_EQ(busTransfers(), (Transfers{"90->05", "92->10", "94->40", "96->80"}));
    EXPECT_EQ(s.Switch_Bytes, (std::array<int16_t, 4>{0x05, 0x10, 0x40, 0x80}));
    EXPECT_TRUE(lamps[0] && lamps[2] && lamps[31] && lamps[28] && lamps[26]);
    EXPECT_FALSE(lamps[1]);
    EXPECT_FALSE(program.Switch_U5.Status(letter::A));
}

}  // namespace
}  // namespace qx::app
