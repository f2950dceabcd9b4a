// The monitoring poll without a window, on the fake chip: the registers a tick reads and their
// order, the sample and state it makes of known register bytes, the alarm lamps of the interrupt
// status bits, the PWM duty texts, and the THERM# count once per period.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "evalapp/link/monitoring.h"
#include "evalapp/link/tests/fake_chip_link.h"
#include "evalapp/link/tests/poll_bus_order.h"
#include "platform/host/host.h"
#include "tests/support/fake_host.h"

namespace qx::app {
namespace {

using testing::FakeChipLink;
using Registers = std::vector<uint8_t>;

class MonitoringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s.Pulses_Measured.fill(1.0f);
        s.Pulses_Actual.fill(1.0f);
        s.Slider_PWM = 1;
        s.Prochot_Mode = 1;
    }
    MonitoringSample tick(double period = 1.0) { return monitor.tick(period, clock); }

    ProgramState s;
    FakeChipLink chip{s};
    ChipMonitor monitor{s, chip};
    host::FakeClock clock;
};

// Each tick reads one channel of each quantity, from channel 1 on, in a fixed order; the THERM#
// count comes at once and then once the period has passed.
TEST_F(MonitoringTest, TicksReadTheirRegistersInBusOrder)
{
    const auto& expected = testing::kFirstTicksRegisters;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (i == 3) clock.advance(1.0);
        chip.ops.clear();
        tick();
        const std::vector<uint8_t> reads = chip.readsInOrder();
        EXPECT_EQ(std::vector<int>(reads.begin(), reads.end()), expected[i]) << "tick " << i + 1;
        EXPECT_TRUE(chip.writes().empty());
    }
    EXPECT_EQ(monitor.record().Temp_Counter, 4);
    EXPECT_EQ(monitor.record().PWM_Counter, 4);
}

// The first tick from known register bytes: Remote1, fan 2, the 12V rail, PWM2, Remote1's Tmin
// with Local's operating point, and the THERM# count.
TEST_F(MonitoringTest, SampleAndStateOfKnownRegisterBytes)
{
    chip.regs[0x77] = 0x0E;  // Remote1 quarters 3 (bits 3:2), 12V extension 2 (bits 1:0)
    chip.regs[0x25] = 0xFE;  // -2
    chip.regs[0x2A] = 0xE8;  // count 1000: 5400 RPM
    chip.regs[0x2B] = 0x03;
    s.Pulses_Measured[1] = 2;  // the chip counts two pulses a revolution: twice the speed
    chip.regs[0x24] = 0xC0;    // 192 * 4 + 2 = 770
    chip.regs[0x31] = 0x66;
    chip.regs[0x67] = 0xFB;
    chip.regs[0x34] = 0x3C;
    chip.regs[0x79] = 10;
    s.Dyn_Tmin_On = {true, true, false};
    s.Prochot_Mode = 2;
    s.Slider_PWM = 2;

    const MonitoringSample sample = tick(2.0);

    EXPECT_EQ(sample.readings.temperature, (std::array<float, 3>{0, -2.75f, 0}));
    EXPECT_EQ(s.Temp_Reading[1], -2.75f);
    EXPECT_EQ(s.Temp_Fraction, ".75");
    EXPECT_EQ(sample.readings.fanRpm, (std::array<float, 4>{0, 10800, 0, 0}));
    EXPECT_EQ(s.Fan_RPM[1], 10800);
    EXPECT_EQ(sample.readings.volts, (std::array<float, 5>{0, 770 * 0.0156f, 0, 0, 0}));
    EXPECT_EQ(s.Volt_Reading[1], 770 * 0.0156f);
    EXPECT_EQ(sample.pwm.output, 1);
    EXPECT_EQ(sample.pwm.duty, 0x66);
    EXPECT_EQ(s.PWM_Duty_Text[1], " 40%");
    EXPECT_TRUE(sample.pwm.panelShown);
    EXPECT_EQ(sample.pwm.panelText, " 40%");
    EXPECT_DOUBLE_EQ(sample.pwm.sliderValue, 102);
    EXPECT_EQ(sample.zones.tmin, (std::array<int16_t, 3>{0, -5, 0}));
    EXPECT_EQ(sample.zones.opPoint, (std::array<int16_t, 3>{60, 0, 0}));
    EXPECT_EQ(sample.zones.dynamicTmin, (std::array<bool, 3>{true, true, false}));
    EXPECT_EQ(s.Tmin_Value[1], -5);
    EXPECT_EQ(s.Op_Point[0], 60);
    EXPECT_TRUE(sample.thermRead);
    EXPECT_FLOAT_EQ(sample.thermPercent, 11.38f);  // 10 x 2.276 s / 2 s
    EXPECT_FLOAT_EQ(s.Prochot_Time, 227.6f);       // 10 x 22.76 ms
}

TEST_F(MonitoringTest, TemperaturesOfEveryZoneWithTheirQuarters)
{
    const struct {
        uint8_t extension2;
        std::array<uint8_t, 3> bytes;  // Local, Remote1, Remote2
        std::array<float, 3> celsius;
    } cases[] = {
        {0x00, {0x80, 0x7F, 0x00}, {-128, 127, 0}},
        {0xD4, {0x19, 0x00, 0xFF}, {25.25f, 0.25f, -1.75f}},  // quarters 1, 1, 3
        {0x28, {0x01, 0xFE, 0x81}, {1.5f, -2.5f, -127}},      // quarters 2, 2, 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.extension2));
        chip.regs[0x77] = c.extension2;
        chip.regs[0x26] = c.bytes[0];
        chip.regs[0x25] = c.bytes[1];
        chip.regs[0x27] = c.bytes[2];
        MonitoringSample sample;
        for (int i = 0; i < 3; ++i) sample = tick();
        EXPECT_EQ(sample.readings.temperature, c.celsius);
    }
}

// The processor power is charted with the temperatures, so it takes the rails as they stood
// before the tick's own rail reading.
TEST_F(MonitoringTest, ProcessorPowerFromTheRailsBeforeTheTick)
{
    s.Power_Scale = 0.025f;
    s.Power_Offset = 0.3f;
    s.Volt_Reading[4] = 1.5f;            // the sense input
    s.Volt_Reading[2] = 1.2f;            // Vccp
    for (int i = 0; i < 3; ++i) tick();  // 12V, Vccp (reads 0), Vcc
    s.Volt_Reading[2] = 1.2f;
    EXPECT_NEAR(tick().processorPower, (1.5 - 0.3) / 0.025 * 1.2, 1e-4);  // this tick reads 2.5V as 0
    EXPECT_NEAR(tick().processorPower, (0 - 0.3) / 0.025 * 1.2, 1e-4);
    s.Power_Scale = 0;
    EXPECT_EQ(tick().processorPower, 0.0f);
}

// Lamp n is item n's alarm: Interrupt Status 1 bits 0..6 light 2.5V, Vccp, Vcc, 5V, Remote1,
// Local, Remote2; Interrupt Status 2 bits 0, 2..5 light 12V and fans 1-4, and its diode faults
// (bits 6, 7) light Remote1 and Remote2 whatever status 1 says.
TEST_F(MonitoringTest, AlarmLampsOfTheInterruptStatusBits)
{
    const struct {
        int16_t status1, status2;
        std::vector<int> lit;
    } cases[] = {
        {0x00, 0x00, {}},
        {0x01, 0x00, {11}},
        {0x02, 0x00, {9}},
        {0x04, 0x00, {10}},
        {0x08, 0x00, {7}},
        {0x10, 0x00, {1}},
        {0x20, 0x00, {0}},
        {0x40, 0x00, {2}},
        {0x80, 0x00, {}},
        {0x00, 0x01, {8}},
        {0x00, 0x02, {}},
        {0x00, 0x04, {3}},
        {0x00, 0x08, {4}},
        {0x00, 0x10, {5}},
        {0x00, 0x20, {6}},
        {0x00, 0x40, {1}},
        {0x00, 0x80, {2}},
        {0x10, 0x40, {1}},
        {0xFF, 0xFF, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status1) + " " + std::to_string(c.status2));
        std::array<bool, 12> expected{};
        for (int lamp : c.lit) expected[static_cast<size_t>(lamp)] = true;
        EXPECT_EQ(alarmLamps(c.status1, c.status2), expected);
        chip.regs[0x41] = static_cast<uint8_t>(c.status1);
        chip.regs[0x42] = static_cast<uint8_t>(c.status2);
        EXPECT_EQ(tick().lamps, expected);
    }
}

// The duty text is the whole percentage, halves away from zero, after a blank; the panel shows
// its own output's text as last read, and the slider the percentage times 2.55.
TEST_F(MonitoringTest, DutyTextsAndThePanelsOutput)
{
    const std::pair<int16_t, const char*> texts[] = {{0, " 0%"},    {1, " 0%"},    {2, " 1%"},     {64, " 25%"},
                                                     {127, " 50%"}, {253, " 99%"}, {254, " 100%"}, {255, " 100%"}};
    for (auto [duty, text] : texts) EXPECT_EQ(dutyText(duty), text) << duty;

    chip.regs[0x30] = 100;  // 39.2 %
    chip.regs[0x31] = 0xFF;
    chip.regs[0x32] = 0;
    PwmSample pwm = monitor.readPwmDuty();  // PWM2
    EXPECT_EQ(pwm.output, 1);
    EXPECT_EQ(pwm.panelText, "");  // PWM1 not read yet
    EXPECT_EQ(pwm.sliderValue, 0);
    monitor.readPwmDuty();        // PWM3
    pwm = monitor.readPwmDuty();  // PWM1
    EXPECT_EQ(pwm.output, 0);
    EXPECT_EQ(pwm.panelText, " 39%");
    EXPECT_NEAR(pwm.sliderValue, 39 * 2.55, 1e-9);
    s.Slider_PWM = 0;
    EXPECT_FALSE(monitor.readPwmDuty().panelShown);
    EXPECT_EQ(s.PWM_Duty_Text, (std::array<std::string, 3>{" 39%", " 100%", " 0%"}));
}

// The count is read at once, then when the period has passed since the last reading; the
// percentage is limited to 100 and kept when the period is 0; the time is in counts (mode 1) or
// milliseconds (mode 2).
TEST_F(MonitoringTest, ThermCountOncePerPeriod)
{
    auto thermRead = [this](double period) {
        chip.ops.clear();
        const MonitoringSample sample = tick(period);
        const Registers r = chip.readsInOrder();
        EXPECT_EQ(sample.thermRead, !r.empty() && r.back() == 0x79);
        return sample;
    };
    chip.regs[0x79] = 22;
    MonitoringSample sample = thermRead(1.0);
    EXPECT_TRUE(sample.thermRead);
    EXPECT_FLOAT_EQ(sample.thermPercent, 50.072f);
    EXPECT_FLOAT_EQ(s.Prochot_Time, 22);
    clock.advance(0.5);
    chip.regs[0x79] = 44;
    sample = thermRead(1.0);
    EXPECT_FALSE(sample.thermRead);
    EXPECT_FLOAT_EQ(sample.thermPercent, 50.072f);
    clock.advance(0.5);
    sample = thermRead(1.0);
    EXPECT_TRUE(sample.thermRead);
    EXPECT_FLOAT_EQ(sample.thermPercent, 100.0f);  // 100.144 limited

    s.Prochot_Mode = 2;
    chip.regs[0x79] = 5;
    for (int i = 0; i < 2; ++i) {
        sample = thermRead(0.0);
        EXPECT_TRUE(sample.thermRead);
        EXPECT_FLOAT_EQ(sample.thermPercent, 100.0f);
        EXPECT_FLOAT_EQ(s.Prochot_Time, 113.8f);
    }
    EXPECT_FLOAT_EQ(monitor.record().Therm_Percent, 100.0f);
}

}  // namespace
}  // namespace qx::app
