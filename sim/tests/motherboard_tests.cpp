// The motherboard's own chip on the south bridge's SMBus: its own address, ambient and noise from
// the options text, its diodes and fans wired straight to it, and nothing shared with the
// evaluation board on the parallel port.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host.h"
#include "sim/board.h"
#include "sim/machine.h"
#include "sim/motherboard.h"
#include "sim/south_bridge.h"
#include "tests/support/fake_host.h"

using namespace qx::sim;

namespace {

class MotherboardTest : public ::testing::Test {
protected:
    void TearDown() override { Machine::resetInstance(); }
    Machine& m() { return Machine::instance(); }

    // A default machine from these options with the south bridge's host interface on; returns
    // what the set-up wrote on standard error.
    std::string use(const std::string& options)
    {
        ::testing::internal::CaptureStderr();
        Machine::resetToDefault(options);
        m().southBridge()->host()->setEnabled(true);
        m().southBridge()->host()->latency = 0.001;
        return ::testing::internal::GetCapturedStderr();
    }
    // A byte-data transfer through the PIIX4's host controller (base 0x5000); -1 without an
    // acknowledge.
    int transfer(uint8_t address, uint8_t reg, int writeValue = -1)
    {
        m().out8(0x5000, 0x1E);
        m().out8(0x5003, reg);
        if (writeValue >= 0) m().out8(0x5005, static_cast<uint8_t>(writeValue));
        m().out8(0x5004, static_cast<uint8_t>(writeValue >= 0 ? address : address | 1));
        m().out8(0x5002, 0x48);
        host.clock.advance(0.001);
        if (m().in8(0x5000) != IntelSmbusHost::kDone) return -1;
        return m().in8(0x5005);
    }
    int read(uint8_t reg, uint8_t address = 0x5C) { return transfer(address, reg); }
    void write(uint8_t reg, uint8_t value) { transfer(0x5C, reg, value); }
    // A zone's whole degrees (Local 0x26, Remote1 0x25, Remote2 0x27), two's complement.
    int degrees(uint8_t reg)
    {
        const int v = read(reg);
        return v < 128 ? v : v - 256;
    }
    int tach(int fan)
    {
        return read(static_cast<uint8_t>(0x28 + 2 * fan)) | read(static_cast<uint8_t>(0x29 + 2 * fan)) << 8;
    }

    qx::host::ScopedHostServices host;
};

TEST_F(MotherboardTest, OptionsGiveTheMotherboardChipItsOwnAddressAndAmbient)
{
    const struct {
        const char* options;
        uint8_t address;
        double ambient;
        const char* warning;  // "" for none
    } cases[] = {
        {"", 0x5C, 30.0, ""},
        {"mbchip=0x58,mbambient=41.5,mbseed=7", 0x58, 41.5, ""},
        {"chip=0x58,ambient=10", 0x5C, 30.0, ""},  // the board's keys leave the motherboard alone
        {"mbchip=0x5A", 0x5A, 30.0, ""},
        {"mbchip=0x50", 0x5C, 30.0, "mbchip \"0x50\" not understood (0x58, 0x5A or 0x5C); 0x5C used"},
        {"mbambient=200", 0x5C, 30.0, "mbambient \"200\" not understood (-40 to 85 degrees); 30 used"},
        {"mbseed=x", 0x5C, 30.0, "mbseed \"x\" not understood (a whole number); 5033 used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string err = use(c.options);
        ASSERT_NE(m().motherboard(), nullptr);
        EXPECT_EQ(m().motherboard()->chip().address(), c.address);
        EXPECT_DOUBLE_EQ(m().motherboard()->ambient(), c.ambient);
        EXPECT_NE(&m().motherboard()->chip(), &m().board()->chip());
        if (*c.warning) {
            EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
        EXPECT_EQ(read(0x3E, c.address), 0x41);  // the Company ID at the motherboard chip's address
    }
}

// Monitoring started through the south bridge: the diodes read near the case ambient without
// any switch device, the four fans turn, no status bit is set; the board's heaters, switches and
// chip play no part.
TEST_F(MotherboardTest, DiodesAndFansAreWiredStraightToTheChip)
{
    use("mbambient=35,ambient=20,chip=0x5A");
    Board& board = *m().board();
    board.dataWritten(0x30);            // both board heaters on
    board.switchDevice(2).setState(0);  // U4 leaves the board's diodes open
    write(0x40, 0x01);
    host.clock.advance(60.0);
    for (uint8_t zone : {0x26, 0x25, 0x27}) {
        SCOPED_TRACE(int(zone));
        EXPECT_GE(degrees(zone), 35 - 1);
        EXPECT_LE(degrees(zone), 35 + 5);
    }
    for (int fan = 0; fan < 4; ++fan) {
        SCOPED_TRACE(fan);
        const int count = tach(fan);
        EXPECT_GT(count, 0);
        EXPECT_LT(count, 0xFFFF);  // turning
    }
    EXPECT_EQ(read(0x41), 0x00);
    EXPECT_EQ(read(0x42), 0x00);

    write(0x4E, 0x5A);
    EXPECT_EQ(m().motherboard()->chip().peek(0x4E), 0x5A);
    EXPECT_EQ(board.chip().peek(0x4E), Qx3350::powerOnValue(0x4E));  // the board's chip is untouched
    EXPECT_TRUE(board.log().empty());                                // nothing reached the board's bus
}

}  // namespace
