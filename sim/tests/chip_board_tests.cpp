// The chip's behaviour as the evaluation board presents it: through the bit-level SMBus, with the
// heaters on the parallel port's data lines and the diodes behind switch device U4.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/host/host.h"
#include "sim/setup.h"
#include "sim/tests/board_fixture.h"
#include "sim/tests/register_defaults.h"
#include "tests/support/fake_host.h"

using namespace qx::sim;
using namespace qx::sim::testing;

namespace {

// The chip's write address, also the fixture's default; a read addresses it with the low bit set,
// 0x5D.
constexpr uint8_t kChip = 0x5C;
// Index 2 of the four switch devices; its byte decides which diodes reach the chip.
constexpr uint8_t kU4 = 0x94;

struct ChipOnBoard {
    // Declared before the fixture, so the host services are built before the machine and destroyed
    // after it.
    qx::host::ScopedHostServices host;
    BoardFixture f;

    // The master keeps the heater lines it is given high through every transfer, as the
    // communications library keeps its BitsToStayHigh.
    LineMaster<MachineIo> master(uint8_t heaters = 0) { return {MachineIo{&f.machine}, kData, false, heaters}; }
    // Each call builds a fresh master, and a master without the running heater bits clears data
    // bits 4 and 5 when it writes the data register, which switches the heaters off.
    uint8_t read(uint8_t reg, uint8_t heaters = 0) { return master(heaters).readRegister(kChip, reg); }
    void write(uint8_t reg, uint8_t value, uint8_t heaters = 0) { master(heaters).writeRegister(kChip, reg, value); }
    double temperature(int zone, uint8_t heaters = 0)
    {
        static const uint8_t reg[] = {0x26, 0x25, 0x27};
        static const int shift[] = {4, 2, 6};
        const int quarters = (read(0x77, heaters) >> shift[zone]) & 3;
        const int v = read(reg[zone], heaters);
        // Two's complement with the quarters added away from zero: 25 with quarters 2 gives 25.5,
        // 0xFE with quarters 1 gives -2.25, and 0x80 with quarters 0 gives -128.0.
        return v < 128 ? v + quarters / 4.0 : -(256 - v) - quarters / 4.0;
    }
};

TEST(ChipOnTheBoard, AFreshChipReadsItsPowerOnValuesThroughTheBus)
{
    ChipOnBoard b;
    // Time passes and the heaters run, but nothing is measured until monitoring starts.
    b.host.clock.advance(30.0);
    // Both heaters stay on through every read, yet each register still holds its listed value.
    for (const Default& d : kDefaults) EXPECT_EQ(b.read(d.reg, 0x30), d.value) << "register " << int(d.reg);
    for (int reg = 0; reg < 256; ++reg)
        EXPECT_EQ(b.read(static_cast<uint8_t>(reg), 0x30), Qx3350::powerOnValue(static_cast<uint8_t>(reg)))
            << "register " << reg;
}

TEST(ChipOnTheBoard, HeatersFollowTheParallelPortDataLines)
{
    struct Case {
        uint8_t dataBits;
        int heatedZone;
    };
    // Data bit 4 heats zone 1 and bit 5 heats zone 2; the other two zones are the controls.
    for (const Case& c : {Case{0x10, 1}, Case{0x20, 2}}) {
        ChipOnBoard b;
        b.master().sendByte(kU4, 0x3F);  // both diodes connected
        // Writing 0x01 to register 0x40 starts monitoring, and the second that follows gives the
        // baseline readings.
        b.write(0x40, 0x01);
        b.host.clock.advance(1.0);
        const double before[] = {b.temperature(0), b.temperature(1), b.temperature(2)};
        // Only a data-register write moves the heater lines, so an idle state is written with the
        // heater bit set.
        b.master(c.dataBits).put(LineMaster<MachineIo>::Idle);
        EXPECT_TRUE(b.f.board.heaterOn(c.heatedZone));
        b.host.clock.advance(60.0);
        for (int zone = 0; zone < 3; ++zone) {
            const double t = b.temperature(zone, c.dataBits);
            if (zone == c.heatedZone) EXPECT_GE(t, before[zone] + 15.0) << "data bits " << int(c.dataBits);
            else EXPECT_NEAR(t, before[zone], 1.0) << "data bits " << int(c.dataBits) << " zone " << zone;
        }
        b.master().put(LineMaster<MachineIo>::Idle);  // heater off
        b.host.clock.advance(120.0);
        EXPECT_NEAR(b.temperature(c.heatedZone), before[c.heatedZone], 1.0);
    }
}

TEST(ChipOnTheBoard, DiodesReachTheChipThroughSwitchDeviceU4)
{
    struct Case {
        uint8_t u4;
        uint8_t faults;  // Interrupt Status 2 D1 (bit 6), D2 (bit 7)
    };
    // D1 needs U4 bits 0 to 2 all set and D2 needs bits 3 to 5; in 0x3B bit 2 is clear, so only D1
    // faults.
    const Case cases[] = {{0x00, 0xC0}, {0x07, 0x80}, {0x38, 0x40}, {0x3F, 0x00}, {0x3B, 0x40}, {0xFF, 0x00}};
    // One chip serves all cases: monitoring is started once, and each case follows the switch
    // state the last one left.
    ChipOnBoard b;
    b.write(0x40, 0x01);
    for (const Case& c : cases) {
        b.master().sendByte(kU4, c.u4);
        b.host.clock.advance(0.15);
        EXPECT_EQ(b.read(0x42) & 0xC0, c.faults) << "U4 " << int(c.u4);
        EXPECT_EQ(b.temperature(1) == -128.0, (c.faults & 0x40) != 0) << "U4 " << int(c.u4);
        EXPECT_EQ(b.temperature(2) == -128.0, (c.faults & 0x80) != 0) << "U4 " << int(c.u4);
    }
}

TEST(ChipOnTheBoard, ThermTimeClearsWhenReadThroughTheBus)
{
    ChipOnBoard b;
    b.master().sendByte(kU4, 0x3F);
    b.write(0x6A, 20);  // Remote1 reads about 25
    b.write(0x40, 0x01);
    b.host.clock.advance(1.0);
    // After a second above the limit, register 0x79 reads at least 40; reading it through the bus
    // clears it, so the next read is 0.
    EXPECT_GE(b.read(0x79), 40);
    EXPECT_EQ(b.read(0x79), 0);
}

TEST(ChipOnTheBoard, PowerOnRestartsTheChipNotTheBoard)
{
    ChipOnBoard b;
    b.master().sendByte(kU4, 0x3F);
    // Heater 1 goes on before monitoring starts, and every later call passes 0x10 so it stays on.
    b.master(0x10).put(LineMaster<MachineIo>::Idle);
    b.write(0x40, 0x01, 0x10);
    b.write(0x6A, 20, 0x10);
    b.host.clock.advance(60.0);
    const double warm = b.temperature(1, 0x10);
    ASSERT_GT(warm, 40.0);

    // Restarts the chip's registers only; the board and its thermal state carry on.
    b.f.board.chip().powerOn();
    for (uint8_t reg : {0x25, 0x40, 0x6A, 0x79}) EXPECT_EQ(b.read(reg, 0x10), Qx3350::powerOnValue(reg));
    b.host.clock.advance(5.0);
    EXPECT_EQ(b.read(0x25, 0x10), 0) << "nothing measured until monitoring starts again";
    b.write(0x40, 0x01, 0x10);
    b.host.clock.advance(0.15);
    EXPECT_NEAR(b.temperature(1, 0x10), warm, 3.0) << "the diode stayed warm";
    EXPECT_EQ(b.read(0x79, 0x10), 0) << "THERM limit back at 100";
}

TEST(ChipOnTheBoard, SetupOptionsShapeTheBoard)
{
    struct Case {
        const char* options;
        double ambient;
        bool fan4;
        const char* warning;
    };
    // Blanks around '=' and after a comma are accepted; a value not understood is reported and
    // keeps its default, 25 degrees with fan 4 turning.
    const Case cases[] = {
        {"", 25.0, true, ""},
        {"ambient=40,nofan=4", 40.0, false, ""},
        {"ambient = -5.5, seed=99", -5.5, true, ""},
        {"ambient=hot", 25.0, true, "ambient \"hot\" not understood"},
        {"nofan=5", 25.0, true, "nofan \"5\" not understood"},
        {"seed=x", 25.0, true, "seed \"x\" not understood"},
    };
    for (const Case& c : cases) {
        qx::host::ScopedHostServices host;
        ::testing::internal::CaptureStderr();
        // Replaces the process's machine with one built from the options; its warnings go to
        // stderr, which is captured around the call.
        Machine::resetToDefault(c.options);
        const std::string err = ::testing::internal::GetCapturedStderr();
        Qx3350Physics& chip = Machine::instance().board()->chip().physics();
        host.clock.advance(1.0);
        chip.update();
        EXPECT_DOUBLE_EQ(chip.temperature(1), c.ambient) << c.options;
        // nofan=4 shows up at index 3, because the option counts fans from one.
        EXPECT_EQ(chip.fanRpm(3) > 0.0, c.fan4) << c.options;
        if (*c.warning) EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        else EXPECT_EQ(err, "") << c.options;
    }
    // Drops the machine built here so later tests do not inherit it.
    Machine::resetInstance();
}

}  // namespace
