// The board's other devices on the bus: switch devices, EEPROM, block device; and the PEC.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "sim/tests/board_fixture.h"

using namespace qx::sim;
using namespace qx::sim::testing;

namespace {

// The SMBus PEC is a CRC-8 with polynomial 0x07 and a zero start, so a single 0x01 gives the
// polynomial itself and 0x00 gives 0x00. For 0x80 the eight shifts run 0x07, 0x0E, 0x1C, 0x38,
// 0x70, 0xE0, 0xC7, 0x89.
TEST(Pec, MatchesTheSmbusPacketErrorCode)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t pec;
    };
    const std::string_view check = "123456789";
    for (const Case& c : {Case{{0x01}, 0x07}, Case{{0x00}, 0x00}, Case{{0xFF}, 0xF3}, Case{{0x80}, 0x89},
                          Case{{check.begin(), check.end()}, 0xF4}, Case{{0xA0, 0xA0, 0x02, 0x11, 0x22}, 0x76}})
        EXPECT_EQ(pec(c.bytes), c.pec) << c.bytes.size();
}

TEST(SwitchDevices, EachLatchesItsOwnByte)
{
    BoardFixture f;
    for (int n = 0; n < 4; ++n) EXPECT_EQ(f.board.switchDevice(n).state(), 0x00);  // all open at power-on
    // sendByte writes a single byte with no register; each device latches what is sent to its own
    // address, and the others stay 0x00.
    EXPECT_TRUE(f.master.sendByte(0x92, 0xA0));
    EXPECT_TRUE(f.master.sendByte(0x96, 0x1F));
    EXPECT_EQ(f.board.switchState(0x90), 0x00);
    EXPECT_EQ(f.board.switchState(0x92), 0xA0);
    EXPECT_EQ(f.board.switchState(0x94), 0x00);
    EXPECT_EQ(f.board.switchState(0x96), 0x1F);
    EXPECT_EQ(f.master.receiveByte(0x92), 0xA0);
    f.board.switchDevice(2).setState(0xC0);  // a change on the board is what the next read returns
    EXPECT_EQ(f.master.receiveByte(0x94), 0xC0);
}

class Eeprom : public ::testing::Test {
protected:
    // The EEPROM frames: 16-bit address after the device address.
    void writeByte(uint16_t at, uint8_t data)
    {
        m.start();
        m.writeBits(0xA0);
        m.ack();
        // The high address byte goes first, then the low byte, then the data byte to store there.
        m.writeBits(static_cast<uint8_t>(at >> 8));
        m.ack();
        m.writeBits(static_cast<uint8_t>(at));
        m.ack();
        m.writeBits(data);
        m.ack();
        m.stop();
    }
    // Writes the two address bytes and no data, which sets the current address without storing
    // anything; the low byte's acknowledge slot is clocked by masterNack instead of being read.
    void setAddress(uint16_t at)
    {
        m.start();
        m.writeBits(0xA0);
        m.ack();
        m.writeBits(static_cast<uint8_t>(at >> 8));
        m.ack();
        m.writeBits(static_cast<uint8_t>(at));
        m.masterNack();
        m.stop();
    }
    // A read frame with no address bytes starts at the memory's current address; readBytes returns
    // count bytes.
    std::vector<uint8_t> readOn(int count)
    {
        m.start();
        m.writeBits(0xA1);
        m.ack();
        std::vector<uint8_t> out = m.readBytes(count);
        m.stop();
        return out;
    }
    BoardFixture f;
    LineMaster<MachineIo>& m = f.master;
};

TEST_F(Eeprom, StoresAndReturnsBytesAtSixteenBitAddresses)
{
    writeByte(0x0123, 0x5A);
    writeByte(0xFE00, 0xA5);
    EXPECT_EQ(f.board.eeprom().at(0x0123), 0x5A);
    EXPECT_EQ(f.board.eeprom().at(0xFE00), 0xA5);
    EXPECT_EQ(f.board.eeprom().at(0x0023), 0xFF);  // the high byte counts: erased elsewhere
    f.board.bus().clearLogs();
    setAddress(0x0123);
    EXPECT_EQ(readOn(1), std::vector<uint8_t>{0x5A});
    // The log shows the address-only write, then the read, with the master refusing its last byte.
    EXPECT_EQ(f.board.log(f.board.eeprom()).text(), "S AA0+ W01+ W23+ P S AA1+ R5A- P");
}

TEST_F(Eeprom, AddressMovesOnWithEveryByteAndIsKeptBetweenTransfers)
{
    m.start();  // three bytes in one write, across a 256-byte boundary
    m.writeBits(0xA0);
    m.ack();
    m.writeBits(0x01);
    m.ack();
    m.writeBits(0xFF);
    m.ack();
    for (uint8_t b : {0x11, 0x22, 0x33}) {
        m.writeBits(b);
        m.ack();
    }
    m.stop();
    // 0x11, 0x22 and 0x33 land at 0x01FF, 0x0200 and 0x0201, which leaves the address at 0x0202.
    EXPECT_EQ(f.board.eeprom().current(), 0x0202);
    setAddress(0x01FF);
    EXPECT_EQ(readOn(2), (std::vector<uint8_t>{0x11, 0x22}));
    // 0x0202 was never written, so it reads as erased, 0xFF.
    EXPECT_EQ(readOn(2), (std::vector<uint8_t>{0x33, 0xFF}));  // goes on where the last read ended
}

class BlockTransfers : public ::testing::Test {
protected:
    // Block write as the library sends it: a prepared repeated START, then the frame.
    bool blockWrite(std::vector<uint8_t> data, int pecAdjust)
    {
        // The PEC covers the device address 0xB0, the command 0xA0, the count and the data, in
        // that order.
        std::vector<uint8_t> covered = {0xB0, 0xA0, static_cast<uint8_t>(data.size())};
        covered.insert(covered.end(), data.begin(), data.end());
        m.preStart();
        m.start();
        bool acked = true;
        for (uint8_t b : covered) {
            m.writeBits(b);
            // ack() is called before the &&, so every acknowledge slot is clocked even after one
            // has failed; the other order would skip the remaining slots.
            acked = m.ack() && acked;
        }
        // pecAdjust spoils the PEC on purpose: for 0x33, 0x44, 0x55 the right PEC is 0x7F, so
        // adjust 1 sends 0x80, which the log shows refused.
        m.writeBits(static_cast<uint8_t>(pec(covered) + pecAdjust));
        const bool pecAcked = m.ack();
        m.stop();
        return acked && pecAcked;
    }
    // Block read: count, then data bytes each acknowledged, then the PEC byte.
    std::vector<uint8_t> blockRead(int dataBytes, bool withPec)
    {
        m.start();
        m.writeBits(0xB0);
        m.ack();
        m.writeBits(0xA1);
        m.ack();
        m.preStart();
        m.start();
        m.writeBits(0xB1);
        m.ack();
        // One count byte, then the data, then the PEC if asked for: 32 data bytes with PEC read as
        // 34.
        std::vector<uint8_t> got = m.readBytes(1 + dataBytes + (withPec ? 1 : 0));
        m.stop();
        return got;
    }
    BoardFixture f;
    LineMaster<MachineIo>& m = f.master;
    BlockDevice& device = f.board.blockDevice();
};

TEST_F(BlockTransfers, BlockWriteAcknowledgesARightPecAndRefusesAWrongOne)
{
    EXPECT_TRUE(blockWrite({0x11, 0x22}, 0));
    EXPECT_EQ(device.written(), (std::vector<uint8_t>{0x11, 0x22}));
    EXPECT_EQ(device.writePecGood(), true);
    EXPECT_EQ(f.board.log(device).text(), "S AB0+ WA0+ W02+ W11+ W22+ W44+ P");

    f.board.bus().clearLogs();
    EXPECT_FALSE(blockWrite({0x33, 0x44, 0x55}, 1));
    // A wrong PEC still stores the data; it shows only in writePecGood and in the refused last
    // byte.
    EXPECT_EQ(device.written(), (std::vector<uint8_t>{0x33, 0x44, 0x55}));
    EXPECT_EQ(device.writePecGood(), false);
    EXPECT_EQ(f.board.log(device).text(), "S AB0+ WA0+ W03+ W33+ W44+ W55+ W80- P");
}

TEST_F(BlockTransfers, BlockWriteRefusesACountAbove32)
{
    m.start();
    m.writeBits(0xB0);
    EXPECT_TRUE(m.ack());
    m.writeBits(0xA0);
    EXPECT_TRUE(m.ack());
    // 33 is above the 32-byte limit, so only the count byte goes unacknowledged; the address and
    // command were acknowledged.
    m.writeBits(33);
    EXPECT_FALSE(m.ack());
    m.stop();
}

TEST_F(BlockTransfers, BlockReadSendsCountDataAndPecOverTheChosenBytes)
{
    std::vector<uint8_t> data(32);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xE0 - 3 * i);
    device.setReadBlock(32, data);

    struct Case {
        BlockDevice::ReadPec mode;
        std::vector<uint8_t> covered;
    };
    // Short covers the read address, the count and the data; Full also covers the write address
    // and the command sent before the repeated start.
    std::vector<uint8_t> shortCover = {0xB1, 32};
    shortCover.insert(shortCover.end(), data.begin(), data.end());
    std::vector<uint8_t> fullCover = {0xB0, 0xA1, 0xB1, 32};
    fullCover.insert(fullCover.end(), data.begin(), data.end());

    for (const Case& c : {Case{BlockDevice::ReadPec::Short, shortCover}, Case{BlockDevice::ReadPec::Full, fullCover}}) {
        device.setReadPec(c.mode);
        const std::vector<uint8_t> got = blockRead(32, true);
        ASSERT_EQ(got.size(), 34u);
        EXPECT_EQ(got[0], 32);
        EXPECT_EQ(std::vector<uint8_t>(got.begin() + 1, got.begin() + 33), data);
        EXPECT_EQ(got[33], pec(c.covered));
    }
    // without PEC the master stops after the last data byte
    EXPECT_EQ(blockRead(32, false).size(), 33u);
}

TEST_F(BlockTransfers, BlockReadSendsTheCountItIsGiven)
{
    device.setReadBlock(16, std::vector<uint8_t>(16, 0x42));
    const std::vector<uint8_t> got = blockRead(0, false);  // the master gives up after the count
    EXPECT_EQ(got, std::vector<uint8_t>{16});
    // R10- means the count 16 is sent, and the master's refusal ends the read there.
    EXPECT_EQ(f.board.log(device).text(), "S AB0+ WA1+ S AB1+ R10- P");
}

}  // namespace
