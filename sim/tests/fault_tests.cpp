// Fault modes of the board's bus: what each does to a transfer and to the lines.
#include <gtest/gtest.h>

#include <functional>

#include "sim/tests/board_fixture.h"

using namespace qx::sim;
using namespace qx::sim::testing;

namespace {

// One row of the parameterised fault suite: a name that becomes the test's suffix, a callback that
// puts the fault on a fresh board, and the results expected when 0x20 is written to register 0x4E
// at address 0x5C and then read back.
struct FaultCase {
    const char* name;
    std::function<void(Board&)> arm;
    uint8_t readBack;  // what reading 0x4E gives after writing 0x20 to it
    // When false, the write never lands: the chip's 0x4E keeps 0x81 and the chip's log never shows
    // address 0x5C.
    bool reachesTheChip;
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, ChangeWhatATransferDoes)
{
    const FaultCase& c = GetParam();
    // Every fault is checked under both wirings, each with a new fixture, so a fault that
    // misbehaves on only one wiring still fails the case.
    for (Wiring wiring : {Wiring::Plain, Wiring::Inverted}) {
        BoardFixture f(wiring);
        c.arm(f.board);
        f.master.writeRegister(0x5C, 0x4E, 0x20);
        EXPECT_EQ(f.master.readRegister(0x5C, 0x4E), c.readBack);
        // 0x81 is what 0x4E holds when no write arrived; the power-on table in the physics tests
        // gives it the same value.
        EXPECT_EQ(f.board.chip().peek(0x4E), c.reachesTheChip ? 0x20 : 0x81);
        EXPECT_EQ(f.board.log(f.board.chip()).addressed(0x5C), c.reachesTheChip);
    }
}

// The readBack column follows which line is held. A stuck or stretched clock, or a missing chip,
// reads 0xFF. SDA held low reads 0x00. The 1000 passed to otherMasterHoldsSda and stretchClock has
// to outlast both the write and the read for these rows to hold.
INSTANTIATE_TEST_SUITE_P(
    Board, Faults,
    ::testing::Values(FaultCase{"None", [](Board&) {}, 0x20, true},
                      FaultCase{"SclStuckLow", [](Board& b) { b.bus().setSclStuckLow(true); }, 0xFF, false},
                      FaultCase{"SdaStuckLow", [](Board& b) { b.bus().setSdaStuckLow(true); }, 0x00, false},
                      FaultCase{"OtherMasterHoldsSda", [](Board& b) { b.bus().otherMasterHoldsSda(1000); }, 0x00,
                                false},
                      FaultCase{"ClockStretched", [](Board& b) { b.bus().stretchClock(1000); }, 0xFF, false},
                      FaultCase{"ChipRemoved", [](Board& b) { b.setPresent(b.chip(), false); }, 0xFF, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each stuck flag pulls down only its own line, and the other line still reads high. Once both
// flags are cleared, a full read of 0x3E returns 0x41, so a cleared fault leaves nothing behind.
TEST(Faults, StuckLinesReadLowUntilFreed)
{
    BoardFixture f;
    f.board.bus().setSclStuckLow(true);
    EXPECT_FALSE(f.master.sclHigh());
    EXPECT_TRUE(f.master.sdaHigh());
    f.board.bus().setSclStuckLow(false);
    f.board.bus().setSdaStuckLow(true);
    EXPECT_TRUE(f.master.sclHigh());
    EXPECT_FALSE(f.master.sdaHigh());
    f.board.bus().setSdaStuckLow(false);
    EXPECT_TRUE(f.master.sdaHigh());
    EXPECT_EQ(f.master.readRegister(0x5C, 0x3E), 0x41);
}

TEST(Faults, OtherMasterLetsGoAfterItsLineReads)
{
    BoardFixture f;
    f.board.bus().otherMasterHoldsSda(3);
    // Each sdaHigh call is one of the three line reads the other master holds through; the fourth
    // call sees SDA released.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(f.master.sdaHigh()) << i;
    EXPECT_TRUE(f.master.sdaHigh());
    EXPECT_EQ(f.board.log().text(), "S P");  // the other master's START and STOP on an idle bus
    EXPECT_EQ(f.master.readRegister(0x5C, 0x3E), 0x41);
}

TEST(Faults, StretchedClockPulsesAreLostThenTheClockComesBack)
{
    BoardFixture f;
    f.board.bus().stretchClock(2);
    // A SclLow then Idle pair is one clock pulse. The first two pulses are swallowed by
    // stretchClock(2), and only the third lets SCL read high.
    for (int i = 0; i < 2; ++i) {
        f.master.put(f.master.SclLow);
        f.master.put(f.master.Idle);
        EXPECT_FALSE(f.master.sclHigh()) << i;
    }
    f.master.put(f.master.SclLow);
    f.master.put(f.master.Idle);
    EXPECT_TRUE(f.master.sclHigh());

    // one lost pulse inside a transfer shifts every bit after it: the chip is not addressed
    f.board.bus().clearLogs();
    f.board.bus().stretchClock(1);
    f.master.writeRegister(0x5C, 0x4E, 0x20);
    EXPECT_TRUE(f.board.log(f.board.chip()).empty());
    EXPECT_EQ(f.board.chip().peek(0x4E), 0x81);
    // The stretch was used up by the write, so this read gets through and returns the untouched
    // 0x81.
    EXPECT_EQ(f.master.readRegister(0x5C, 0x4E), 0x81);
}

TEST(Faults, RemovedDeviceAnswersAgainWhenPutBack)
{
    BoardFixture f;
    SwitchDevice& u6 = f.board.switchDevice(1);
    f.board.setPresent(u6, false);
    EXPECT_FALSE(f.master.sendByte(0x92, 0xA0));
    EXPECT_EQ(f.master.receiveByte(0x92), 0xFF);
    // While U6 is absent, both its write and read addresses go unanswered; each appears between a
    // START and a STOP with a trailing minus, and the failed read returns 0xFF.
    EXPECT_EQ(f.board.log().text(), "S A92- P S A93- P");
    f.board.setPresent(u6, true);
    EXPECT_TRUE(f.master.sendByte(0x92, 0xA0));
    // Once present again, the device returns the byte just sent to it.
    EXPECT_EQ(f.master.receiveByte(0x92), 0xA0);
}

}  // namespace
