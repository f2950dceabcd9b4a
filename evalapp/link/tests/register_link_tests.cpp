// The register link through the whole stack: the program's link, the communications library
// created by name, the parallel-port kit and the simulated board.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/bool16.h"
#include "common/errors.h"
#include "evalapp/link/link_calls.h"
#include "evalapp/link/tests/program_on_board.h"
#include "platform/com/com.h"
#include "sim/machine.h"
#include "sim/motherboard.h"
#include "sim/south_bridge.h"

namespace qx::app {
namespace {

using Transfers = std::vector<std::string>;
using testing::ProgramOnBoard;

class RegisterLinkTest : public ProgramOnBoard {};

TEST_F(RegisterLinkTest, ReadLeavesTheChipsByteInReadValue)
{
    board.chip().poke(0x30, 0xFF);
    s.Reg_Write_Value = 0x1234;
    EXPECT_EQ(readRegister(0x3E), 0x41);
    EXPECT_EQ(readRegister(0x30), 255);  // zero-extended, never -1
    EXPECT_EQ(busTransfers(), (Transfers{"5C[3E]->41", "5C[30]->FF"}));
    EXPECT_EQ(s.Reg_Address, 0x30);
    EXPECT_EQ(s.Reg_Write_Value, 0x1234);
    EXPECT_FALSE(program.calls.busy());
}

TEST_F(RegisterLinkTest, WriteSendsTheLowByteAndReadsTheRegisterBack)
{
    writeRegister(0x50, 0x1A5);
    EXPECT_EQ(board.chip().peek(0x50), 0xA5);
    // No switch or cache work for this register: the write and the table's read-back only.
    EXPECT_EQ(busTransfers(), (Transfers{"5C[50]<-A5", "5C[50]->A5"}));
    EXPECT_EQ(s.Reg_Address, 0x50);
    EXPECT_EQ(s.Reg_Write_Value, 0x1A5);
    EXPECT_EQ(s.Reg_Read_Value, 0xA5);
    EXPECT_EQ(rowOf(0x50)[kColChanged], 1);
    EXPECT_EQ(rowOf(0x50)[kColLastValue], 0xA5);

    writeRegister(0x51, -1);  // a negative value sends its low byte too
    EXPECT_EQ(board.chip().peek(0x51), 0xFF);
}

TEST_F(RegisterLinkTest, ReadValueAfterAWriteIsWhatTheHooksReadLast)
{
    constexpr int16_t kUnchanged = 0x1234;
    struct Case {
        uint8_t reg;
        int16_t value;
        std::vector<std::pair<uint8_t, uint8_t>> chipBefore;
        int16_t readValue;
    };
    const Case cases[] = {
        {0x76, 0x12, {}, kUnchanged},                                // extended resolution: no read at all
        {0x77, 0x34, {}, kUnchanged},       {0x5D, 0xE2, {}, 7},     // the behaviour code
        {0x36, 0x41, {{0x37, 0x99}}, 0x99},                          // the value of 0x37
        {0x78, 0x02, {{0x73, 0x05}}, 0x02},                          // PHOT set: 0x78
        {0x78, 0x00, {{0x73, 0x05}}, 0x05},                          // PHOT clear: 0x73
        {0x73, 0x05, {{0x78, 0x02}}, 0x02}, {0x4E, 0x90, {}, 0x90},  // the value read back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "register 0x" << int(c.reg) << " value 0x" << c.value);
        for (auto [reg, value] : c.chipBefore) board.chip().poke(reg, value);
        const auto tableBefore = s.Register_Table;
        s.Reg_Read_Value = kUnchanged;
        clearBus();
        writeRegister(c.reg, c.value);
        EXPECT_EQ(s.Reg_Read_Value, c.readValue);
        EXPECT_EQ(s.Reg_Address, c.reg);
        EXPECT_EQ(s.Reg_Write_Value, c.value);
        if (c.readValue == kUnchanged) {
            EXPECT_EQ(busTransfers().size(), 1u) << "only the write";
            EXPECT_EQ(s.Register_Table, tableBefore);
        }
    }
    EXPECT_TRUE(s.PWM_Manual[1]);
    EXPECT_EQ(s.PWM_Behaviour[1], 7);
}

TEST_F(RegisterLinkTest, AddressOutsideAByteFailsBeforeAnythingIsSent)
{
    struct Case {
        int16_t reg;
        int16_t dev;
    };
    const std::function<void()> calls[] = {[&] { program.link.Read_Register(); },
                                           [&] { program.link.Write_Register(); }};
    for (const Case c : {Case{256, 0x5C}, Case{-1, 0x5C}, Case{0x50, 256}, Case{0x50, -1}}) {
        for (const auto& call : calls) {
            SCOPED_TRACE(::testing::Message() << "register " << c.reg << ", device " << c.dev);
            s.Reg_Address = c.reg;
            s.Dev_Address = c.dev;
            s.Reg_Write_Value = 0x20;
            s.Reg_Read_Value = 0x55;
            const auto tableBefore = s.Register_Table;
            try {
                call();
                ADD_FAILURE() << "no error";
            } catch (const AutomationError& e) {
                EXPECT_TRUE(e.is(ErrorCode::Overflow)) << e.what();
            }
            EXPECT_TRUE(board.log().empty()) << board.log().text();
            EXPECT_EQ(s.Reg_Read_Value, 0x55);
            EXPECT_EQ(s.Register_Table, tableBefore);
            EXPECT_FALSE(program.calls.busy());
        }
    }
    EXPECT_EQ(board.chip().peek(0x50), sim::Qx3350::powerOnValue(0x50));
}

TEST_F(RegisterLinkTest, AbsentChipReadsWhatTheEngineClocksInWithoutAnError)
{
    board.setPresent(board.chip(), false);
    EXPECT_EQ(readRegister(0x3E), 0xFF);  // SDA floats high
    writeRegister(0x50, 0x20);
    EXPECT_EQ(s.Reg_Read_Value, 0xFF);
    EXPECT_EQ(rowOf(0x50)[kColLastValue], 0xFF);
}

TEST_F(RegisterLinkTest, TableMatchesTheChipAfterASequenceOfWrites)
{
    struct Write {
        uint8_t reg;
        int16_t value;
    };
    const Write sequence[] = {
        {0x4E, 0x90}, {0x30, 0x40},  {0x5C, 0xE2}, {0x4E, 0x81},  // 0x4E back to its default
        {0x73, 0x05}, {0x78, 0x03},  {0x7D, 0x01}, {0x64, 0x33}, {0x36, 0x41},
        {0x37, 0xD8}, {0x64, 0x180},  // 0x64 back (low byte 0x80)
        {0x76, 0x12}, {0x77, 0x34},  {0x7B, 0x55}, {0x40, 0x10}, {0x7E, 0x99},
    };
    for (const Write& w : sequence) writeRegister(w.reg, w.value);

    for (int row = 0; row < kTrackedRegisters; ++row) {
        const auto& r = s.Register_Table[row];
        const auto reg = static_cast<uint8_t>(r[kColAddress]);
        SCOPED_TRACE(::testing::Message() << std::hex << "register 0x" << int(reg));
        if (reg == 0x76 || reg == 0x77) {
            EXPECT_EQ(r[kColChanged], 0);
            continue;
        }
        s.Reg_Address = reg;
        program.link.Read_Register();
        const bool differs = s.Reg_Read_Value != r[kColDefault];
        EXPECT_EQ(r[kColChanged], differs ? 1 : 0);
        if (differs) {
            EXPECT_EQ(r[kColLastValue], s.Reg_Read_Value);
        }
    }
    EXPECT_EQ(rowOf(0x4E)[kColChanged], 0);
    EXPECT_EQ(rowOf(0x4E)[kColLastValue], 0x90);  // the last differing value stays
    EXPECT_EQ(rowOf(0x64)[kColChanged], 0);
    EXPECT_EQ(rowOf(0x64)[kColLastValue], 0x33);
    EXPECT_EQ(rowOf(0x73)[kColLastValue], 0x05);
}

// A program's communications object is its own; its engine settings are the process's, which
// creating the object puts back to their starting values (the inverted wiring among them). These
// tests therefore choose the board's wiring again after the creation, as the wizard does.
TEST_F(RegisterLinkTest, ComLinkIsCreatedAtTheFirstUseAndKept)
{
    Program fresh;
    EXPECT_FALSE(fresh.state.Com_Link);
    host.boxes.shown.clear();
    fresh.state.Link_Is_Printer_Port = 1;
    fresh.state.Dev_Address = 0x5C;
    fresh.state.Reg_Address = 0x3E;
    fresh.link.Read_Register();
    const auto first = fresh.state.Com_Link;
    ASSERT_TRUE(first);
    first->PrinterPort()->DataInverted(kFalse);
    fresh.link.Read_Register();
    EXPECT_EQ(fresh.state.Reg_Read_Value, 0x41);
    fresh.link.Write_Register();
    fresh.link.Send_Byte(0x90, 0x01);
    EXPECT_EQ(fresh.link.Receive_Byte(0x90), 0x01);
    EXPECT_EQ(fresh.state.Com_Link, first);
    EXPECT_EQ(fresh.link.Com_Link(), first);
    // One creation, so one box from the motherboard side that cannot load.
    EXPECT_EQ(host.boxes.shown, (std::vector<host::RecordedBox>{{errorBoxText(48, testing::kNoMotherboardLibrary),
                                                                 "SMBus ClassInit", host::MsgIcon::Critical}}));
}

TEST_F(RegisterLinkTest, ComLinkThatCannotBeCreatedFailsTheCallAndIsTriedAgain)
{
    Program fresh;
    fresh.state.Link_Is_Printer_Port = 1;
    fresh.state.Dev_Address = 0x5C;
    fresh.state.Reg_Address = 0x3E;
    com::Registry::instance().clear();
    com::failLibrary("KVNComPort06", 48, "Error in loading library");
    try {
        fresh.link.Read_Register();
        ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_TRUE(e.is(ErrorCode::CannotCreateObject)) << e.what();
    }
    EXPECT_THROW(fresh.link.Send_Byte(0x90, 1), AutomationError);
    EXPECT_FALSE(fresh.state.Com_Link);
    EXPECT_FALSE(fresh.calls.busy());
    EXPECT_TRUE(board.log().empty());

    com::clearBindFailures();
    com::failLibrary("KVNMbComms", 48, testing::kNoMotherboardLibrary);
    fresh.link.Com_Link()->PrinterPort()->DataInverted(kFalse);
    fresh.link.Read_Register();
    EXPECT_EQ(fresh.state.Reg_Read_Value, 0x41);
}

TEST_F(RegisterLinkTest, EmptyPrinterPortIsAnObjectNotSetError)
{
    program.link.Com_Link()->PrinterPort(nullptr);
    const std::function<void()> calls[] = {
        [&] { program.link.Read_Register(); }, [&] { program.link.Write_Register(); },
        [&] { program.link.Send_Byte(0x90, 1); }, [&] { program.link.Receive_Byte(0x90); }};
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const AutomationError& e) {
            EXPECT_TRUE(e.is(ErrorCode::ObjectNotSet)) << e.what();
        }
    }
    EXPECT_FALSE(program.calls.busy());
}

// The motherboard road: the chip's registers go to the motherboard host, the switch devices stay
// on the parallel port. The host's transfers are not in the communications library yet; they
// fail with its "not available" error, which the link passes on untouched.
// The chip on the motherboard SMBus (the default simulated south bridge), the board's switch
// devices still on the parallel port.
class RegisterLinkOnMotherboardTest : public ProgramOnBoard {
protected:
    RegisterLinkOnMotherboardTest() : ProgramOnBoard(true) {}
};

TEST_F(RegisterLinkOnMotherboardTest, RegistersGoThroughTheHostControllerSwitchesThroughTheParallelPort)
{
    sim::SmbusHostController& controller = *sim::Machine::instance().southBridge()->host();
    sim::Qx3350& mbChip = sim::Machine::instance().motherboard()->chip();
    s.Dev_Address = 0x2E;  // the 7-bit form of 0x5C
    for (uint8_t road : {0, 2}) {
        SCOPED_TRACE(::testing::Message() << "Link_Is_Printer_Port " << int(road));
        s.Link_Is_Printer_Port = road;
        controller.log().clear();
        EXPECT_EQ(readRegister(0x3E), 0x41);
        writeRegister(0x4E, 0x5A);
        EXPECT_EQ(mbChip.peek(0x4E), 0x5A);
        EXPECT_NE(board.chip().peek(0x4E), 0x5A);  // the board's own chip is another chip
        EXPECT_EQ(readRegister(0x4E), 0x5A);
        const std::string hostLog = controller.log().text();
        EXPECT_NE(hostLog.find("W3E"), std::string::npos) << hostLog;
        EXPECT_NE(hostLog.find("W4E"), std::string::npos) << hostLog;
        EXPECT_TRUE(board.log().empty()) << board.log().text();  // no chip traffic on the board bus
        EXPECT_FALSE(program.calls.busy());

        program.link.Send_Byte(0x94, 0x3F);
        EXPECT_EQ(board.switchState(0x94), 0x3F);
        board.switchDevice(2).setState(0x81);
        EXPECT_EQ(program.link.Receive_Byte(0x94), 0x81);
        EXPECT_EQ(busTransfers(), (Transfers{"94<-3F", "94->81"}));
        clearBus();
        mbChip.poke(0x4E, 0x81);
    }
}

// A message loop whose turns are a timer handler that uses the link, as the monitoring poll does:
// it skips its tick while the link is busy.
class PollingLoop final : public host::MessageLoop {
public:
    PollingLoop(host::FakeClock& clock, Program& program) : clock_(clock), program_(program) {}
    void processEvents() override
    {
        clock_.advance(0.01);
        if (program_.calls.busy()) {
            ++skipped;
            return;
        }
        ++ran;
        program_.link.read(0x25);  // the poll reads a temperature
    }
    int skipped = 0;
    int ran = 0;

private:
    host::FakeClock& clock_;
    Program& program_;
};

TEST_F(RegisterLinkTest, TimerTicksInsideALinkCallAreSkipped)
{
    PollingLoop loop(host.clock, program);
    host::services().messageLoop = &loop;
    program.link.PrinterProtocol()->FrameDelay(0.005f);  // the engine's pauses run the message loop

    // A read-modify-write of one register, with message-loop turns inside every transfer.
    board.chip().poke(0x64, 0x80);
    s.Reg_Address = 0x64;
    program.link.Read_Register();
    s.Reg_Write_Value = static_cast<int16_t>(s.Reg_Read_Value | 0x01);
    program.link.Write_Register();
    program.Switch_U5.WriteSwitch();
    program.Switch_U5.ReadSwitch();
    EXPECT_GT(loop.skipped, 0);
    EXPECT_EQ(loop.ran, 0);
    EXPECT_EQ(board.chip().peek(0x64), 0x81);
    EXPECT_EQ(s.Reg_Address, 0x64);
    EXPECT_EQ(busTransfers(), (Transfers{"5C[64]->80", "5C[64]<-81", "5C[64]->81", "90<-00", "90->00"}));

    // Between link calls the tick runs.
    EXPECT_FALSE(program.calls.busy());
    host::processEvents();
    EXPECT_EQ(loop.ran, 1);
    EXPECT_EQ(s.Reg_Address, 0x25);
    host::services().messageLoop = &host.loop;
}

}  // namespace
}  // namespace qx::app
