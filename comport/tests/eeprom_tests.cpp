// The EEPROM object on the simulated board's serial memory: the frame of each member as the
// memory records it, a byte written and read back across the memory's write cycle, an absent
// memory, the hold of the port on both system families, and a retry that keeps the port.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim_board_fixture.h"

namespace qx::comport {
namespace {

using sim::PortAccess;
using sim::Wiring;
using testing::SimBoardFixture;
using testing::wiringName;

constexpr Wiring kWirings[] = {Wiring::Plain, Wiring::Inverted};

TEST(Eeprom, EachMemberSendsItsFrame)
{
    const struct {
        const char* name;
        std::function<int(KVNComPort06::_EEPROM&)> run;
        const char* frames;  // as the memory at 0xA2 records them
        int result;
    } cases[] = {
        {"SetAddress",
         [](auto& e) {
             e.SetAddress(0x01, 0x23);
             return 0;
         },
         "S AA2+ W01+ W23+ P", 0},
        {"SetEEPROMAddress",
         [](auto& e) {
             e.SetEEPROMAddress(0x01, 0x24);
             return 0;
         },
         "S AA2+ W01+ W24+ P", 0},
        {"ReadByte", [](auto& e) { return int(e.ReadByte(0x01, 0x23)); }, "S AA2+ W01+ W23+ P S AA3+ R5A- P", 0x5A},
        {"WriteByte",
         [](auto& e) {
             e.WriteByte(0x02, 0x00, 0xC3);
             return 0;
         },
         "S AA2+ W02+ W00+ WC3+ P", 0},
        {"PageErase", [](auto& e) { return int(e.PageErase(0x80, 0x01, 0x00)); }, "S AA2+ W80+ W01+ W00+ P", 0},
        // The frame goes to the address given, not the shared one.
        {"SingleCommand",
         [](auto& e) {
             e.SingleCommand(0xA2, 0x11);
             return 0;
         },
         "S AA2+ W11+ P", 0},
    };
    for (Wiring wiring : kWirings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(wiringName(wiring)) + ", " + c.name);
            SimBoardFixture f(wiring);
            f.board->eeprom().setAddress(0xA2);
            f.board->eeprom().set(0x0123, 0x5A);
            f.eeprom->DeviceAddress(c.name == std::string("SingleCommand") ? 0xA0 : 0xA2);
            f.clearRecords();
            EXPECT_EQ(c.run(*f.eeprom), c.result);
            EXPECT_EQ(f.board->log(f.board->eeprom()).text(), c.frames);
            EXPECT_FALSE(f.kitHoldsThePort());
            EXPECT_TRUE(f.busIdle());
        }
    }
}

TEST(Eeprom, ByteWrittenReadsBackOnceTheWriteCycleHasEnded)
{
    for (Wiring wiring : kWirings) {
        SCOPED_TRACE(wiringName(wiring));
        SimBoardFixture f(wiring);
        f.board->eeprom().setWriteCycle(0.005);
        f.eeprom->DeviceAddress(0xA0);
        f.eeprom->WriteByte(0x7F, 0xFE, 0x96);
        EXPECT_EQ(f.board->eeprom().at(0x7FFE), 0x96);
        // The library does not wait for the write cycle: a read during it finds nobody.
        EXPECT_EQ(f.eeprom->ReadByte(0x7F, 0xFE), 0xFF);
        f.host.clock.advance(0.005);
        EXPECT_EQ(f.eeprom->ReadByte(0x7F, 0xFE), 0x96);
        EXPECT_EQ(f.board->log(f.board->eeprom()).text(), "S AA0+ W7F+ WFE+ W96+ P S AA0+ W7F+ WFE+ P S AA1+ R96- P");
    }
}

TEST(Eeprom, AbsentMemoryReadsAllOnesAndTakesWritesSilently)
{
    SimBoardFixture f(Wiring::Plain);
    f.board->setPresent(f.board->eeprom(), false);
    f.eeprom->DeviceAddress(0xA0);
    f.eeprom->WriteByte(0x00, 0x10, 0x01);
    EXPECT_EQ(f.eeprom->ReadByte(0x00, 0x10), 0xFF);
    EXPECT_EQ(f.board->eeprom().at(0x0010), 0xFF);
    EXPECT_EQ(f.wires(), "S AA0- P S AA0- P S AA1- P");
    EXPECT_TRUE(f.events.empty());
}

// A frame claims the port even while LockPortOpen holds it: on the NT family that claim ends
// the hold and the port is let go after the frame; on the Windows 95 family the hold stays.
TEST(Eeprom, FrameEndsAHoldOnTheNtFamilyOnly)
{
    for (bool win9x : {false, true}) {
        SCOPED_TRACE(win9x ? "Windows 95 family" : "NT family");
        SimBoardFixture f(Wiring::Plain, win9x);
        f.board->eeprom().set(0x0001, 0x3C);
        f.eeprom->DeviceAddress(0xA0);
        f.printer->LockPortOpen(true);
        EXPECT_TRUE(f.printer->LockPortOpen());
        EXPECT_EQ(f.eeprom->ReadByte(0x00, 0x01), 0x3C);
        EXPECT_EQ(f.printer->LockPortOpen(), win9x);
        EXPECT_FALSE(f.kitHoldsThePort());
    }
}

// A failed check during a frame: the back-off keeps the port and the frame runs again whole.
TEST(Eeprom, RetryKeepsThePort)
{
    SimBoardFixture f(Wiring::Inverted);
    f.board->eeprom().set(0x0200, 0x77);
    f.protocol->ArbitrationOn(true);
    f.eeprom->DeviceAddress(0xA0);
    f.board->bus().otherMasterHoldsSda(1);
    f.randoms = {0.35};
    f.clearRecords();
    EXPECT_EQ(f.eeprom->ReadByte(0x02, 0x00), 0x77);
    EXPECT_EQ(f.loop.waits(), std::vector<int>{3});
    EXPECT_EQ(f.trace().count(PortAccess::Op::Claim), 1u);
    EXPECT_EQ(f.trace().count(PortAccess::Op::Release), 1u);
    EXPECT_EQ(f.board->log(f.board->eeprom()).text(), "S AA0+ W02+ W00+ P S AA1+ R77- P");
}

TEST(Eeprom, FrameDelayIsKeptWithinRange)
{
    SimBoardFixture f(Wiring::Plain);
    f.eeprom->FrameDelay(-1.0f);
    EXPECT_EQ(f.eeprom->FrameDelay(), 0.0f);
    EXPECT_EQ(f.protocol->FrameDelay(), 0.0f);
    f.eeprom->FrameDelay(1e30f);
    EXPECT_EQ(f.protocol->FrameDelay(), 1e10f);
}

// Every member of the block, memory and WaitAck side does its work: none refuses the call.
TEST(ObjectTree, NoMemberRefusesItsWork)
{
    SimBoardFixture f(Wiring::Plain);
    const std::vector<std::pair<const char*, std::function<void()>>> members = {
        {"WaitAck", [&] { f.protocol->WaitAck(0); }},
        {"BlockRead", [&] { f.protocol->BlockRead(0, 0); }},
        {"BlockWrite",
         [&] {
             f.protocol->BlockWrite(1, std::vector<int16_t>{0, 0, 0, 1});
         }},
        {"GetBlockReadData", [&] { f.protocol->GetBlockReadData(); }},
        {"GetPECData", [&] { f.protocol->GetPECData(); }},
        {"SetAddress", [&] { f.eeprom->SetAddress(0, 0); }},
        {"SetEEPROMAddress", [&] { f.eeprom->SetEEPROMAddress(0, 0); }},
        {"ReadByte", [&] { f.eeprom->ReadByte(0, 0); }},
        {"WriteByte", [&] { f.eeprom->WriteByte(0, 0, 0); }},
        {"PageErase", [&] { f.eeprom->PageErase(0, 0, 0); }},
        {"SingleCommand", [&] { f.eeprom->SingleCommand(0xA0, 0); }},
    };
    for (const auto& [name, call] : members) EXPECT_NO_THROW(call()) << name;
}

}  // namespace
}  // namespace qx::comport
