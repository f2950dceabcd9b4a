// The whole parallel-port road into the simulated evaluation board: the object tree created by
// name, the kit library bound by name, the board's wiring, its chip and its switch devices.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/bool16.h"
#include "comport/include/kvncomport06.h"
#include "comport/src/engine.h"
#include "platform/com/com.h"
#include "platform/host/host.h"
#include "sim/backends.h"
#include "sim/board.h"
#include "sim/machine.h"
#include "sim/parallel_port.h"
#include "tests/support/fake_host.h"

namespace qx::comport {
namespace {

using sim::PortAccess;
using sim::Wiring;

// Each test runs once for each wiring. SetUp builds a fresh machine and installs a board whose
// chip answers at 0x5C. It then reaches the protocol object through the tree created by its
// registered name, so no state carries over from one test to the next.
class BoardTest : public ::testing::TestWithParam<Wiring> {
protected:
    void SetUp() override
    {
        // The bind failure is registered before the engine is reset below, so the default instance
        // made there already sees it.
        com::failLibrary("KVNMbComms", 48, "Error in loading library");  // the motherboard road stays out
        sim::installSimulatedBackends();
        sim::Machine::resetInstance();
        // The board goes onto the machine instance made by the reset just above, so the two calls
        // cannot swap places.
        board = &sim::installBoard(sim::Machine::instance(), {GetParam(), 0x5C});
        Engine::resetDefaultInstance();  // on the kit library bound by name
        root = com::CreateObjectAs<KVNComPort06::_KVNComPort>("KVNComPort06.KVNComPort");
        protocol = root->PrinterPort()->SMBusProtocall();
        // Tests start with the table that suits the board's wiring; WrongTableReachesNoDevice
        // switches to the other one.
        useMatchingTable(true);
        // Setup itself may touch the bus, so logs and trace are cleared to leave each test only
        // its own records.
        clearRecords();
    }
    void TearDown() override
    {
        // The objects are dropped before the engine and machine they work through are reset, and
        // the bind failure is cleared so later tests bind normally.
        root.reset();
        protocol.reset();
        Engine::resetDefaultInstance();
        com::clearBindFailures();
        sim::Machine::resetInstance();
    }

    bool inverted() const { return GetParam() == Wiring::Inverted; }
    // On Plain wiring, matching=true compares false with true and sets kFalse; on Inverted wiring
    // it sets kTrue. Passing false gives the opposite table.
    void useMatchingTable(bool matching) { protocol->DataInverted(inverted() == matching ? kTrue : kFalse); }
    void clearRecords()
    {
        board->bus().clearLogs();
        trace().clear();
    }
    // The trace belongs to the machine's parallel kit, so a machine reset starts a new one.
    sim::PortTrace& trace() { return sim::Machine::instance().parallelKit().trace(); }
    std::string chipLog() { return board->log(board->chip()).text(); }

    // Every byte went to a claimed port: walk the kit's record.
    void expectEveryAccessOnAClaimedPort()
    {
        bool claimed = false;
        for (const PortAccess& a : trace().entries()) {
            // A claim recorded with value 0 did not take the port, so accesses after it count as
            // outside a claim.
            if (a.op == PortAccess::Op::Claim) claimed = a.value != 0;
            else if (a.op == PortAccess::Op::Release) claimed = false;
            else EXPECT_TRUE(claimed) << "access to 0x" << std::hex << a.address << " outside a claim";
        }
        // The walk must end released, and the kit must agree that port 1 is free.
        EXPECT_FALSE(claimed);
        EXPECT_FALSE(sim::Machine::instance().parallelKit().isClaimed(1));
    }

    host::ScopedHostServices host;
    sim::Board* board = nullptr;
    std::shared_ptr<KVNComPort06::_KVNComPort> root;
    std::shared_ptr<KVNComPort06::_SMBusProtocall> protocol;
};

TEST_P(BoardTest, ChipRegistersAreWrittenAndReadBack)
{
    // Covers all four pairings of arbitration checks and repeated START.
    for (bool checks : {false, true}) {
        for (bool repeatedStart : {false, true}) {
            SCOPED_TRACE(std::string(checks ? "checks on" : "checks off") + (repeatedStart ? ", repeated START" : ""));
            protocol->ArbitrationOn(checks);
            protocol->RepeatedStart(repeatedStart);
            clearRecords();
            protocol->PortWrite(0x5C, 0x67, 0x3C);
            EXPECT_EQ(board->chip().peek(0x67), 0x3C);
            EXPECT_EQ(protocol->PortRead(0x5C, 0x67), 0x3C);
            // With repeated START the read follows the command byte without a STOP; without it, a
            // STOP and a fresh START come between them.
            EXPECT_EQ(chipLog(), repeatedStart ? "S A5C+ W67+ W3C+ P S A5C+ W67+ S A5D+ R3C- P"
                                               : "S A5C+ W67+ W3C+ P S A5C+ W67+ P S A5D+ R3C- P");
            expectEveryAccessOnAClaimedPort();
            // Clearing the register lets the next pass's peek prove its own write rather than pass
            // on a leftover 0x3C.
            board->chip().poke(0x67, 0);
        }
    }
}

TEST_P(BoardTest, ReadOfTheChipPortsAccessesTheSequence)
{
    // One claim, the 149 line writes and the 8 data samples, one release.
    protocol->PortRead(0x5C, 0x3E);
    const auto entries = trace().entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().op, PortAccess::Op::Claim);
    EXPECT_EQ(entries.back().op, PortAccess::Op::Release);
    EXPECT_EQ(trace().count(PortAccess::Op::Out), 149u);
    EXPECT_EQ(trace().count(PortAccess::Op::In), 8u);
    for (const PortAccess& a : entries) {
        if (a.op == PortAccess::Op::Out || a.op == PortAccess::Op::In) {
            // 0x378 is the parallel port's data register and 0x379 its status register, so all
            // writes drive lines and all reads sample them.
            EXPECT_EQ(a.address, a.op == PortAccess::Op::Out ? 0x378 : 0x379);
        }
    }
}

TEST_P(BoardTest, WordTransfersReachTheChip)
{
    for (bool checks : {false, true}) {
        SCOPED_TRACE(checks ? "checks on" : "checks off");
        protocol->ArbitrationOn(checks);
        clearRecords();
        protocol->WriteWord(0x5C, 0x6A, 0x1234);
        EXPECT_EQ(board->chip().peek(0x6A), 0x34);  // the chip writes both bytes to the one register
        board->chip().poke(0x6A, 0x81);
        // Both bytes come from the one register, so the word repeats 0x81 as 0x8181.
        EXPECT_EQ(protocol->ReadWord(0x5C, 0x6A), 0x81 * 256 + 0x81);
        EXPECT_EQ(chipLog(), "S A5C+ W6A+ W12+ W34+ P S A5C+ W6A+ P S A5D+ R81+ R81- P");
        expectEveryAccessOnAClaimedPort();
    }
}

TEST_P(BoardTest, SwitchDevicesTakeAndGiveTheirByte)
{
    const uint8_t bytes[4] = {0x85, 0x40, 0xA5, 0x1F};
    for (bool checks : {false, true}) {
        SCOPED_TRACE(checks ? "checks on" : "checks off");
        protocol->ArbitrationOn(checks);
        clearRecords();
        // A short transfer carries the address and one byte with no command, as the 0x90 log
        // shows.
        for (int n = 0; n < 4; ++n) protocol->ShortWrite(sim::Board::kSwitchAddresses[n], bytes[n]);
        for (int n = 0; n < 4; ++n) {
            const uint8_t address = sim::Board::kSwitchAddresses[n];
            EXPECT_EQ(board->switchState(address), bytes[n]);
            EXPECT_EQ(protocol->ShortRead(address), bytes[n]);
        }
        EXPECT_EQ(board->log(board->switchDevice(0)).text(), "S A90+ W85+ P S A91+ R85- P");
        expectEveryAccessOnAClaimedPort();
    }
}

TEST_P(BoardTest, WrongTableReachesNoDevice)
{
    // With the table opposite to the wiring, no device records a frame, reads see 0xFF and the
    // chip keeps its power-on value.
    useMatchingTable(false);
    protocol->PortWrite(0x5C, 0x67, 0x3C);
    EXPECT_EQ(protocol->PortRead(0x5C, 0x67), 0xFF);
    EXPECT_EQ(protocol->ShortRead(0x90), 0xFF);
    EXPECT_EQ(board->chip().peek(0x67), sim::Qx3350::powerOnValue(0x67));
    EXPECT_TRUE(board->log(board->chip()).empty());
    EXPECT_TRUE(board->log(board->switchDevice(0)).empty());
}

TEST_P(BoardTest, AbsentDeviceReadsAllOnes)
{
    EXPECT_EQ(protocol->PortRead(0x50, 0x3E), 0xFF);
    // The chip read that follows returning 0x41 shows the unanswered write left the bus usable.
    protocol->PortWrite(0x50, 0x40, 0x01);  // goes on without an acknowledge
    EXPECT_EQ(protocol->PortRead(0x5C, 0x3E), 0x41);
}

TEST_P(BoardTest, HeaterLinesStayThroughTransfers)
{
    protocol->BitsToStayHigh(0x30);
    protocol->StopBit();
    // 0x30 keeps both heater lines on; later 0x10 keeps only heater 1, so 0x10 drives heater 1 and
    // 0x20 heater 2.
    EXPECT_TRUE(board->heaterOn(1));
    EXPECT_TRUE(board->heaterOn(2));
    EXPECT_EQ(protocol->PortRead(0x5C, 0x3E), 0x41);
    protocol->ShortWrite(0x94, 0x3F);
    EXPECT_EQ(board->switchState(0x94), 0x3F);
    EXPECT_TRUE(board->heaterOn(1));
    EXPECT_TRUE(board->heaterOn(2));

    protocol->BitsToStayHigh(0x10);
    EXPECT_TRUE(board->heaterOn(1));
    EXPECT_FALSE(board->heaterOn(2));
    expectEveryAccessOnAClaimedPort();
}

INSTANTIATE_TEST_SUITE_P(Wirings, BoardTest, ::testing::Values(Wiring::Plain, Wiring::Inverted),
                         [](const auto& info) { return info.param == Wiring::Plain ? "Plain" : "Inverted"; });

// Tries each chip address in turn: only the address the board was given answers 0x41, the others
// read 0xFF.
TEST(BoardChipAddress, EachChipAddressAnswersTheIdRegister)
{
    host::ScopedHostServices host;
    com::failLibrary("KVNMbComms", 48, "Error in loading library");
    sim::installSimulatedBackends();
    for (uint8_t chip : {0x58, 0x5A, 0x5C}) {
        SCOPED_TRACE(chip);
        sim::Machine::resetInstance();
        sim::installBoard(sim::Machine::instance(), {Wiring::Plain, chip});
        Engine::resetDefaultInstance();
        auto root = com::CreateObjectAs<KVNComPort06::_KVNComPort>("KVNComPort06.KVNComPort");
        auto protocol = root->PrinterPort()->SMBusProtocall();
        // The wiring is Plain, so kFalse is the matching table.
        protocol->DataInverted(kFalse);
        for (uint8_t address : {0x58, 0x5A, 0x5C})
            EXPECT_EQ(protocol->PortRead(address, 0x3E), address == chip ? 0x41 : 0xFF) << int(address);
    }
    // This cleanup mirrors BoardTest's TearDown, since this test does its setup by hand.
    Engine::resetDefaultInstance();
    com::clearBindFailures();
    sim::Machine::resetInstance();
}

}  // namespace
}  // namespace qx::comport
