// Block transfers on the simulated board's block device (0xB0): the 32-byte block read and the
// block write, with and without the packet error code, and the checks a block write makes
// before it touches the bus.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/errors.h"
#include "sim/smbus.h"
#include "sim_board_fixture.h"
#include "tests/support/error_of.h"

namespace qx::comport {
namespace {

using qx::testing::errorOf;
using sim::BlockDevice;
using sim::Wiring;
using testing::BusEventRecord;
using testing::SimBoardFixture;
using testing::wiringName;

constexpr Wiring kWirings[] = {Wiring::Plain, Wiring::Inverted};
constexpr uint8_t kBlockDevice = 0xB0;

std::string hex2(int v)
{
    char b[4];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}

std::vector<uint8_t> sampleBlock(int seed)
{
    std::vector<uint8_t> data(32);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(seed + 7 * i);
    return data;
}

// The block device's record of a block read: the command, the repeated START, the count and the
// bytes with the master's acknowledges.
std::string blockReadFrames(uint8_t count, const std::vector<uint8_t>& bytes, size_t unacknowledgedFrom)
{
    std::string s = "S AB0+ WA1+ S AB1+ R" + hex2(count) + (unacknowledgedFrom == 0 ? "-" : "+");
    for (size_t i = 0; i < bytes.size(); ++i) s += " R" + hex2(bytes[i]) + (i + 1 >= unacknowledgedFrom ? "-" : "+");
    return s + " P";
}

TEST(Pec, CrcEightOverTheBytes)
{
    const struct {
        std::vector<uint8_t> bytes;
        uint8_t crc;
    } cases[] = {
        {{0x01}, 0x07}, {{0x00}, 0x00}, {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0xF4},
        {{0xFF}, 0xF3}, {{0x80}, 0x89},
    };
    for (const auto& c : cases) {
        uint8_t crc = 0;
        for (uint8_t b : c.bytes) crc = pecStep(crc, b);
        EXPECT_EQ(crc, c.crc);
    }
}

TEST(BlockWrite, SendsCountDataAndPecAndReadsTheDevicesVerdict)
{
    const struct {
        const char* name;
        uint8_t deviceAddress;
        bool usePec;
        const char* frames;  // the block device's record; "" when it was not addressed
        bool pecOk;
    } cases[] = {
        {"with PEC", 0xB0, true, "S AB0+ WA0+ W02+ W11+ W22+ W44+ P", true},
        // The PEC covers the address byte as sent, read/write bit clear.
        {"with PEC, address given with bit 0 set", 0xB1, true, "S AB0+ WA0+ W02+ W11+ W22+ W44+ P", true},
        {"without PEC", 0xB0, false, "S AB0+ WA0+ W02+ W11+ W22+ P", false},
        {"with PEC, nobody there", 0xB2, true, "", false},
    };
    for (Wiring wiring : kWirings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(wiringName(wiring)) + ", " + c.name);
            SimBoardFixture f(wiring);
            f.protocol->DeviceAddress(c.deviceAddress);
            f.protocol->UsePEC(c.usePec);
            f.protocol->PECOK(false);
            f.protocol->BlockWrite(2, std::vector<int16_t>{0, 0, 0, 0x11, 0x22});

            EXPECT_EQ(f.board->log(f.board->blockDevice()).text(), c.frames);
            EXPECT_EQ(f.protocol->PECOK(), c.pecOk);
            EXPECT_TRUE(f.events.empty());
            EXPECT_FALSE(f.kitHoldsThePort());
            EXPECT_TRUE(f.busIdle());
            if (c.usePec) {
                // The running CRC over address, command, count and the two bytes.
                const uint8_t covered[] = {static_cast<uint8_t>(c.deviceAddress & 0xFE), 0xA0, 0x02, 0x11, 0x22};
                std::vector<int16_t> expected(38, 0);
                for (size_t i = 0; i < 5; ++i) expected[i] = sim::pec(std::span(covered, i + 1));
                EXPECT_EQ(f.protocol->GetPECData().int16Array(), expected);
                EXPECT_EQ(f.protocol->FinalPEC(), expected[4]);
            }
        }
    }
}

TEST(BlockWrite, SlowAcknowledgeKeepsEachDataByteClockHighForATenthOfASecond)
{
    SimBoardFixture f(Wiring::Plain);
    f.protocol->DeviceAddress(kBlockDevice);
    f.protocol->BlockWriteWaitAck(true);
    f.protocol->BlockWrite(3, std::vector<int16_t>{0, 0, 0, 0x01, 0x02, 0x03});
    EXPECT_EQ(f.board->blockDevice().written(), (std::vector<uint8_t>{0x01, 0x02, 0x03}));
    // 0.1 s in turns of 1.0001 ms: 100 turns for each data byte, none for address, command, count.
    EXPECT_EQ(f.loop.waits(), (std::vector<int>{100, 100, 100}));
}

TEST(BlockWrite, BadArgumentsFailBeforeTheBus)
{
    const struct {
        const char* name;
        uint8_t count;
        Variant data;
        ErrorCode error;
    } cases[] = {
        {"count above 32", 33, std::vector<int16_t>(40, 1), ErrorCode::InvalidArgument},
        {"array shorter than the count", 4, std::vector<int16_t>{0, 0, 0, 1, 2, 3}, ErrorCode::SubscriptOutOfRange},
        {"element above 255", 2, std::vector<int16_t>{0, 0, 0, 1, 256}, ErrorCode::Overflow},
        {"negative element", 2, std::vector<int16_t>{0, 0, 0, -1, 2}, ErrorCode::Overflow},
        {"no array", 2, Variant{}, ErrorCode::TypeMismatch},
    };
    SimBoardFixture f(Wiring::Plain);
    f.protocol->DeviceAddress(kBlockDevice);
    f.protocol->UsePEC(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.clearRecords();
        EXPECT_TRUE(errorOf([&] { f.protocol->BlockWrite(c.count, c.data); }).is(c.error));
        EXPECT_EQ(f.trace().size(), 0u);
        EXPECT_TRUE(f.board->log().empty());
        EXPECT_FALSE(f.engine->busy());
    }
}

TEST(BlockRead, ReadsThirtyTwoBytesWithAndWithoutPec)
{
    const struct {
        const char* name;
        bool usePec;
        BlockDevice::ReadPec devicePec;
        bool pecOk;  // without PEC: left as the host set it
    } cases[] = {
        {"without PEC", false, BlockDevice::ReadPec::Short, true},
        {"with PEC over the read", true, BlockDevice::ReadPec::Short, true},
        // The device's PEC over the whole transfer is not the one the library computes.
        {"with PEC over the whole transfer", true, BlockDevice::ReadPec::Full, false},
    };
    for (Wiring wiring : kWirings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(wiringName(wiring)) + ", " + c.name);
            SimBoardFixture f(wiring);
            const std::vector<uint8_t> data = sampleBlock(0x21);
            f.board->blockDevice().setReadBlock(32, data);
            f.board->blockDevice().setReadPec(c.devicePec);
            f.protocol->DeviceAddress(kBlockDevice);
            f.protocol->UsePEC(c.usePec);
            f.protocol->PECOK(c.usePec ? !c.pecOk : c.pecOk);

            EXPECT_TRUE(f.protocol->BlockRead(0x12, 0x34).isEmpty());

            std::vector<int16_t> expected(38, 0);
            expected[0] = 0xB1;
            if (c.usePec) expected[1] = 32;
            for (size_t i = 0; i < 32; ++i) expected[2 + i] = data[i];
            EXPECT_EQ(f.protocol->GetBlockReadData().int16Array(), expected);
            EXPECT_EQ(f.protocol->PECOK(), c.pecOk);
            std::vector<uint8_t> bytes = data;
            if (c.usePec) bytes.push_back(f.board->blockDevice().readPecByte());
            EXPECT_EQ(f.board->log(f.board->blockDevice()).text(), blockReadFrames(32, bytes, bytes.size()));
            EXPECT_TRUE(f.events.empty());
            EXPECT_FALSE(f.kitHoldsThePort());
            EXPECT_TRUE(f.busIdle());
        }
    }
}

// A count other than 32: the count is not acknowledged, STOP follows, the port is let go, the
// data elements keep the last block, and event 1 tells the host.
TEST(BlockRead, CountOtherThanThirtyTwoEndsCleanlyWithEventOne)
{
    for (Wiring wiring : kWirings) {
        SCOPED_TRACE(wiringName(wiring));
        SimBoardFixture f(wiring);
        f.protocol->DeviceAddress(kBlockDevice);
        const std::vector<uint8_t> first = sampleBlock(0x40);
        f.board->blockDevice().setReadBlock(32, first);
        f.protocol->BlockRead(0, 0);
        const std::vector<int16_t> before = f.protocol->GetBlockReadData().int16Array();

        f.board->blockDevice().setReadBlock(16, sampleBlock(0x90));
        f.clearRecords();
        f.protocol->BlockRead(0, 0);

        EXPECT_EQ(f.events, (std::vector<BusEventRecord>{{1, "The byte count read did not equal 32"}}));
        EXPECT_EQ(f.protocol->GetBlockReadData().int16Array(), before);
        EXPECT_EQ(f.board->log(f.board->blockDevice()).text(), blockReadFrames(16, {}, 0));
        EXPECT_TRUE(f.busIdle());
        EXPECT_FALSE(f.kitHoldsThePort());
        EXPECT_FALSE(f.engine->port.claimed);

        // The bus is fit for the next transfer.
        f.board->blockDevice().setReadBlock(32, first);
        f.clearRecords();
        f.protocol->BlockRead(0, 0);
        EXPECT_TRUE(f.events.empty());
    }
}

}  // namespace
}  // namespace qx::comport
