// The board on the parallel port: register latches, status composition, heaters, and the
// open-drain bus with its bit-level slaves.
#include <gtest/gtest.h>

#include "sim/tests/board_fixture.h"

using namespace qx::sim;
using namespace qx::sim::testing;

namespace {

struct StatusCase {
    const char* name;
    Wiring wiring;
    SdaSense sense;
    uint8_t otherBits;
    uint8_t data;
    uint8_t status;
};

class StatusComposition : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusComposition, FollowsTheLinesThroughTheWiring)
{
    const StatusCase& c = GetParam();
    Machine m;
    Board& board = installBoard(m, {c.wiring});
    board.setSdaSense(c.sense);
    board.setOtherStatusBits(c.otherBits);
    m.out8(kData, c.data);
    EXPECT_EQ(m.in8(kStatus), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Board, StatusComposition,
    ::testing::Values(
        // plain: a set data bit releases its line, a set status bit means high
        StatusCase{"PlainIdle", Wiring::Plain, SdaSense::Bits4And3, 0x00, 0x03, 0x38},
        StatusCase{"PlainSdaLow", Wiring::Plain, SdaSense::Bits4And3, 0x00, 0x01, 0x20},
        StatusCase{"PlainSclLow", Wiring::Plain, SdaSense::Bits4And3, 0x00, 0x02, 0x18},
        StatusCase{"PlainBothLow", Wiring::Plain, SdaSense::Bits4And3, 0x00, 0x00, 0x00},
        // inverted: a set data bit pulls its line low, a set status bit means low
        StatusCase{"InvertedIdle", Wiring::Inverted, SdaSense::Bits4And3, 0x00, 0x00, 0x00},
        StatusCase{"InvertedSdaLow", Wiring::Inverted, SdaSense::Bits4And3, 0x00, 0x02, 0x18},
        StatusCase{"InvertedSclLow", Wiring::Inverted, SdaSense::Bits4And3, 0x00, 0x01, 0x20},
        StatusCase{"InvertedBothLow", Wiring::Inverted, SdaSense::Bits4And3, 0x00, 0x03, 0x38},
        // the other bits show through; a bit that carries no SDA takes its value from them
        StatusCase{"OtherBitsAroundTheLines", Wiring::Plain, SdaSense::Bits4And3, 0xC7, 0x03, 0xFF},
        StatusCase{"SdaOnBit4Only", Wiring::Plain, SdaSense::Bit4Only, 0xC7, 0x01, 0xE7},
        StatusCase{"SdaOnBit3Only", Wiring::Plain, SdaSense::Bit3Only, 0xD7, 0x01, 0xF7},
        StatusCase{"SdaOnBit3OnlyInverted", Wiring::Inverted, SdaSense::Bit3Only, 0x10, 0x02, 0x18},
        // the data bits above the two lines do not reach the status register
        StatusCase{"HeaterBitsIgnored", Wiring::Plain, SdaSense::Bits4And3, 0x00, 0xF3, 0x38}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Board, DataAndControlRegistersLatchAllBitsAndHeatersFollowDataBits4And5)
{
    for (Wiring wiring : {Wiring::Plain, Wiring::Inverted}) {
        Machine m;
        Board& board = installBoard(m, {wiring});
        for (int v = 0; v < 256; ++v) {
            m.out8(kData, static_cast<uint8_t>(v));
            m.out8(0x37A, static_cast<uint8_t>(255 - v));
            ASSERT_EQ(m.in8(kData), v);
            ASSERT_EQ(m.in8(0x37A), 255 - v);
            ASSERT_EQ(board.heaterOn(1), (v & 0x10) != 0) << v;
            ASSERT_EQ(board.heaterOn(2), (v & 0x20) != 0) << v;
        }
        EXPECT_FALSE(board.heaterOn(3));
        m.out8(kStatus, 0x00);  // read-only: the lines still decide
        EXPECT_NE(m.in8(kStatus), 0x00);
    }
}

// Writes a register and reads it back, for each wiring and each order of two-line changes.
class RoundTrip : public ::testing::TestWithParam<std::tuple<Wiring, LineOrder>> {};

TEST_P(RoundTrip, WritesAndReadsBackAChipRegister)
{
    BoardFixture f(std::get<0>(GetParam()));
    f.board.setLineOrder(std::get<1>(GetParam()));
    EXPECT_TRUE(f.master.writeRegister(0x5C, 0x4E, 0x90));
    EXPECT_EQ(f.master.readRegister(0x5C, 0x4E), 0x90);
    EXPECT_EQ(f.board.chip().peek(0x4E), 0x90);
    EXPECT_EQ(f.board.log(f.board.chip()).text(), "S A5C+ W4E+ W90+ P S A5C+ W4E+ P S A5D+ R90- P");
    EXPECT_EQ(f.board.log().text(), "S A5C+ W4E+ W90+ P S A5C+ W4E+ P S A5D+ R90- P");
}

INSTANTIATE_TEST_SUITE_P(Board, RoundTrip,
                         ::testing::Combine(::testing::Values(Wiring::Plain, Wiring::Inverted),
                                            ::testing::Values(LineOrder::SdaWhileSclLow, LineOrder::SclFirst,
                                                              LineOrder::SdaFirst)));

TEST(Board, TheWrongLineTableReadsAllOnesAndNeverReachesTheChip)
{
    for (Wiring wiring : {Wiring::Plain, Wiring::Inverted}) {
        BoardFixture f(wiring);
        LineMaster<MachineIo> wrong(MachineIo{&f.machine}, kData, wiring == Wiring::Plain);
        wrong.put(wrong.Idle);
        wrong.writeRegister(0x5C, 0x4E, 0x90);
        EXPECT_EQ(wrong.readRegister(0x5C, 0x4E), 0xFF);
        EXPECT_TRUE(f.board.log(f.board.chip()).empty());
        EXPECT_EQ(f.board.chip().peek(0x4E), 0x81);
    }
}

TEST(Board, AnAddressNobodyAnswersLeavesSdaHigh)
{
    BoardFixture f;
    EXPECT_FALSE(f.master.writeRegister(0x50, 0x4E, 0x00));
    EXPECT_EQ(f.master.receiveByte(0x50), 0xFF);
    EXPECT_EQ(f.board.log().text(), "S A50- P S A51- P");
    EXPECT_EQ(f.board.chip().peek(0x4E), 0x81);
}

TEST(Board, SlaveAcknowledgesFromTheEighthFallingEdgeToTheNinth)
{
    BoardFixture f;
    auto& m = f.master;
    auto& bus = f.board.bus();
    m.start();
    m.writeBits(0x5C);  // ends with the 8th falling edge and the master holding SDA low
    m.put(m.SclLow);    // master lets go of SDA: the slave holds it
    EXPECT_FALSE(bus.sda());
    m.put(m.Idle);  // 9th rising edge
    EXPECT_FALSE(bus.sda());
    m.put(m.SclLow);  // 9th falling edge: the slave lets go
    EXPECT_TRUE(bus.sda());
    // the same bits to an address nobody has: SDA stays high in the acknowledge slot
    m.stop();
    m.start();
    m.writeBits(0x50);
    m.put(m.SclLow);
    EXPECT_TRUE(bus.sda());
}

TEST(Board, StrayClockBeforeARepeatedStartIsDiscarded)
{
    for (bool withPreStart : {false, true}) {
        BoardFixture f;
        auto& m = f.master;
        m.start();
        m.writeBits(0x5C);
        m.ack();
        m.writeBits(0x4F);
        m.ack();
        if (withPreStart) {
            m.preStart();
        } else {  // the repeated-start step of a byte read
            m.put(m.SclLow);
            m.put(m.Idle);
        }
        m.start();
        m.writeBits(0x5D);
        m.ack();
        EXPECT_EQ(m.readBits(), 0x7F);
        m.masterNack();
        m.stop();
        EXPECT_EQ(f.board.log(f.board.chip()).text(), "S A5C+ W4F+ S A5D+ R7F- P");
        EXPECT_EQ(f.board.chip().peek(0x4F), 0x7F);
    }
}

TEST(Board, RegisterPointerSurvivesStop)
{
    BoardFixture f;
    EXPECT_TRUE(f.master.sendByte(0x5C, 0x6D));
    EXPECT_EQ(f.master.receiveByte(0x5C), 0x44);
    EXPECT_EQ(f.master.receiveByte(0x5C), 0x44);
    EXPECT_EQ(f.board.chip().pointer(), 0x6D);
}

// One data-register write that moves both lines: what the bus makes of it in each order.
TEST(Board, OrderOfTwoLineChangesDecidesWhetherAConditionAppears)
{
    struct Case {
        LineOrder order;
        const char* seen;
    };
    for (const Case& c :
         {Case{LineOrder::SdaWhileSclLow, ""}, Case{LineOrder::SdaFirst, "S"}, Case{LineOrder::SclFirst, "P"}}) {
        BoardFixture f;
        f.board.setLineOrder(c.order);
        f.master.put(f.master.BothLow);  // from idle: both fall
        f.master.put(f.master.Idle);     // both rise
        EXPECT_EQ(f.board.log().text(), c.seen) << static_cast<int>(c.order);
    }
}

}  // namespace
