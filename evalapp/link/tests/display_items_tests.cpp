// The display items without a window, on the fake chip: the gauge's scale and caption of each
// item, the limit registers read as the gauge shows them, the limit codes written for the
// pointers that moved, and the clamp that keeps the pointers apart.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "evalapp/link/display_items.h"
#include "evalapp/link/tests/fake_chip_link.h"

namespace qx::app {
namespace {

using testing::BusOp;
using testing::FakeChipLink;

TEST(DisplayItems, GaugeScaleOfEachItem)
{
    const struct {
        int item;
        bool current;
        double min, max;
    } cases[] = {
        {0, false, -55, 127}, {2, true, -55, 127}, {3, false, 0, 20000}, {6, false, 0, 20000}, {7, false, 0, 8},
        {8, false, 0, 18},    {9, false, 0, 4},    {10, true, 0, 6},     {11, false, 0, 4},    {11, true, -70, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const std::optional<GaugeScale> scale = gaugeScale(c.item, c.current);
        ASSERT_TRUE(scale);
        EXPECT_EQ(scale->min, c.min);
        EXPECT_EQ(scale->max, c.max);
    }
    EXPECT_FALSE(gaugeScale(-1, false));
    EXPECT_FALSE(gaugeScale(12, false));
}

// Two decimals and "C", whole RPM, three decimals and " V", two decimals and " A" for the current
// of the 2.5V input ((volts / 0.0032 - 310) x 3.3 / 12.8), halves away from zero.
TEST(DisplayItems, GaugeReadingOfEachQuantity)
{
    Readings r;
    r.temperature = {25.25f, -2.25f, 0};
    r.fanRpm = {1499.5f, 2.5f, 0, 0};
    r.volts = {4.9921875f, 0, 1.5f, 0.0625f, 1.6f};
    const struct {
        int item;
        bool current;
        double value;
        const char* caption;
    } cases[] = {
        {0, false, 25.25, "25.25C"},  {1, true, -2.25, "-2.25C"},       {3, false, 1499.5, "1500 RPM"},
        {4, false, 2.5, "3 RPM"},     {7, false, 4.9921875, "4.992 V"}, {10, false, 0.0625, "0.063 V"},
        {11, false, 1.6f, "1.600 V"}, {11, true, 48.984375, "48.98 A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const std::optional<GaugeReading> reading = gaugeReading(c.item, c.current, r);
        ASSERT_TRUE(reading);
        EXPECT_NEAR(reading->value, c.value, 1e-4);
        EXPECT_EQ(reading->caption, c.caption);
    }
    EXPECT_FALSE(gaugeReading(12, false, r));
}

class DisplayLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s.Pulses_Measured.fill(1.0f);
        s.Pulses_Actual.fill(1.0f);
    }
    ProgramState s;
    FakeChipLink chip{s};
    DisplayLimits limits{s, chip};
};

// The limit registers as the gauge shows them, each read once: signed degrees, the fan's tach
// minimum as RPM corrected for its pulses (whole RPM), volts of the 8-bit code, amperes of the
// current sense ((code x 4 - 310) x 3.3 / 12.8).
TEST_F(DisplayLimitsTest, LimitsReadAsTheGaugeShowsThem)
{
    const struct {
        int item;
        bool current;
        std::vector<std::pair<uint8_t, uint8_t>> registers;
        float measured, actual;
        std::vector<uint8_t> lowReads, highReads;
        double low, high;
    } cases[] = {
        {0, false, {{0x50, 0x0A}, {0x51, 0x50}}, 1, 1, {0x50}, {0x51}, 10, 80},
        {2, false, {{0x52, 0x81}, {0x53, 0xF6}}, 1, 1, {0x52}, {0x53}, -127, -10},
        {3, false, {{0x54, 0x18}, {0x55, 0x15}}, 1, 1, {0x54, 0x55}, {}, 1000, 20000},  // count 5400
        {5, false, {{0x58, 0x18}, {0x59, 0x15}}, 2, 1, {0x58, 0x59}, {}, 2000, 20000},
        {6, false, {{0x5A, 0x00}, {0x5B, 0x10}}, 1, 3, {0x5A, 0x5B}, {}, 439, 20000},  // 1318.36 / 3 = 439.45
        {4, false, {{0x56, 0x18}, {0x57, 0x15}}, 2, 0, {0x56, 0x57}, {}, 0, 20000},    // no real pulses set
        {10, false, {{0x48, 0x00}, {0x49, 0xFF}}, 1, 1, {0x48}, {0x49}, 0, 255 * 0.0168f},
        {8, false, {{0x4C, 0xC0}, {0x4D, 0xD3}}, 1, 1, {0x4C}, {0x4D}, 192 * 0.0624f, 211 * 0.0624f},
        {11, false, {{0x44, 0x4D}, {0x45, 0xC0}}, 1, 1, {0x44}, {0x45}, 77 * 0.0128f, 192 * 0.0128f},
        {11, true, {{0x44, 77}, {0x45, 252}}, 1, 1, {0x44}, {0x45}, -0.515625, 179.953125},
        {11, true, {{0x44, 0}, {0x45, 255}}, 1, 1, {0x44}, {0x45}, -79.921875, 183.046875},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        s.Current_Mode = c.current;
        for (auto [reg, value] : c.registers) chip.regs[reg] = value;
        s.Pulses_Measured.fill(c.measured);
        s.Pulses_Actual.fill(c.actual);
        chip.ops.clear();
        EXPECT_DOUBLE_EQ(*limits.readLow(c.item), c.low);
        EXPECT_EQ(chip.readsInOrder(), c.lowReads);
        chip.ops.clear();
        EXPECT_DOUBLE_EQ(*limits.readHigh(c.item), c.high);
        EXPECT_EQ(chip.readsInOrder(), c.highReads);
    }
    EXPECT_FALSE(limits.readLow(12));
    EXPECT_FALSE(limits.readHigh(-1));
}

// Only the limits whose pointers moved are written, low before high: whole degrees (halves to
// even) as a two's-complement byte, the tach minimum's count for the RPM corrected for the fan's
// pulses (low byte, high byte), a rail's volts rounded down to its code, the current's code.
TEST_F(DisplayLimitsTest, WritesTheCodesOfTheMovedPointersOnly)
{
    const struct {
        const char* what;
        int item;
        bool current;
        float measured;
        LimitMove move;
        std::vector<BusOp> writes;
    } cases[] = {
        {"below zero", 0, false, 1, {true, false, -10, 80}, {{'W', 0x50, 0xF6}}},
        {"half to even", 0, false, 1, {true, false, 20.5, 80}, {{'W', 0x50, 0x14}}},
        {"half to even, up", 0, false, 1, {true, false, 21.5, 80}, {{'W', 0x50, 0x16}}},
        {"high only", 1, false, 1, {false, true, 10, 99.6}, {{'W', 0x4F, 0x64}}},
        {"both", 2, false, 1, {true, true, -55, 127}, {{'W', 0x52, 0xC9}, {'W', 0x53, 0x7F}}},
        {"fan, 2 pulses", 3, false, 2, {true, false, 1000, 20000}, {{'W', 0x54, 0x30}, {'W', 0x55, 0x2A}}},
        {"fan, 1 pulse", 4, false, 1, {true, true, 1000, 20000}, {{'W', 0x56, 0x18}, {'W', 0x57, 0x15}}},
        {"fan high", 5, false, 1, {false, true, 0, 9000}, {}},
        {"volts", 10, false, 1, {true, false, 2.0, 0}, {{'W', 0x48, 0x77}}},      // 119.05
        {"volts high", 9, false, 1, {false, true, 0, 2.2}, {{'W', 0x47, 0xBB}}},  // 187.7
        {"amperes", 11, true, 1, {true, true, 0, 180}, {{'W', 0x44, 0x4D}, {'W', 0x45, 0xFC}}},
        {"2.5V volts", 11, false, 1, {true, false, 1.0, 0}, {{'W', 0x44, 0x4E}}},  // 78.125
        {"nothing moved", 0, false, 1, {false, false, 20, 70}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s.Current_Mode = c.current;
        s.Pulses_Measured.fill(c.measured);
        chip.ops.clear();
        limits.write(c.item, c.move);
        EXPECT_EQ(chip.writes(), c.writes);
    }
}

// Fan 1 drives PWM1 (0x30), fan 2 PWM2 (0x31), fans 3 and 4 share PWM3 (0x32); the other items
// have no output, and no other output number has a duty register.
TEST(DisplayItems, FanItemsDriveTheDutyRegisterOfTheirOutput)
{
    const struct {
        int item;
        std::optional<int16_t> output;
        std::optional<uint8_t> reg;
    } cases[] = {
        {-1, std::nullopt, std::nullopt},
        {2, std::nullopt, std::nullopt},
        {3, 1, 0x30},
        {4, 2, 0x31},
        {5, 3, 0x32},
        {6, 3, 0x32},
        {7, std::nullopt, std::nullopt},
        {12, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const std::optional<int16_t> output = fanPwmOutput(c.item);
        EXPECT_EQ(output, c.output);
        if (output) {
            EXPECT_EQ(pwmDutyRegister(*output), c.reg);
        }
    }
    for (int16_t output : {-1, 0, 4}) EXPECT_EQ(pwmDutyRegister(output), std::nullopt) << output;
}

// The low pointer stays 12 % of the scale's maximum below the high one, worked in
// ten-thousandths; closer, it goes to 16 % below. The high one likewise above, in whole units.
TEST(DisplayItems, ClampKeepsThePointersApart)
{
    struct Case {
        double low, high, max;
        double value;  // where the moved pointer's zone edge goes
        bool moved;
    };
    const Case lowCases[] = {
        {38, 50, 100, 38, false},        // exactly 12 below
        {38.00004, 50, 100, 38, false},  // ten-thousandths: still 12 below
        {38.0001, 50, 100, 34, true},   {49, 50, 100, 34, true},         {-20, 50, 100, -20, false},
        {20.00004, 80, 127, 20, false}, {70, 80, 127, 80 - 20.32, true},
    };
    const Case highCases[] = {
        {20, 32, 100, 32, false},                                    // exactly 12 above
        {20, 31.6, 100, 32, false},                                  // whole units: 32
        {20.5, 31.5, 100, 32, false},                                // halves to even: 20 and 32
        {20, 31.4, 100, 36, true},    {21.5, 33.5, 100, 34, false},  // 22 and 34
        {20, 30, 127, 40, true},                                     // 15.24 + 20 rounds to 35; 20.32 + 20 to 40
    };
    for (const bool high : {false, true}) {
        for (const Case& c : high ? std::span<const Case>(highCases) : std::span<const Case>(lowCases)) {
            SCOPED_TRACE(std::string(high ? "high " : "low ") + std::to_string(high ? c.high : c.low));
            const ClampedPointer p =
                high ? clampHighPointer(c.low, c.high, c.max) : clampLowPointer(c.low, c.high, c.max);
            EXPECT_NEAR(p.value, c.value, 1e-9);
            EXPECT_EQ(p.moved, c.moved);
        }
    }
}

// A drag of an item the gauge no longer shows: the limits it writes. A zone moves both limits to
// its ends; a pointer only its own limit, kept apart from the other as the gauge keeps it.
TEST(DisplayItems, LimitsOfADragAsTheUserLeftIt)
{
    struct Case {
        const char* what;
        GaugeDrag drag;
        LimitMove move;
    };
    const Case cases[] = {
        {"zone", {GaugePart::Zone, 10, 80, 20, 70, 100}, {true, true, 20, 70}},
        {"low, apart", {GaugePart::LowPointer, -10, 80, 0, 0, 100}, {true, false, -10, 80}},
        {"low, too near the high", {GaugePart::LowPointer, 75, 80, 0, 0, 100}, {true, false, 64, 80}},
        {"high, apart", {GaugePart::HighPointer, 10, 100, 0, 0, 100}, {false, true, 10, 100}},
        {"high, too near the low", {GaugePart::HighPointer, 10, 15, 0, 0, 100}, {false, true, 10, 26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LimitMove m = limitMoveOfDrag(c.drag);
        EXPECT_EQ(m.lowMoved, c.move.lowMoved);
        EXPECT_EQ(m.highMoved, c.move.highMoved);
        EXPECT_NEAR(m.low, c.move.low, 1e-9);
        EXPECT_NEAR(m.high, c.move.high, 1e-9);
    }
}

}  // namespace
}  // namespace qx::app
