// The board bus's options (QX3350_SIM): the serial memory's address and write cycle, the block
// device's count and PEC, line faults and late acknowledges, each as a master on the lines sees
// it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/host/host.h"
#include "sim/board.h"
#include "sim/line_master.h"
#include "sim/machine.h"
#include "tests/support/fake_host.h"

using namespace qx::sim;

namespace {

// Byte output and input on whichever machine is the process's now.
struct CurrentMachineIo {
    void out(uint16_t address, uint8_t value) { Machine::instance().out8(address, value); }
    uint8_t in(uint16_t address) { return Machine::instance().in8(address); }
};

class BoardBusSetup : public ::testing::Test {
public:
    void TearDown() override { Machine::resetInstance(); }

    // The machine built from the options; the warning text, if any.
    std::string build(const std::string& options)
    {
        ::testing::internal::CaptureStderr();
        Machine::resetToDefault(options);
        const std::string err = ::testing::internal::GetCapturedStderr();
        master.put(master.Idle);
        board().bus().clearLogs();
        return err;
    }
    Board& board() { return *Machine::instance().board(); }
    // The acknowledge of an address byte: true when a device pulled SDA low.
    bool addressAcknowledged(uint8_t address)
    {
        master.start();
        master.writeBits(address);
        const bool acked = master.ack();
        master.stop();
        return acked;
    }

    qx::host::ScopedHostServices host;
    LineMaster<CurrentMachineIo> master{CurrentMachineIo{}, 0x378, false};
};

TEST_F(BoardBusSetup, OptionsSetTheDevicesAndFaults)
{
    const struct {
        const char* options;
        std::function<bool(BoardBusSetup&)> holds;
    } cases[] = {
        {"", [](BoardBusSetup& t) { return t.addressAcknowledged(0xA0) && !t.addressAcknowledged(0xA4); }},
        {"eeprom=0xA4", [](BoardBusSetup& t) { return t.addressAcknowledged(0xA4) && !t.addressAcknowledged(0xA0); }},
        {"eeprom=0100", [](BoardBusSetup& t) { return t.addressAcknowledged(100) && !t.addressAcknowledged(0x40); }},
        {"chip=0x58,eeprom=0x5C",
         [](BoardBusSetup& t) { return t.addressAcknowledged(0x5C) && !t.addressAcknowledged(0xA0); }},
        {"eeprom=none", [](BoardBusSetup& t) { return !t.addressAcknowledged(0xA0); }},
        {"writecycle=5", [](BoardBusSetup& t) { return t.board().eeprom().writeCycle() == 0.005; }},
        {"blockcount=16", [](BoardBusSetup& t) { return t.board().blockDevice().readCount() == 16; }},
        {"blockpec=full",
         [](BoardBusSetup& t) { return t.board().blockDevice().readPec() == BlockDevice::ReadPec::Full; }},
        {"fault=sclstuck", [](BoardBusSetup& t) { return !t.master.sclHigh() && !t.addressAcknowledged(0xA0); }},
        {"fault=sdastuck", [](BoardBusSetup& t) { return !t.master.sdaHigh(); }},
        {"lateack=3", [](BoardBusSetup& t) { return t.board().bus().lateAcknowledge() == 3; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(build(c.options), "");
        EXPECT_TRUE(c.holds(*this));
    }
}

// A value not understood, or a memory address where something else on the board answers (the
// general call, the chip, a switch device, the block device), is reported and leaves the default.
TEST_F(BoardBusSetup, ValuesNotUnderstoodAreReportedAndLeaveTheDefault)
{
    const struct {
        const char* options;
        const char* warning;
    } cases[] = {
        {"eeprom=0xA1", "eeprom \"0xa1\" not understood"},       {"writecycle=-1", "writecycle \"-1\" not understood"},
        {"blockcount=300", "blockcount \"300\" not understood"}, {"blockpec=half", "blockpec \"half\" not understood"},
        {"fault=smoke", "fault \"smoke\" not understood"},       {"lateack=soon", "lateack \"soon\" not understood"},
        {"eeprom=0", "\"0\" is the general call address"},       {"eeprom=0x5C", "\"0x5c\" is the chip's address"},
        {"chip=0x58,eeprom=0x58", "\"0x58\" is the chip's"},     {"eeprom=0x94", "\"0x94\" is a switch device's"},
        {"eeprom=0xB0", "\"0xb0\" is the block device's"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string err = build(c.options);
        EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        EXPECT_TRUE(addressAcknowledged(0xA0));
        EXPECT_TRUE(master.sclHigh());
        EXPECT_EQ(board().blockDevice().readCount(), 32);
        EXPECT_EQ(board().blockDevice().readPec(), BlockDevice::ReadPec::Short);
        EXPECT_EQ(board().bus().lateAcknowledge(), 0);
    }
}

// The memory acknowledges nothing during the write cycle that follows a stored byte.
TEST_F(BoardBusSetup, MemoryIsAbsentDuringItsWriteCycle)
{
    build("writecycle=5");
    EXPECT_TRUE(master.writeRegister(0xA0, 0x00, 0x10));  // the address bytes only: no cycle
    EXPECT_TRUE(addressAcknowledged(0xA0));
    master.start();
    master.writeBits(0xA0);
    master.ack();
    for (uint8_t b : {0x00, 0x10, 0x42}) {
        master.writeBits(b);
        master.ack();
    }
    master.stop();
    EXPECT_FALSE(addressAcknowledged(0xA0));
    host.clock.advance(0.004);
    EXPECT_FALSE(addressAcknowledged(0xA0));
    host.clock.advance(0.001);
    EXPECT_TRUE(addressAcknowledged(0xA0));
    EXPECT_EQ(board().eeprom().at(0x0010), 0x42);
}

// A late acknowledge reaches SDA after the given line reads, and only within its clock.
TEST_F(BoardBusSetup, LateAcknowledgeComesAfterItsLineReads)
{
    build("lateack=3");
    master.start();
    master.writeBits(0x90);
    master.put(master.SclLow);  // SDA released, SCL low: the device's turn
    int reads = 0;
    while (master.sdaHigh() && reads < 10) ++reads;
    EXPECT_EQ(reads, 3);
    master.put(master.Idle);
    master.put(master.SclLow);  // the acknowledge clock ends: the device lets go
    EXPECT_TRUE(master.sdaHigh());
    master.put(master.BothLow);
    master.stop();
    EXPECT_EQ(board().log(board().switchDevice(0)).text(), "S A90+ P");
}

}  // namespace
