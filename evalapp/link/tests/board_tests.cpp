// The board's switch devices and heaters, the register hooks that keep the switches in step with
// the chip's configuration, and the board panel's rules, checked on the simulated board (the
// panel's own register steps also on the fake chip, without the hooks).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "evalapp/link/tests/fake_chip_link.h"
#include "evalapp/link/tests/program_on_board.h"

namespace qx::app {
namespace {

using Transfers = std::vector<std::string>;
using testing::hexByte;
using testing::ProgramOnBoard;

class BoardTest : public ProgramOnBoard {
protected:
    // Sets a switch object's eight states from a byte (bit i = switch i closed).
    static void setStates(Switch& device, uint8_t byte)
    {
        for (int i = 0; i < 8; ++i) device.Status(i, ((byte >> i) & 1) != 0);
    }
    static uint8_t states(const Switch& device)
    {
        uint8_t byte = 0;
        for (int i = 0; i < 8; ++i)
            if (device.Status(i)) byte = static_cast<uint8_t>(byte | (1 << i));
        return byte;
    }
    uint8_t engineMask() { return program.link.PrinterProtocol()->BitsToStayHigh(); }
};

TEST_F(BoardTest, WriteSwitchSendsTheEightStatesAsOneByte)
{
    struct Case {
        std::vector<int> closed;
        uint8_t byte;
    };
    const Case cases[] = {{{0, 2, 7}, 0x85}, {{}, 0x00}, {{0, 1, 2, 3, 4, 5, 6, 7}, 0xFF}, {{3}, 0x08}, {{5, 7}, 0xA0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        Switch& u5 = program.Switch_U5;
        setStates(u5, 0);
        for (int i : c.closed) u5.Status(i, true);
        clearBus();
        u5.WriteSwitch();
        EXPECT_EQ(board.switchState(0x90), c.byte);
        EXPECT_EQ(busTransfers(), (Transfers{"90<-" + hexByte(c.byte)}));
    }
}

TEST_F(BoardTest, ReadSwitchTakesEachStateFromItsBit)
{
    for (uint8_t byte : {0x05, 0xA0, 0x00, 0xFF, 0x5A}) {
        SCOPED_TRACE(int(byte));
        board.switchDevice(1).setState(byte);
        setStates(program.Switch_U6, static_cast<uint8_t>(~byte));
        program.Switch_U6.ReadSwitch();
        for (int i = 0; i < 8; ++i) EXPECT_EQ(program.Switch_U6.Status(i), ((byte >> i) & 1) != 0) << i;
    }
    EXPECT_EQ(busTransfers(), (Transfers{"92->05", "92->A0", "92->00", "92->FF", "92->5A"}));

    // A device that does not answer reads as all switches closed, without an error.
    board.setPresent(board.switchDevice(1), false);
    board.switchDevice(1).setState(0x00);
    program.Switch_U6.ReadSwitch();
    EXPECT_EQ(states(program.Switch_U6), 0xFF);
}

TEST_F(BoardTest, StatusIndexOutsideTheEightSwitchesIsAnIndexError)
{
    Switch& u3 = program.Switch_U3;
    for (int index : {8, 255, -1}) {
        SCOPED_TRACE(index);
        try {
            u3.Status(index, true);
            ADD_FAILURE() << "no error";
        } catch (const AutomationError& e) {
            EXPECT_TRUE(e.is(ErrorCode::SubscriptOutOfRange)) << e.what();
        }
        EXPECT_THROW((void)u3.Status(index), AutomationError);
    }
    EXPECT_EQ(states(u3), 0);
}

// The program names only the four devices; any other value fails rather than reach another
// device's switches.
TEST_F(BoardTest, SwitchOfADeviceThatIsNoneOfTheFourIsAnIndexError)
{
    Switch& u3 = program.Switch_U3;
    Switch& u4 = program.Switch_U4;
    Switch& u5 = program.Switch_U5;
    Switch& u6 = program.Switch_U6;
    EXPECT_EQ(&switchOf(SwitchDevice::U3, u3, u4, u5, u6), &u3);
    EXPECT_EQ(&switchOf(SwitchDevice::U6, u3, u4, u5, u6), &u6);
    try {
        (void)switchOf(static_cast<SwitchDevice>(4), u3, u4, u5, u6);
        ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_TRUE(e.is(ErrorCode::SubscriptOutOfRange)) << e.what();
    }
}

TEST_F(BoardTest, SwitchWithNoAddressSendsToAddressZero)
{
    Switch unaddressed(program.link);
    unaddressed.Status(0, true);
    unaddressed.WriteSwitch();
    EXPECT_EQ(board.log().text(), "S A00- P");  // nobody answers address 0
    for (uint8_t address : sim::Board::kSwitchAddresses) EXPECT_EQ(board.switchState(address), 0);
}

TEST_F(BoardTest, NumberedDeviceAccess)
{
    program.switches.WriteSwitchDevice(2, 0x3F);
    program.switches.WriteSwitchDevice(3, 0x1E);
    board.switchDevice(0).setState(0x52);
    EXPECT_EQ(program.switches.ReadSwitchDevice(0), 0x52);
    EXPECT_EQ(busTransfers(), (Transfers{"94<-3F", "96<-1E", "90->52"}));
    EXPECT_THROW(program.switches.WriteSwitchDevice(0, 256), AutomationError);
    EXPECT_THROW(program.switches.WriteSwitchDevice(200, 1), AutomationError);
    EXPECT_EQ(busTransfers().size(), 3u);
}

TEST_F(BoardTest, HeaterIsItsBitInTheEnginesMask)
{
    struct Case {
        uint8_t number;
        bool on;
        uint8_t before;
        uint8_t after;
        bool reads;
    };
    const Case cases[] = {
        {2, true, 0xC0, 0xE0, true},   {1, false, 0xE0, 0xE0, false}, {1, true, 0xC0, 0xD0, true},
        {2, false, 0xF0, 0xD0, false}, {3, true, 0xC0, 0xC0, false},  // no such heater: the mask stays
        {0, true, 0xF0, 0xF0, false},                                 // a heater whose number was never set reads off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "heater " << int(c.number) << (c.on ? " on" : " off"));
        Heater& heater = program.Heater_1;
        heater.HeaterNumber(c.number);
        program.link.PrinterProtocol()->BitsToStayHigh(c.before);
        clearBus();
        heater.HeaterOn(c.on);
        EXPECT_EQ(engineMask(), c.after);
        EXPECT_EQ(heater.HeaterOn(), c.reads);
        EXPECT_EQ(board.data(), c.after | 0x03);  // the idle lines with the mask
        EXPECT_EQ(board.heaterOn(1), (c.after & 0x10) != 0);
        EXPECT_EQ(board.heaterOn(2), (c.after & 0x20) != 0);
        EXPECT_EQ(board.log().text(), "P");  // the STOP that puts the lines on the port
    }
}

TEST_F(BoardTest, HeatersStayThroughRegisterAndSwitchTransfers)
{
    program.Heater_1.HeaterOn(true);
    writeRegister(0x73, 0x0F);
    program.Switch_U3.ReadSwitch();
    EXPECT_TRUE(board.heaterOn(1));
    EXPECT_FALSE(board.heaterOn(2));
    program.Heater_1.HeaterOn(false);
    EXPECT_FALSE(board.heaterOn(1));
    EXPECT_FALSE(program.Heater_1.HeaterOn());
}

// Configuration Reg. 2: the tach wiring of the four fans on U5 and U6, then U6 F-H in step with
// Configuration Reg. 3 from U6's own byte.
TEST_F(BoardTest, Config2WriteSetsTheTachWiringOfTheFourFans)
{
    struct Case {
        uint8_t config2;
        uint8_t config3;
        uint8_t u5;
        uint8_t u6Sent;  // after the wiring
        uint8_t u6;      // after the sync
    };
    const Case cases[] = {
        {0x05, 0x00, 0x4D, 0x4D, 0x4D},  // fans 1 and 3 2-wire: A-C 101, H-G-F 010
        {0x0F, 0x00, 0xAD, 0xAD, 0xAD}, {0x00, 0x00, 0x4A, 0x4A, 0x4A},
        {0x0A, 0x02, 0xAA, 0xAA, 0x0A},  // PHOT: U6 F-H opened whatever 0x73 holds
        {0x08, 0x00, 0x4A, 0xAA, 0xAA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << std::hex << "0x73 = 0x" << int(c.config2) << ", 0x78 = 0x" << int(c.config3));
        board.chip().poke(0x78, c.config3);
        setStates(program.Switch_U5, 0x08);  // D closed: kept
        setStates(program.Switch_U6, 0x08);
        clearBus();
        writeRegister(0x73, c.config2);

        const auto h = hexByte;
        const std::string v = h(c.config2);
        const uint8_t u5Low = static_cast<uint8_t>(0x08 | (c.config2 & 1 ? 0x05 : 0x02));
        const uint8_t u6Low = static_cast<uint8_t>(0x08 | (c.config2 & 4 ? 0x05 : 0x02));
        Transfers expected{"5C[73]<-" + v,   "5C[73]->" + v,    "5C[73]->" + v,       "90<-" + h(u5Low),
                           "90<-" + h(c.u5), "92<-" + h(u6Low), "92<-" + h(c.u6Sent), "5C[78]->" + h(c.config3)};
        if (!(c.config3 & 0x02)) expected.push_back("5C[73]->" + v);
        expected.push_back("92->" + h(c.u6Sent));
        expected.push_back("92<-" + h(c.u6));
        EXPECT_EQ(busTransfers(), expected);
        EXPECT_EQ(board.switchState(0x90), c.u5);
        EXPECT_EQ(board.switchState(0x92), c.u6);
        EXPECT_EQ(states(program.Switch_U5), c.u5);
        EXPECT_EQ(states(program.Switch_U6), c.u6);  // the sync's F-H are in the object too
    }
}

TEST_F(BoardTest, Config2WriteOfTheStartUpExample)
{
    // Fresh objects, 0x78 at 0: U5 A-C closed, open, closed and H-G-F open, closed, open; the
    // same on U6; the sync then writes U6 F-H as open, closed, open from the device's byte.
    writeRegister(0x73, 0x05);
    EXPECT_EQ(busTransfers(), (Transfers{"5C[73]<-05", "5C[73]->05", "5C[73]->05", "90<-05", "90<-45", "92<-05",
                                         "92<-45", "5C[78]->00", "5C[73]->05", "92->45", "92<-45"}));
    EXPECT_EQ(s.Reg_Address, 0x73);
}

TEST_F(BoardTest, SyncAfterPhotKeepsU6InStepForLaterWholeByteWrites)
{
    // With the pin serving PROCHOT the sync opens U6 F-H after the 0x73 hook closed F and H; a
    // later write of U6 from its object (Easy Setup closes D) must not close them again.
    board.chip().poke(0x78, 0x02);
    writeRegister(0x73, 0x08);
    EXPECT_EQ(board.switchState(0x92), 0x02);
    program.Switch_U6.Status(3, true);
    program.Switch_U6.WriteSwitch();
    EXPECT_EQ(board.switchState(0x92), 0x0A);
}

// Configuration Reg. 3: U5 D/E from the ALERT bit (the other six from the object), then U6 F-H
// from U6's own byte (A-E kept as the device holds them, not as the object says).
TEST_F(BoardTest, Config3WriteFollowsTheAlertAndProchotPins)
{
    struct Case {
        uint8_t config3;
        uint8_t config2;
        uint8_t u5;
        uint8_t u6;
    };
    const Case cases[] = {
        {0x01, 0x00, 0x0D, 0x5F},
        {0x00, 0x08, 0x15, 0xBF},
        {0x02, 0x08, 0x15, 0x1F},
        {0x03, 0x00, 0x0D, 0x1F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << std::hex << "0x78 = 0x" << int(c.config3) << ", 0x73 = 0x" << int(c.config2));
        board.chip().poke(0x73, c.config2);
        board.switchDevice(1).setState(0x1F);
        setStates(program.Switch_U5, 0x05);
        setStates(program.Switch_U6, 0x00);
        clearBus();
        writeRegister(0x78, c.config3);
        EXPECT_EQ(board.switchState(0x90), c.u5);
        EXPECT_EQ(board.switchState(0x92), c.u6);
        EXPECT_EQ(board.log(board.switchDevice(2)).size() + board.log(board.switchDevice(3)).size(), 0u);
        EXPECT_EQ(s.Reg_Read_Value, c.config3 & 0x02 ? c.config3 : c.config2);
        EXPECT_EQ(s.Reg_Address, 0x78);
    }
    clearBus();
    writeRegister(0x78, 0x01);
    EXPECT_EQ(busTransfers(), (Transfers{"5C[78]<-01", "5C[78]->01", "5C[78]->01", "90<-0D", "5C[78]->01", "5C[73]->00",
                                         "92->1F", "92<-5F"}));
}

// Configuration Reg. 4: U4 G/H and the main window's 2.5V item from bit 0 only.
TEST_F(BoardTest, Config4WriteFollowsThe25VPin)
{
    struct Case {
        uint8_t config4;
        uint8_t u4;
        std::vector<std::string> display;
    };
    const Case cases[] = {
        {0x01, 0x7F, {"2.5V hidden", "Strip2 shown"}},
        {0x00, 0xBF, {"2.5V shown"}},
        {0xFE, 0xBF, {"2.5V shown"}},
        {0x05, 0x7F, {"2.5V hidden", "Strip2 shown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "0x7D = 0x" << int(c.config4));
        setStates(program.Switch_U4, 0x3F);  // the diode switches closed: kept
        display.calls.clear();
        display.duringLinkCall.clear();
        clearBus();
        writeRegister(0x7D, c.config4);
        EXPECT_EQ(board.switchState(0x94), c.u4);
        EXPECT_EQ(display.calls, c.display);
        // The hooks are part of the write: the link stays marked busy through them.
        EXPECT_EQ(display.duringLinkCall, std::vector<bool>(c.display.size(), true));
        const std::string v = hexByte(c.config4);
        EXPECT_EQ(busTransfers(), (Transfers{"5C[7D]<-" + v, "5C[7D]->" + v, "5C[7D]->" + v, "94<-" + hexByte(c.u4)}));
    }
}

TEST_F(BoardTest, SetConfig4Bit2RunsTheConfig4Hook)
{
    board.chip().poke(0x7D, 0x01);
    program.registers.Set_Config4_Bit2();
    EXPECT_EQ(board.chip().peek(0x7D), 0x05);
    EXPECT_EQ(board.switchState(0x94), 0x40);  // G closed, H open
    EXPECT_EQ(display.calls, (std::vector<std::string>{"2.5V hidden", "Strip2 shown"}));
    EXPECT_EQ(rowOf(0x7D)[kColLastValue], 0x05);
}

TEST_F(BoardTest, HookWithoutAMainWindowChangesOnlyTheBoard)
{
    program.switches.setDisplay(nullptr);
    writeRegister(0x7D, 0x01);
    EXPECT_EQ(board.switchState(0x94), 0x40);
}

TEST_F(BoardTest, OtherRegistersLeaveTheSwitchesAlone)
{
    for (uint8_t reg : {0x40, 0x50, 0x5C, 0x62, 0x74, 0x7E}) writeRegister(reg, 0x11);
    for (const std::string& t : busTransfers()) EXPECT_EQ(t.substr(0, 2), "5C") << t;
    EXPECT_TRUE(display.calls.empty());
}

TEST_F(BoardTest, AWriteLeavesItsRegisterAndTheHooksLastRead)
{
    board.chip().poke(0x73, 0x05);
    struct Case {
        uint8_t reg;
        int16_t value;
        int16_t readValue;  // what the hooks read last
    };
    for (const Case c : {Case{0x73, 0x05, 0x05}, Case{0x78, 0x00, 0x05}, Case{0x7D, 0x00, 0x00}, Case{0x34, 0x50, 0x50},
                         Case{0x50, 0x11, 0x11}}) {
        SCOPED_TRACE(int(c.reg));
        writeRegister(c.reg, c.value);
        EXPECT_EQ(s.Reg_Address, c.reg);
        EXPECT_EQ(s.Reg_Write_Value, c.value);
        EXPECT_EQ(s.Reg_Read_Value, c.readValue);
    }
    EXPECT_EQ(s.Op_Point[0], 0x50);
}

TEST_F(BoardTest, SyncReadsU6FromTheDeviceAndLeavesTheLastRegisterRead)
{
    struct Case {
        uint8_t config3;
        uint8_t config2;
        uint8_t u6;
        int16_t lastRegister;
    };
    for (const Case c : {Case{0x00, 0x08, 0xBF, 0x73}, Case{0x00, 0x00, 0x5F, 0x73}, Case{0x02, 0x08, 0x1F, 0x78},
                         Case{0xFD, 0xF7, 0x5F, 0x73}}) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.config3) << " " << int(c.config2));
        board.chip().poke(0x78, c.config3);
        board.chip().poke(0x73, c.config2);
        board.switchDevice(1).setState(0x1F);
        setStates(program.Switch_U6, 0x00);
        program.switches.Sync_Switches_To_Config();
        EXPECT_EQ(board.switchState(0x92), c.u6);
        EXPECT_EQ(s.Reg_Address, c.lastRegister);
        EXPECT_EQ(states(program.Switch_U6), c.u6 & 0xE0);  // F-H follow, A-E are the object's own
    }
}

// ---- The board panel ----------------------------------------------------------------------------

class BoardPanelTest : public BoardTest {
protected:
    BoardPanel panel{program.link, program.Switch_U3, program.Switch_U4, program.Switch_U5, program.Switch_U6, display};
    // The same panel with the chip's registers on the fake chip, which runs no board hooks.
    testing::FakeChipLink chip{s};
    BoardPanel panelOnFakeChip{chip,   program.Switch_U3, program.Switch_U4, program.Switch_U5, program.Switch_U6,
                               display};
};

// An option of a shared pin: bit 0 of its configuration register set or cleared (the other bits
// kept), its two switches routed only when the option is selected, its device written in any case,
// and the main window following the 2.5V pin.
TEST_F(BoardPanelTest, PinFunctionOptionSetsBit0RoutesAndWritesTheDevice)
{
    struct Case {
        const char* name;
        SharedPin pin;
        bool alert;
        bool selected;
        uint8_t before;
        uint8_t after;
        uint8_t deviceBefore;
        std::string sent;
        std::vector<std::string> display;
    };
    const Case cases[] = {
        {"SMBAlert on the PWM2 pin", kAlertPwm2Pin, true, true, 0x02, 0x03, 0x10, "90<-08", {}},
        {"PWM2", kAlertPwm2Pin, false, true, 0x03, 0x02, 0x08, "90<-10", {}},
        {"SMBAlert run while PWM2 is selected", kAlertPwm2Pin, true, false, 0x00, 0x01, 0x10, "90<-10", {}},
        {"SMBAlert on the 2.5V pin",
         kAlert25VPin,
         true,
         true,
         0x04,
         0x05,
         0xBF,
         "94<-7F",
         {"2.5V hidden", "Strip2 shown"}},
        {"2.5V input", kAlert25VPin, false, true, 0x05, 0x04, 0x7F, "94<-BF", {"2.5V shown"}},
        {"2.5V input run while SMBAlert is selected",
         kAlert25VPin,
         false,
         false,
         0xFF,
         0xFE,
         0x7F,
         "94<-7F",
         {"2.5V shown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chip.regs[c.pin.config] = c.before;
        chip.ops.clear();
        Switch& device = panelOnFakeChip.device(c.pin.device);
        setStates(device, c.deviceBefore);
        display.calls.clear();
        clearBus();

        panelOnFakeChip.choosePinFunction(c.pin, c.alert, c.selected);

        EXPECT_EQ(chip.ops, (std::vector<testing::BusOp>{{'R', c.pin.config, c.before}, {'W', c.pin.config, c.after}}));
        EXPECT_EQ(busTransfers(), Transfers{c.sent});
        EXPECT_EQ(display.calls, c.display);
        EXPECT_EQ(panelOnFakeChip.routes(c.pin, c.alert), c.selected);
    }
}

// The diode sensors and the VID lines: a group of switches closed or opened and its device
// written; the others keep their states.
TEST_F(BoardPanelTest, SwitchGroupsCloseOrOpenTogether)
{
    struct Case {
        const char* name;
        SwitchGroup group;
        bool closed;
        uint8_t before;
        std::string sent;
    };
    const Case cases[] = {
        {"diode 1 enabled", kDiodeSwitches[0], true, 0xC0, "94<-C7"},
        {"diode 2 disabled", kDiodeSwitches[1], false, 0xFF, "94<-C7"},
        {"VID line 0 at 0", vidSwitch(0), true, 0x1E, "96<-1F"},
        {"VID line 4 at 1", vidSwitch(4), false, 0x1F, "96<-0F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setStates(panel.device(c.group.device), c.before);
        clearBus();
        panel.setSwitches(c.group, c.closed);
        EXPECT_EQ(busTransfers(), Transfers{c.sent});
        EXPECT_EQ(panel.closed(c.group), c.closed);
    }
}

// What the tab shows comes from the devices: each read into its object, then the rules say which
// option, diode and VID line that is.
TEST_F(BoardPanelTest, ReadSwitchesGivesWhatThePanelShows)
{
    board.switchDevice(0).setState(0x10);  // U5: E closed
    board.switchDevice(1).setState(0x4A);  // U6
    board.switchDevice(2).setState(0x5E);  // U4: B-E and G closed
    board.switchDevice(3).setState(0x15);  // U3: A, C, E closed
    panel.readSwitches();
    EXPECT_EQ(busTransfers(), (Transfers{"96->15", "94->5E", "90->10", "92->4A"}));
    EXPECT_FALSE(panel.routes(kAlertPwm2Pin, true));
    EXPECT_TRUE(panel.routes(kAlertPwm2Pin, false));
    EXPECT_TRUE(panel.routes(kAlert25VPin, true));
    EXPECT_FALSE(panel.routes(kAlert25VPin, false));
    EXPECT_FALSE(panel.closed(kDiodeSwitches[0]));  // A open
    EXPECT_FALSE(panel.closed(kDiodeSwitches[1]));  // F open
    const bool vid[5] = {true, false, true, false, true};
    for (int line = 0; line < 5; ++line) EXPECT_EQ(panel.closed(vidSwitch(line)), vid[line]) << line;
    EXPECT_EQ(states(program.Switch_U6), 0x4A);

    board.switchDevice(2).setState(0x3F);
    panel.readSwitches();
    EXPECT_TRUE(panel.closed(kDiodeSwitches[0]));
    EXPECT_TRUE(panel.closed(kDiodeSwitches[1]));
}

// The default set-up: U3 A open, B-E closed, F open; U4 A-F closed, G and H open; U6 D closed, E
// open (every other switch kept); then the 2.5V pin from Configuration Reg. 4 bit 0, with the
// main window.
TEST_F(BoardPanelTest, DefaultSwitchSetUp)
{
    struct Case {
        uint8_t config4;
        std::string u4;
        std::vector<std::string> display;
    };
    const Case cases[] = {
        {0x00, "94<-BF", {"2.5V shown"}},
        {0x01, "94<-7F", {"2.5V hidden", "Strip2 shown"}},
        {0xFE, "94<-BF", {"2.5V shown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.config4));
        board.chip().poke(reg::Config4, c.config4);
        setStates(program.Switch_U3, 0xFF);
        setStates(program.Switch_U4, 0x00);
        setStates(program.Switch_U6, 0xFF);
        display.calls.clear();
        clearBus();
        panel.Set_Up_Board_Switches();
        EXPECT_EQ(busTransfers(), (Transfers{"96<-DE", "94<-3F", "92<-EF", "5C[7D]->" + hexByte(c.config4), c.u4}));
        EXPECT_EQ(display.calls, c.display);
    }
}

}  // namespace
}  // namespace qx::app
