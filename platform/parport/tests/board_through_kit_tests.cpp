// The simulated board driven by hand through the kit's byte output and input only.
#include <gtest/gtest.h>

#include "platform/parport/tests/kit_io.h"
#include "sim/backends.h"
#include "sim/board.h"
#include "sim/line_master.h"
#include "sim/machine.h"
#include "sim/parallel_port.h"

using namespace qx::sim;
using qx::parport::testing::KitIo;

namespace {

// Port 1's base address on the simulated machine.
constexpr uint16_t kBase = 0x378;

// Every test runs twice, once with each board wiring.
class BoardThroughKit : public ::testing::TestWithParam<Wiring> {
protected:
    void SetUp() override
    {
        // The backends go in before the machine is built and the port claimed. Claiming port 1
        // here lets every OutByte and InByte in the tests reach the board.
        installSimulatedBackends();
        Machine::resetInstance();
        board = &installBoard(Machine::instance(), {GetParam()});
        ASSERT_EQ(ClaimParallelPort(1, -1), 1);
    }
    // Released so the next test starts with no claimed port.
    void TearDown() override { ReleaseParallelPort(1); }
    // The master starts at Idle, and the bus logs are cleared after that. The logs then hold only
    // what the test itself sends. keep is handed to the master; the heater test uses it for data
    // bits 4 and 5.
    LineMaster<KitIo> master(bool invertedTable, uint8_t keep = 0)
    {
        LineMaster<KitIo> m(KitIo{}, kBase, invertedTable, keep);
        m.put(m.Idle);
        board->bus().clearLogs();
        return m;
    }
    // The master's table must match the wiring for transfers to work; the next test deliberately
    // mismatches them.
    bool inverted() const { return GetParam() == Wiring::Inverted; }
    Board* board = nullptr;
};

TEST_P(BoardThroughKit, WritesAChipRegisterAndReadsItBack)
{
    auto m = master(inverted());
    // The trace is cleared here so the check below sees only this transfer's accesses.
    Machine::instance().parallelKit().trace().clear();
    EXPECT_TRUE(m.writeRegister(0x5C, 0x67, 0x3C));
    EXPECT_EQ(m.readRegister(0x5C, 0x67), 0x3C);
    EXPECT_EQ(board->chip().peek(0x67), 0x3C);
    EXPECT_EQ(board->log(board->chip()).text(), "S A5C+ W67+ W3C+ P S A5C+ W67+ P S A5D+ R3C- P");

    // only byte output to the data register and input from the status register went through the kit
    for (const PortAccess& a : Machine::instance().parallelKit().trace().entries()) {
        // The master uses only byte output to the data register (base) and byte input from the
        // status register (base + 1).
        ASSERT_TRUE(a.op == PortAccess::Op::Out || a.op == PortAccess::Op::In);
        EXPECT_EQ(a.address, a.op == PortAccess::Op::Out ? kBase : kBase + 1);
    }
}

TEST_P(BoardThroughKit, WrongPolarityReadsAllOnesAndTheChipLogsNoAddress)
{
    // With the opposite table, the read gives 0xFF and the chip is never addressed. Its register
    // keeps the 0x5A it had, not the 0x3C sent.
    auto m = master(!inverted());
    m.writeRegister(0x5C, 0x67, 0x3C);
    EXPECT_EQ(m.readRegister(0x5C, 0x67), 0xFF);
    EXPECT_FALSE(board->log(board->chip()).addressed(0x5C));
    EXPECT_TRUE(board->log(board->chip()).empty());
    EXPECT_EQ(board->chip().peek(0x67), 0x5A);
}

TEST_P(BoardThroughKit, SwitchDevicesLatchAndReturnTheirByte)
{
    auto m = master(inverted());
    const uint8_t bytes[4] = {0x85, 0x40, 0xA5, 0x1F};
    // Each of the four switch devices latches its own byte. Reading them back in a second pass
    // shows that one latch does not disturb another.
    for (int n = 0; n < 4; ++n) EXPECT_TRUE(m.sendByte(Board::kSwitchAddresses[n], bytes[n]));
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(m.receiveByte(Board::kSwitchAddresses[n]), bytes[n]);
        EXPECT_EQ(board->switchState(Board::kSwitchAddresses[n]), bytes[n]);
    }
    EXPECT_EQ(board->log(board->switchDevice(0)).text(), "S A90+ W85+ P S A91+ R85- P");
}

TEST_P(BoardThroughKit, HeatersFollowDataBits4And5)
{
    struct Case {
        uint8_t keep;
        bool heater1, heater2;
    };
    // 0xF0 sets both heaters just as 0x30 does, so among the high bits only bits 4 and 5 switch
    // heaters.
    for (const Case& c : {Case{0x00, false, false}, Case{0x10, true, false}, Case{0x20, false, true},
                          Case{0x30, true, true}, Case{0xF0, true, true}}) {
        auto m = master(inverted(), c.keep);
        EXPECT_EQ(board->heaterOn(1), c.heater1) << int(c.keep);
        EXPECT_EQ(board->heaterOn(2), c.heater2) << int(c.keep);
        // the heater lines stay as they are through a transfer, and do not disturb it
        EXPECT_TRUE(m.sendByte(0x94, 0x3F));
        EXPECT_EQ(m.receiveByte(0x94), 0x3F);
        EXPECT_EQ(board->heaterOn(1), c.heater1);
        EXPECT_EQ(board->heaterOn(2), c.heater2);
    }
}

// Gives each instance a readable "Plain" or "Inverted" suffix instead of an index.
INSTANTIATE_TEST_SUITE_P(Kit, BoardThroughKit, ::testing::Values(Wiring::Plain, Wiring::Inverted),
                         [](const auto& info) { return info.param == Wiring::Plain ? "Plain" : "Inverted"; });

}  // namespace
