/*
 * Drives Qx3350Physics directly on a register array, with no bus in between. The tests cover when
 * conversion rounds run and what the temperature, voltage and tach registers read. They also cover
 * how automatic fan control, status bits, THERM timing and dynamic Tmin react to the limit and
 * configuration registers, and whether a noise seed repeats a run. The local Board reaches the
 * chip the way register logic does: beforeRead and afterRead run around each array read, and
 * beforeWrite runs before each store. wait advances the fake host clock and then calls update, so
 * simulated time moves only through wait. Tests index regs directly when they must not trigger the
 * read hooks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/host/host.h"
#include "sim/qx3350_physics.h"
#include "tests/support/fake_host.h"

using qx::sim::PhysicsSettings;
using qx::sim::Qx3350Physics;

namespace {

// Power-on contents of the registers the chip's behaviour reads.
Qx3350Physics::Registers powerOn()
{
    // Every register not in the table, and not in the fan limit range below, starts at zero.
    Qx3350Physics::Registers r{};
    const std::vector<std::pair<int, uint8_t>> defaults{
        {0x30, 0xFF}, {0x31, 0xFF}, {0x32, 0xFF}, {0x33, 0x64}, {0x34, 0x64}, {0x35, 0x64}, {0x3E, 0x41}, {0x45, 0xFF},
        {0x47, 0xFF}, {0x49, 0xFF}, {0x4B, 0xFF}, {0x4D, 0xFF}, {0x4E, 0x81}, {0x4F, 0x7F}, {0x50, 0x81}, {0x51, 0x7F},
        {0x52, 0x81}, {0x53, 0x7F}, {0x5C, 0x62}, {0x5D, 0x62}, {0x5E, 0x62}, {0x5F, 0xC4}, {0x60, 0xC4}, {0x61, 0xC4},
        {0x64, 0x80}, {0x65, 0x80}, {0x66, 0x80}, {0x67, 0x5A}, {0x68, 0x5A}, {0x69, 0x5A}, {0x6A, 0x64}, {0x6B, 0x64},
        {0x6C, 0x64}, {0x6D, 0x44}, {0x6E, 0x40}, {0x7B, 0x55},
    };
    for (auto [a, v] : defaults) r[a] = v;
    // The fan count limits 0x54 to 0x5B start at 0xFF in both bytes, so a turning fan's count
    // stays within them at power-on.
    for (int a = 0x54; a <= 0x5B; ++a) r[a] = 0xFF;
    return r;
}

// With all three noise sources at zero, each reading is exact and repeatable; the ambient defaults
// to 25 degrees.
PhysicsSettings quiet(double ambient = 25.0)
{
    PhysicsSettings s;
    s.ambient = ambient;
    s.temperatureNoise = 0.0;
    s.voltageNoise = 0.0;
    s.tachNoise = 0.0;
    return s;
}

// The chip's behaviour on its register file, reached the way the register logic reaches it.
struct Board {
    // regs is declared before chip, so it is already filled with power-on values when the chip is
    // constructed over it; reordering the members would hand the chip an uninitialised array.
    explicit Board(const PhysicsSettings& s = {}) : chip(regs, s) {}

    // The scoped host services supply the clock that wait advances and the chip reads.
    qx::host::ScopedHostServices host;
    Qx3350Physics::Registers regs = powerOn();
    Qx3350Physics chip;

    // The hooks bracket the array access as a real register read would: the chip may refresh the
    // value beforehand and start or end a hold afterwards. The hold tests for tach and extension
    // registers depend on this order.
    uint8_t read(int a)
    {
        chip.beforeRead(static_cast<uint8_t>(a));
        const uint8_t v = regs[a];
        chip.afterRead(static_cast<uint8_t>(a));
        return v;
    }
    void write(int a, int v)
    {
        chip.beforeWrite(static_cast<uint8_t>(a));
        regs[a] = static_cast<uint8_t>(v);
    }
    void wait(double seconds)
    {
        host.clock.advance(seconds);
        chip.update();
    }
    // Read-modify-write sets only STRT, bit 0 of 0x40, so other configuration bits written earlier
    // survive.
    void start() { write(0x40, read(0x40) | 0x01); }
    // ORing 0xE0 into the output's configuration register (0x5C to 0x5E) selects manual mode, as
    // the 0xE2 "manual" case further down shows; the duty then goes to 0x30 to 0x32.
    void manual(int output, int duty)
    {
        write(0x5C + output, read(0x5C + output) | 0xE0);
        write(0x30 + output, duty);
    }
    // As the monitoring poll reads it: the extension register first, then the value.
    double temperature(int zone)
    {
        // Zone 0 is Local at 0x26, zone 1 Remote1 at 0x25, zone 2 Remote2 at 0x27; their
        // quarter-degree bits sit in 0x77 at bits 5:4, 3:2 and 7:6.
        static const int reg[] = {0x26, 0x25, 0x27};
        static const int shift[] = {4, 2, 6};
        // 0x77 is read before the value register because reading the extension holds the value
        // registers until they are read, which keeps the two halves from different rounds.
        const int quarters = (read(0x77) >> shift[zone]) & 3;
        const int v = read(reg[zone]);
        // The quarters push the magnitude away from zero on both sides. For example, 0xF6 with one
        // quarter gives -(256-246) - 0.25 = -10.25, while 0x00 with two quarters gives +0.5.
        return v < 128 ? v + quarters / 4.0 : -(256 - v) - quarters / 4.0;
    }
    uint16_t tach(int fan)
    {
        // The low byte is read first because reading it holds the high byte, so both bytes come
        // from the same round.
        const int low = read(0x28 + 2 * fan);
        return static_cast<uint16_t>(low | (read(0x29 + 2 * fan) << 8));
    }
};

TEST(ChipConversions, NothingIsMeasuredUntilMonitoringStarts)
{
    Board b;
    const auto fresh = b.regs;
    b.chip.setHeater(1, true);
    b.wait(30.0);
    // All 256 registers are read through the hooks, so even a read-triggered refresh would show up
    // here while STRT is clear.
    for (int a = 0; a < 256; ++a) EXPECT_EQ(b.read(a), fresh[a]) << "register " << a;
    EXPECT_FALSE(b.chip.converting());
    b.wait(1.0);

    b.start();
    b.wait(0.05);
    // At 0.05 s after start, no round has finished and Remote1 still holds its zero power-on
    // value; by 0.11 s, the first round has written it.
    EXPECT_EQ(b.regs[0x25], 0);  // the first round comes 100 ms after the start
    b.wait(0.06);
    EXPECT_TRUE(b.chip.converting());
    EXPECT_GT(b.regs[0x25], 30);  // heater 1 has been warming diode 1 all along
    // Automatic control has not lowered PWM1, which still holds its power-on 0xFF.
    EXPECT_EQ(b.regs[0x30], 0xFF);
}

TEST(ChipConversions, StoppingOrShutdownFreezesTheReadings)
{
    const std::vector<std::pair<int, int>> stops{{0x40, 0x00}, {0x73, 0x80}};  // STRT clear, SHDN set
    for (auto [reg, value] : stops) {
        Board b;
        b.start();
        b.wait(1.0);
        // For 0x40, the write clears every bit and so turns STRT off. For 0x73, it keeps the other
        // bits and sets SHDN (0x80).
        b.write(reg, (reg == 0x40 ? 0 : b.read(reg)) | value);
        b.chip.setHeater(1, true);
        const auto frozen = b.regs;
        b.wait(20.0);
        // The whole array is compared, so no round may write anything in 20 s, while
        // chip.temperature shows the diode itself kept heating.
        EXPECT_EQ(b.regs, frozen) << "register " << reg;
        EXPECT_GT(b.chip.temperature(1), 40.0);
    }
}

TEST(ChipTemperatures, EachHeaterLiftsItsOwnDiodeOnly)
{
    for (int heater : {1, 2}) {
        Board b;
        b.start();
        b.wait(1.0);
        // The heater number doubles as the zone index: heater 1 warms Remote1 (zone 1) and heater
        // 2 warms Remote2 (zone 2).
        const double before[] = {b.temperature(0), b.temperature(1), b.temperature(2)};
        b.chip.setHeater(heater, true);
        b.wait(60.0);
        for (int zone = 0; zone < 3; ++zone) {
            if (zone == heater) EXPECT_GE(b.temperature(zone), before[zone] + 15.0) << "heater " << heater;
            else EXPECT_NEAR(b.temperature(zone), before[zone], 1.0) << "heater " << heater << " zone " << zone;
        }
        b.chip.setHeater(heater, false);
        b.wait(120.0);
        EXPECT_NEAR(b.temperature(heater), before[heater], 1.0) << "heater " << heater;
    }
}

TEST(ChipTemperatures, LessAirflowLetsTheHeaterLiftFurther)
{
    // Runs PWM1 in manual mode at the given duty with heater 1 on for 300 s, so the diode settles
    // at a level set by the airflow.
    auto heatedAt = [](int duty) {
        Board b(quiet());
        b.start();
        b.manual(0, duty);
        b.chip.setHeater(1, true);
        b.wait(300.0);
        return b.temperature(1);
    };
    const double full = heatedAt(0xFF);
    EXPECT_LT(full, 60.0);
    EXPECT_GT(heatedAt(0x40), full + 10.0);
}

TEST(ChipTemperatures, LocalSensorSitsSlightlyAboveAmbient)
{
    Board b(quiet(30.0));
    b.start();
    // 0.15 s covers the first round, which comes 100 ms after the start.
    b.wait(0.15);
    EXPECT_GE(b.temperature(0), 31.0);
    EXPECT_LE(b.temperature(0), 35.0);
}

TEST(ChipTemperatures, ReadingsCarryTheOffsetAndQuarterDegrees)
{
    struct Case {
        double ambient;
        uint8_t offset;
        uint8_t value;
        int quarters;
        double decoded;
    };
    // The offset in 0x70 is a signed byte added to Remote1: 0xFB is -5, so 30.5 reads 25 with two
    // quarters. Readings saturate at 0x7F plus three quarters and at 0x80 with none.
    const Case cases[] = {
        {30.5, 0x00, 30, 2, 30.5},
        {30.5, 0xFB, 25, 2, 25.5},    // offset -5
        {20.25, 0x0A, 30, 1, 30.25},  // offset +10
        {-10.25, 0x00, 0xF6, 1, -10.25},
        {-0.5, 0x00, 0x00, 2, 0.5},  // below zero and above -1 has no sign in this encoding
        {200.0, 0x00, 0x7F, 3, 127.75},
        {-200.0, 0x00, 0x80, 0, -128.0},
    };
    for (const Case& c : cases) {
        Board b(quiet(c.ambient));
        // The offset is written before start so that the very first round already carries it.
        b.write(0x70, c.offset);
        b.start();
        b.wait(0.15);
        EXPECT_EQ(b.regs[0x25], c.value) << c.ambient;
        EXPECT_EQ((b.regs[0x77] >> 2) & 3, c.quarters) << c.ambient;
        EXPECT_DOUBLE_EQ(b.temperature(1), c.decoded) << c.ambient;
    }
}

TEST(ChipTemperatures, EveryZoneReadsItsOwnSensorToTheQuarterDegree)
{
    Board b(quiet());
    b.start();
    b.chip.setHeater(1, true);
    b.chip.setHeater(2, true);
    b.manual(1, 0x60);  // diode 2 warms faster than diode 1
    for (int i = 0; i < 40; ++i) {
        // The tolerance of 0.126 allows the register's half-quarter rounding of the chip's true
        // temperature, and no lag behind it.
        b.wait(0.3);  // lands on a round: the readings are of the present
        for (int zone = 0; zone < 3; ++zone)
            EXPECT_NEAR(b.temperature(zone), b.chip.temperature(zone), 0.126) << "zone " << zone << " sample " << i;
    }
}

TEST(ChipTemperatures, AnOpenDiodeReadsAsAFault)
{
    struct Case {
        int diode;
        int reg;
        int shift;
        uint8_t faultBit;
    };
    // An open diode reads 0x80 with zero quarters and raises bit 0x40 of status 2 for diode 1, or
    // bit 0x80 for diode 2.
    for (const Case& c : {Case{1, 0x25, 2, 0x40}, Case{2, 0x27, 6, 0x80}}) {
        Board b(quiet());
        b.start();
        b.chip.setDiodeConnected(c.diode, false);
        b.wait(0.15);
        EXPECT_EQ((b.read(0x77) >> c.shift) & 3, 0);
        EXPECT_EQ(b.read(c.reg), 0x80);
        EXPECT_EQ(b.read(0x42) & 0xC0, c.faultBit);
        EXPECT_EQ(b.read(0x30), 0xFF) << "automatic control of a faulty zone runs at full speed";

        b.chip.setDiodeConnected(c.diode, true);
        b.wait(0.1);
        // One round after reconnecting, the reading is back to exactly 25.0, the quiet default
        // ambient, and the fault bit has cleared.
        EXPECT_EQ(b.temperature(c.diode), 25.0);
        EXPECT_EQ(b.read(0x42) & 0xC0, 0);
    }
}

TEST(ChipVoltages, RailsReadTheirNominalCodes)
{
    struct Case {
        int valueReg, extReg, shift, code;
    };
    // A code has ten bits: the value register times four plus two extension bits. For example, 769
    // = 192 x 4 + 1.
    const Case cases[] = {
        {0x23, 0x76, 6, 769},  // 5V: 4.9985 V
        {0x24, 0x77, 0, 769},  // 12V
        {0x21, 0x76, 2, 768},  // Vccp 2.25 V
        {0x22, 0x76, 4, 786},  // Vcc 3.3 V
        {0x20, 0x76, 0, 781},  // 2.5V
    };
    for (const Case& c : cases) {
        Board exact(quiet());
        exact.start();
        exact.wait(0.15);
        const int ext = (exact.read(c.extReg) >> c.shift) & 3;
        EXPECT_EQ(exact.read(c.valueReg) * 4 + ext, c.code) << c.valueReg;
    }
    // Default settings carry voltage noise. Over 30 rounds, every code must stay within two of
    // nominal, yet the 30 codes must not all be equal.
    Board noisy;
    noisy.start();
    for (const Case& c : cases) {
        std::vector<int> seen;
        for (int i = 0; i < 30; ++i) {
            noisy.wait(0.1);
            const int e = (noisy.read(c.extReg) >> c.shift) & 3;
            const int code = noisy.read(c.valueReg) * 4 + e;
            EXPECT_NEAR(code, c.code, 2) << c.valueReg;
            seen.push_back(code);
        }
        EXPECT_NE(std::count(seen.begin(), seen.end(), seen.front()), 30) << "the reading carries noise";
    }
}

TEST(ChipVoltages, TheTwoPointFiveVoltInputFollowsItsPinFunction)
{
    Board b(quiet());
    // 0x44 is the 2.5V low limit, and 0xD0 sits above the reading's 195 (781 / 4), so status 1 bit
    // 0 must set.
    b.write(0x44, 0xD0);  // 2.5V low limit above the reading
    b.start();
    b.wait(0.15);
    EXPECT_EQ(b.read(0x41) & 0x01, 0x01);

    b.write(0x40, b.read(0x40) | 0x10);  // current sense: 310 + 30 A x 12.8 / 3.3 = 426
    b.write(0x44, 0x00);
    b.wait(0.1);
    // The ten-bit code is reassembled from 0x20's eight high bits and 0x76 bits 1:0.
    EXPECT_EQ((b.read(0x76) & 3) | (b.read(0x20) << 2), 426);

    b.write(0x44, 0xD0);
    b.write(0x7D, 0x01);  // the pin is the SMBALERT output: nothing measured, no alarm
    b.wait(0.1);
    EXPECT_EQ(b.read(0x20), 0);
    EXPECT_EQ(b.read(0x41) & 0x01, 0);
}

TEST(ChipFans, ZeroDutyInManualModeStopsTheFanWithinFiveSeconds)
{
    // Fans 3 and 4 both run on PWM3.
    for (auto [fan, output] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 2}}) {
        Board b;
        b.start();
        b.wait(1.0);
        // After a second of monitoring, the fan turns; 0xFFFF is the count a stopped fan reads.
        EXPECT_NE(b.tach(fan), 0xFFFF);
        b.manual(output, 0);
        b.wait(5.0);
        EXPECT_EQ(b.tach(fan), 0xFFFF) << "fan " << fan + 1;
        EXPECT_EQ(b.read(0x30 + output), 0) << "the duty register holds what was written";
    }
}

TEST(ChipFans, AFanAtRestNeedsMoreThanTwentyPercentToStart)
{
    for (int fan = 0; fan < 4; ++fan) {
        // Fans 1 to 3 each have their own output, and fan 4 shares output 2.
        const int output = fan < 3 ? fan : 2;
        Board b;
        b.start();
        b.manual(output, 0);
        b.wait(5.0);
        b.write(0x30 + output, 51);  // 20 %
        b.wait(5.0);
        EXPECT_EQ(b.tach(fan), 0xFFFF) << "fan " << fan + 1;
        b.write(0x30 + output, 127);  // 50 %
        b.wait(3.0);
        EXPECT_NE(b.tach(fan), 0xFFFF) << "fan " << fan + 1;
        b.write(0x30 + output, 51);  // a running fan keeps running at 20 %
        b.wait(3.0);
        EXPECT_NE(b.tach(fan), 0xFFFF) << "fan " << fan + 1;
    }
}

TEST(ChipFans, CountAtASteadyDutyStaysWithinThirtyPercent)
{
    Board b;
    b.start();
    b.manual(0, 89);  // 35 %
    b.wait(2.0);
    // Each count is compared with the one a second earlier, so slow drift passes but a jump over
    // 30 % fails.
    double previous = b.tach(0);
    for (int i = 0; i < 20; ++i) {
        b.wait(1.0);
        const double count = b.tach(0);
        ASSERT_NE(count, 0xFFFF);
        EXPECT_NEAR(count, previous, 0.3 * previous);
        previous = count;
    }
}

TEST(ChipFans, CountFollowsThePulsesTheChipCounts)
{
    // count = 5,400,000 x pulses counted / (pulses per revolution x RPM); fans give one pulse
    // per revolution and run at 4800, 4300, 3000 and 2600 RPM at full duty.
    struct Case {
        uint8_t pulses;
        int fan;
        uint16_t count;
    };
    // In 0x7B each fan has two bits, fan 4 in bits 7:6, giving the pulses counted. Code 0 counts 1
    // and gives 5,400,000 / 4800 = 1125; code 1 counts 2 and gives 2250. Fan 4 at code 3 counts 4:
    // 5,400,000 x 4 / 2600 = 8307.7, which reads 8308.
    const Case cases[] = {
        {0x55, 0, 2250}, {0x00, 0, 1125}, {0xFF, 0, 4500}, {0x55, 1, 2512}, {0x55, 2, 3600}, {0xC0, 3, 8308},
    };
    for (const Case& c : cases) {
        Board b(quiet());
        b.write(0x7B, c.pulses);
        b.start();
        b.wait(0.15);
        EXPECT_EQ(b.tach(c.fan), c.count) << "fan " << c.fan + 1 << " pulses " << int(c.pulses);
    }
}

TEST(ChipFans, TachReadsNoPulsesWhenTheChipCannotSeeTheFan)
{
    struct Case {
        const char* what;
        bool present, twoWire;
        uint8_t config2, config3;
        int fan;
        bool counts;
    };
    // Setting bit 0 of 0x73 declares fan 1 two-wire, and the count appears only when this matches
    // the fan's wiring. Bit 1 of 0x78 turns fan 4's pin into THERM#, which stops its count but
    // leaves fan 3 alone.
    const Case cases[] = {
        {"absent fan", false, false, 0x00, 0x00, 0, false},
        {"3-wire fan set up as 2-wire", true, false, 0x01, 0x00, 0, false},
        {"2-wire fan set up as 2-wire", true, true, 0x01, 0x00, 0, true},
        {"2-wire fan set up as 3-wire", true, true, 0x00, 0x00, 0, false},
        {"fan 4 pin is THERM#", true, false, 0x00, 0x02, 3, false},
        {"fan 3 unaffected by THERM# pin", true, false, 0x00, 0x02, 2, true},
    };
    for (const Case& c : cases) {
        PhysicsSettings s = quiet();
        s.fans[c.fan].present = c.present;
        s.fans[c.fan].twoWire = c.twoWire;
        Board b(s);
        b.write(0x73, c.config2);
        b.write(0x78, c.config3);
        b.start();
        b.wait(0.15);
        EXPECT_EQ(b.tach(c.fan) != 0xFFFF, c.counts) << c.what;
    }
}

TEST(ChipFans, ReadingALowByteHoldsItsHighByte)
{
    Board b;
    b.start();
    b.wait(0.15);
    // At zero duty, the fan slows, so a high byte that still matches 0.2 s later can only be a
    // held one.
    b.manual(0, 0);  // the fan slows down: the count climbs every round
    b.wait(0.3);
    b.read(0x28);
    const uint8_t high = b.regs[0x29];
    b.wait(0.2);
    EXPECT_EQ(b.read(0x29), high);
    b.wait(0.1);
    EXPECT_GT(b.read(0x29), high);
}

TEST(ChipTemperatures, ReadingTheExtensionHoldsTheValueRegisters)
{
    Board b;
    b.start();
    // With heater 1 on, Remote1 rises quickly enough that any value not held would change within
    // the next rounds.
    b.chip.setHeater(1, true);  // remote 1 climbs about two degrees a second
    b.wait(2.0);
    b.read(0x77);
    const uint8_t value = b.regs[0x25];
    b.wait(0.2);
    EXPECT_EQ(b.read(0x25), value);
    b.wait(0.6);
    EXPECT_GT(b.read(0x25), value);

    b.read(0x77);  // a hold that no value read ends lasts 250 ms
    const uint8_t held = b.regs[0x25];
    b.wait(0.2);
    EXPECT_EQ(b.regs[0x25], held);
    b.wait(0.6);
    EXPECT_GT(b.regs[0x25], held);
}

// Remote1 reads 50 degrees; PWM1 follows Remote1 with minimum duty 0x80.
struct RemoteOneAtFifty : Board {
    RemoteOneAtFifty()
        : Board([] {
              PhysicsSettings s;
              s.ambient = 50.5;
              return s;
          }())
    {
        write(0x5C, 0x02);
        start();
        wait(0.15);
    }
    // Applies the register writes, lets at least one round act on them, and returns PWM1's duty
    // through the read hooks.
    int dutyAfter(std::vector<std::pair<int, int>> writes)
    {
        for (auto [reg, value] : writes) write(reg, value);
        wait(0.15);
        return read(0x30);
    }
};

TEST(ChipAutomaticControl, DutyRisesByTheTrangeStepPerDegreeAboveTmin)
{
    struct Case {
        int trange;  // code
        int tmin;
        int therm;
        int duty;
    };
    // The Trange code occupies the high nibble of 0x5F, and the low nibble keeps 4. 0x6A is
    // Remote1's THERM limit: at or above it the duty goes to 255, and 0x80 turns the limit off.
    const Case cases[] = {
        {12, 50, 100, 128},   // at Tmin: minimum duty
        {12, 40, 100, 181},   // 10 degrees x 2.09 %: 128 + 53.3
        {7, 45, 100, 213},    // 5 x 6.7 %: 128 + 85.4
        {15, 20, 100, 192},   // 30 x 0.84 %: 128 + 64.3
        {0, 48, 100, 255},    // 2 x 33.5 %: capped at 100 %
        {12, 50, 51, 128},    // below the THERM limit
        {12, 50, 50, 255},    // at the THERM limit: full speed
        {12, 50, 0x80, 128},  // 0x80: no THERM limit
    };
    for (const Case& c : cases) {
        RemoteOneAtFifty b;
        EXPECT_EQ(b.dutyAfter({{0x5F, c.trange << 4 | 4}, {0x67, c.tmin}, {0x6A, c.therm}}), c.duty)
            << "Trange " << c.trange << " Tmin " << c.tmin << " THERM " << c.therm;
    }
}

TEST(ChipAutomaticControl, BelowTminTheOutputRunsAtMinimumOrOffWithHysteresis)
{
    // Remote1 hysteresis 4 degrees (0x6D = 0x44); the temperature stays at 50.
    RemoteOneAtFifty b;
    // Moving Tmin while the temperature stays at 50 walks the hysteresis: the output turns off
    // only once 50 is below Tmin - 4, and comes back only when 50 reaches Tmin.
    const std::vector<std::pair<int, int>> steps{
        {50, 128},  // at Tmin
        {54, 128},  // below Tmin, not below Tmin - 4
        {55, 0},    // below Tmin - 4: off
        {52, 0},    // stays off above Tmin - 4
        {50, 128},  // on again at Tmin
    };
    for (auto [tmin, duty] : steps) EXPECT_EQ(b.dutyAfter({{0x67, tmin}}), duty) << "Tmin " << tmin;

    // Min1 set: minimum duty whatever the temperature below Tmin.
    EXPECT_EQ(b.dutyAfter({{0x62, 0x20}, {0x67, 90}}), 128);
}

TEST(ChipAutomaticControl, FollowsTheCurveTheWizardDraws)
{
    // The wizard's manual-mode chart for minimum 25 %, Tmin 40, Trange 20 degrees, hysteresis 4
    // and THERM limit 50, seen as the temperature falls: full speed down to 46, a ramp of 75/22 %
    // per degree from 25 % at 40, minimum duty down to 36, off below. The temperature stays at 50
    // while Tmin and the THERM limit move, so the chart's x is 50 - Tmin + 40.
    auto chart = [](int x) {
        if (x >= 46) return 100.0;
        if (x >= 40) return 25.0 + (x - 40) * 75.0 / 22.0;
        return x >= 36 ? 25.0 : 0.0;
    };
    RemoteOneAtFifty b;
    // Minimum duty is 64 (25 %), and Trange code 10 is written with the low nibble 4 kept.
    b.dutyAfter({{0x64, 64}, {0x5F, 0xA4}});
    // x must fall, because both hysteresis bands depend on the previous state. At x = 46 the THERM
    // limit is 54, and 50 is not below 54 - 4, so full speed holds; at x = 45 it releases.
    // Likewise, x = 36 (Tmin 54) stays at minimum, and x = 35 turns off.
    for (int x = 70; x >= 30; --x) {
        const int tmin = 50 - x + 40;
        const int duty = b.dutyAfter({{0x67, tmin}, {0x6A, tmin + 10}});
        EXPECT_NEAR(duty / 2.55, chart(x), 1.5) << "x " << x;
    }
}

TEST(ChipAutomaticControl, BehaviourCodesChooseTheirSource)
{
    // Local reads 57, Remote1 40, Remote2 50; Tmin 40 everywhere, 2.09 % per degree, minimum
    // duty 0x80: Local asks 219, Remote1 128, Remote2 181.
    struct Case {
        int code;
        int duty;
    };
    const Case cases[] = {{0, 128}, {1, 219}, {2, 181}, {3, 255}, {4, 0}, {5, 181}, {6, 219}, {7, 0x42}};
    for (const Case& c : cases) {
        Board b(quiet(40.5));
        for (auto [reg, value] : std::vector<std::pair<int, int>>{
                 {0x71, 15}, {0x72, 10}, {0x67, 40}, {0x68, 40}, {0x69, 40}, {0x30, 0x42}}) {
            b.write(reg, value);
        }
        // The behaviour code occupies bits 7:5 of the PWM1 configuration register.
        b.write(0x5C, c.code << 5 | 0x02);
        b.start();
        b.wait(0.15);
        EXPECT_EQ(b.read(0x30), c.duty) << "behaviour " << c.code;
    }
}

TEST(ChipAutomaticControl, FullSpeedAndPolarityActAtThePin)
{
    struct Case {
        const char* what;
        int config1;
        int pwmConfig;
        int duty;
        int dutyRegister;
        double pin;
    };
    // Bit 0x08 of 0x40 forces full speed at the pin, and it even raises the duty register to 0xFF
    // over code 4 (0x82). Bit 0x10 of the PWM configuration inverts the pin against the duty
    // register.
    const Case cases[] = {
        {"manual", 0x01, 0xE2, 0x00, 0x00, 0.0},
        {"full speed over manual", 0x09, 0xE2, 0x00, 0x00, 1.0},
        {"full speed over Always Off", 0x09, 0x82, 0x00, 0xFF, 1.0},
        {"active high inverts", 0x01, 0xF2, 0x00, 0x00, 1.0},
        {"active high at full duty", 0x01, 0xF2, 0xFF, 0xFF, 0.0},
    };
    for (const Case& c : cases) {
        Board b(quiet());
        b.write(0x5C, c.pwmConfig);
        b.write(0x30, c.duty);
        b.write(0x40, c.config1);
        b.wait(0.25);
        EXPECT_EQ(b.read(0x30), c.dutyRegister) << c.what;
        EXPECT_DOUBLE_EQ(b.chip.pinDuty(0), c.pin) << c.what;
    }
}

TEST(ChipAutomaticControl, SpinUpStartsAFanThatMinimumDutyAloneWouldNot)
{
    // 20 % cannot start a fan at rest, so the fan turns only if spin-up, which bit 0x20 of 0x40
    // disables, briefly drives it harder.
    for (bool disabled : {false, true}) {
        PhysicsSettings s;
        s.ambient = 25.5;  // Remote1 reads 25
        Board b(s);
        b.write(0x5C, 0x02);  // Remote1, spin-up 250 ms
        b.write(0x67, 100);   // far above the temperature: off
        b.write(0x64, 51);    // 20 %, below the fan's start duty
        b.write(0x40, disabled ? 0x21 : 0x01);
        b.wait(5.0);
        ASSERT_EQ(b.tach(0), 0xFFFF);
        b.write(0x67, 25);
        b.wait(3.0);
        EXPECT_EQ(b.read(0x30), 51);
        EXPECT_EQ(b.tach(0) != 0xFFFF, !disabled) << (disabled ? "spin-up disabled" : "spin-up");
    }
}

TEST(ChipAutomaticControl, EnhancedAcousticsLimitTheChangePerRound)
{
    // From the power-on 100 % towards 128; ten rounds.
    struct Case {
        int acoustics1;
        int duty;
    };
    // Ten rounds from 255: step code 0 moves 1 per round to 245, and code 3 moves 5 to 205. Code 7
    // reaches 128 within the ten rounds. 0x07 lacks the enable bit 0x08, so the duty jumps
    // straight to 128.
    const Case cases[] = {{0x08, 245}, {0x0B, 205}, {0x0F, 128}, {0x07, 128}};  // the last not enabled
    for (const Case& c : cases) {
        Board b(quiet());
        b.write(0x5C, 0x02);
        b.write(0x67, 25);
        b.write(0x62, c.acoustics1);
        b.start();
        b.wait(1.05);
        EXPECT_EQ(b.read(0x30), c.duty) << "0x62 = " << c.acoustics1;
    }
}

TEST(ChipStatus, AReadingBeyondItsLimitsSetsItsBit)
{
    // Readings: Local 27, Remote1 25, Remote2 25, Vcc code 786 (196), 2.5V 781 (195), 12V 769
    // (192), fan 1 count 2250, fan 4 count 4154.
    struct Case {
        std::vector<std::pair<int, int>> limits;
        uint8_t status1, status2;
    };
    // The fan limits are two bytes, low then high: 0x0800 = 2048 is below fan 1's 2250, so that
    // fan counts as slow. Bit 0x80 of status 1 is set whenever any status 2 bit is.
    const Case cases[] = {
        {{{0x4F, 20}}, 0x10, 0x00},                  // Remote1 above its high limit
        {{{0x51, 26}}, 0x20, 0x00},                  // Local
        {{{0x52, 26}}, 0x40, 0x00},                  // Remote2 below its low limit
        {{{0x53, 25}}, 0x00, 0x00},                  // at the limit is within
        {{{0x49, 0xC3}}, 0x04, 0x00},                // Vcc
        {{{0x44, 0xC4}}, 0x01, 0x00},                // 2.5V low
        {{{0x4D, 0xBF}}, 0x80, 0x01},                // 12V, with OOL
        {{{0x54, 0x00}, {0x55, 0x08}}, 0x80, 0x04},  // fan 1 slower than count 2048
        {{{0x5A, 0x00}, {0x5B, 0x10}}, 0x80, 0x20},  // fan 4 slower than count 4096
        {{{0x5A, 0x40}, {0x5B, 0x10}}, 0x00, 0x00},  // fan 4 within count 4160
    };
    for (const Case& c : cases) {
        Board b(quiet());
        b.start();
        b.wait(0.15);
        ASSERT_EQ(b.read(0x41), 0);
        ASSERT_EQ(b.read(0x42), 0);
        for (auto [reg, value] : c.limits) b.write(reg, value);
        b.wait(0.1);
        EXPECT_EQ(b.read(0x41), c.status1) << "limit " << c.limits.front().first;
        EXPECT_EQ(b.read(0x42), c.status2) << "limit " << c.limits.front().first;
        EXPECT_EQ(b.chip.alertAsserted(), c.status1 != 0 || c.status2 != 0);
    }
}

TEST(ChipStatus, MasksSilenceTheAlertNotTheStatus)
{
    Board b(quiet());
    b.start();
    b.write(0x4F, 20);  // Remote1 high
    b.write(0x55, 0x08);
    b.write(0x54, 0x00);  // fan 1 slow
    b.wait(0.15);
    EXPECT_TRUE(b.chip.alertAsserted());
    // 0x74 bit 0x10 masks Remote1, and 0x75 bit 0x04 masks fan 1.
    b.write(0x74, 0x10);
    b.write(0x75, 0x04);
    b.wait(0.1);
    EXPECT_EQ(b.read(0x41), 0x10) << "OOL follows the unmasked bits of status 2";
    EXPECT_EQ(b.read(0x42), 0x04);
    EXPECT_FALSE(b.chip.alertAsserted());
}

TEST(ChipTherm, AssertionTimeGrowsWhileAboveTheLimitAndClearsWhenRead)
{
    Board b(quiet());
    b.start();
    b.wait(1.0);
    EXPECT_EQ(b.read(0x79), 0);

    b.write(0x6A, 20);  // Remote1 reads 25
    b.wait(1.0);
    // One second of assertion at 22.76 ms per count gives 43.9, which truncates to 43. Reading
    // 0x79 clears it, half a second then gives 21, and the count saturates at 255.
    EXPECT_EQ(b.read(0x79), 43);  // ten rounds of 100 ms, 22.76 ms per count
    EXPECT_EQ(b.read(0x79), 0);
    EXPECT_EQ(b.read(0x42) & 0x02, 0x02) << "OVT while THERM# is asserted";
    b.wait(0.5);
    EXPECT_EQ(b.read(0x79), 21);
    b.wait(10.0);
    EXPECT_EQ(b.read(0x79), 255);

    // Released only below the limit minus the hysteresis (4 degrees).
    b.write(0x6A, 28);
    b.read(0x79);
    b.wait(1.0);
    EXPECT_EQ(b.read(0x79), 43);
    b.write(0x6A, 30);
    b.wait(0.15);
    b.read(0x79);
    b.wait(1.0);
    EXPECT_EQ(b.read(0x79), 0);
    EXPECT_EQ(b.read(0x42) & 0x02, 0);
}

TEST(ChipTherm, ProchotPinReportsThermTimeAgainstItsLimit)
{
    Board b(quiet());
    // Bit 1 of 0x78 gives fan 4's pin the PROCHOT function, and 0x7A holds the count limit of 10:
    // 0.1 s makes 4 counts and 0.3 s makes 13.
    b.write(0x78, 0x02);
    b.write(0x7A, 10);
    b.start();
    b.wait(0.15);
    EXPECT_EQ(b.read(0x42) & 0x20, 0);
    b.write(0x6A, 20);
    b.wait(0.1);  // 4 counts: within the limit
    EXPECT_EQ(b.read(0x42) & 0x20, 0);
    b.wait(0.2);  // 13 counts
    EXPECT_EQ(b.read(0x42) & 0x20, 0x20);
}

TEST(ChipDynamicTmin, TminMovesTowardsTheOperatingPoint)
{
    // Local reads 27, Remote1 and Remote2 25; Tmin 90 everywhere.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> writes;
        double seconds;
        int tminReg;
        int tmin;
    };
    // 0x36 enables the zone; 0x33 to 0x35 are the operating points, and 0x37, or bit 0 of 0x36,
    // sets the cycle code. Tmin moves only on whole cycles: cycle code 4 leaves 90 untouched at
    // 7.95 s and takes one step by 8.05 s.
    const Case cases[] = {
        {"Remote1 above its op point, 0.5 s cycle", {{0x36, 0x20}, {0x33, 20}}, 2.05, 0x67, 86},
        {"Remote1 cycle code 1", {{0x36, 0x20}, {0x37, 0x40}, {0x33, 20}}, 2.05, 0x67, 88},
        {"Remote1 cycle code 4 from 0x36 bit 0", {{0x36, 0x21}, {0x33, 20}}, 7.95, 0x67, 90},
        {"Remote1 cycle code 4, one cycle", {{0x36, 0x21}, {0x33, 20}}, 8.05, 0x67, 89},
        {"Local cycle code 1", {{0x36, 0x40}, {0x37, 0x08}, {0x34, 20}}, 2.05, 0x68, 88},
        {"Remote2 cycle code 2", {{0x36, 0x80}, {0x37, 0x02}, {0x35, 20}}, 2.05, 0x69, 89},
        {"Remote1 below its low limit", {{0x36, 0x20}, {0x4E, 30}}, 3.05, 0x67, 93},
        {"THERM# with PROCHOT on Remote1", {{0x36, 0x24}, {0x6A, 20}}, 2.05, 0x67, 86},
        {"THERM# without PROCHOT", {{0x36, 0x20}, {0x6A, 20}}, 2.05, 0x67, 90},
        {"not enabled", {{0x36, 0x40}, {0x33, 20}}, 2.05, 0x67, 90},
    };
    for (const Case& c : cases) {
        Board b(quiet());
        for (auto [reg, value] : c.writes) b.write(reg, value);
        b.start();
        b.wait(c.seconds);
        EXPECT_EQ(b.read(c.tminReg), c.tmin) << c.what;
    }
}

TEST(ChipNoise, TheSameSeedRepeatsARun)
{
    auto run = [](uint32_t seed) {
        PhysicsSettings s;
        s.seed = seed;
        Board b(s);
        b.start();
        b.chip.setHeater(2, true);
        std::vector<int> readings;
        for (int i = 0; i < 40; ++i) {
            b.wait(0.25);
            // The order of these reads, extension before value and low byte before high, matters
            // because reading the extension or the low byte holds the other register.
            for (int reg : {0x77, 0x27, 0x76, 0x20, 0x28, 0x29}) readings.push_back(b.read(reg));
        }
        return readings;
    };
    EXPECT_EQ(run(7), run(7));
    // A different seed must change at least one of the 240 readings.
    EXPECT_NE(run(7), run(8));
}

}  // namespace
