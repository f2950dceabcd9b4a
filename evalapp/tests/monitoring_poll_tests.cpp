// The monitoring poll on the simulated board: its bus order and rotation, the readings it stores
// and charts, the zone labels, the THERM# period and percentage, and the alarm lamps.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>

#include "evalapp/link/link_calls.h"
#include "evalapp/link/tests/poll_bus_order.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/monitoring_poll.h"
#include "evalapp/tests/monitor_fixture.h"
#include "platform/controls/lamp.h"

namespace qx::app {
namespace {

using Registers = std::vector<int>;

class PollTest : public testing::MonitorTest {
protected:
    void setPeriod(const QString& text) { main().controlTab().txtProcTime->setText(text); }
    QString labelText(const char* name) { return control<QLabel>(main(), name)->text(); }
};

// Each tick reads one channel of each quantity, starting from channel 1, in a fixed order; the
// THERM# count comes first at once and then once per period.
TEST_F(PollTest, FirstTicksReadTheirRegistersInBusOrder)
{
    const auto& expected = testing::kFirstTicksRegisters;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (i == 3) host.clock.advance(1.0);
        clearBus();
        tick();
        EXPECT_EQ(registersRead(), expected[i]) << "tick " << i + 1;
    }
    // Channels not read yet keep 0.
    EXPECT_EQ(state().Fan_RPM[0], 0.0f);
}

// Over many ticks, across the counters' wraps, every rotation visits each channel once in order:
// tick t reads temperature zone, PWM output and Tmin zone t mod 3, fan t mod 4 and rail t mod 5.
TEST_F(PollTest, RotationsVisitEveryChannelInOrderAcrossTheWraps)
{
    const int temperature[3] = {0x26, 0x25, 0x27};
    const int tach[4] = {0x28, 0x2A, 0x2C, 0x2E};
    const int rail[5] = {0x23, 0x24, 0x21, 0x22, 0x20};
    const int duty[3] = {0x30, 0x31, 0x32};
    const int tmin[3] = {0x68, 0x67, 0x69};
    for (int t = 1; t <= 600; ++t) {
        clearBus();
        tick();
        const Registers r = registersRead();
        ASSERT_GE(r.size(), 11u);
        ASSERT_EQ(r[1], temperature[t % 3]) << "tick " << t;
        ASSERT_EQ(r[2], tach[t % 4]) << "tick " << t;
        ASSERT_EQ(r[5], rail[t % 5]) << "tick " << t;
        ASSERT_EQ(r[8], duty[t % 3]) << "tick " << t;
        ASSERT_EQ(r[9], tmin[t % 3]) << "tick " << t;
    }
    EXPECT_EQ(tab().poll().record().Temp_Counter, 600 % 99);
    EXPECT_EQ(tab().poll().record().Fan_Counter, 0);
}

// The poll converts the chip's codes as they stand (monitoring stopped, so the chip leaves them)
// and charts every channel's latest value.
TEST_F(PollTest, TemperaturesFromWholeDegreesAndQuarters)
{
    const struct {
        int zone;
        uint8_t extension2;
        uint8_t reading;
        float celsius;
    } cases[] = {
        {0, 0x00, 0x80, -128.0f}, {1, 0x0C, 0x7F, 127.75f}, {2, 0x80, 0xFF, -1.5f},
        {2, 0x40, 0xFE, -2.25f},  {0, 0x10, 0x19, 25.25f},  {1, 0x04, 0x00, 0.25f},
    };
    const uint8_t reg[3] = {0x26, 0x25, 0x27};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reading);
        chip().poke(0x77, c.extension2);
        chip().poke(reg[c.zone], c.reading);
        ticks(3);  // every zone once
        EXPECT_EQ(state().Temp_Reading[static_cast<size_t>(c.zone)], c.celsius);
        EXPECT_EQ(lastPoint(*tab().Strip2, VisualDisplayTab::kTraceLocal + c.zone), c.celsius);
    }
}

TEST_F(PollTest, FanSpeedsFromTachCountsAndPulses)
{
    const struct {
        uint8_t low, high;
        float measured, actual;
        float rpm;
    } cases[] = {
        {0xE8, 0x03, 1, 1, 5400},                          // count 1000
        {0xE8, 0x03, 2, 1, 10800},                         // the chip counts two pulses a revolution
        {0xE8, 0x03, 2, 4, 2700},  {0xFF, 0xFF, 1, 1, 0},  // stopped
        {0xE8, 0x03, 2, 0, 0},                             // no real pulses set: no speed rather than infinity
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rpm);
        state().Pulses_Measured[1] = c.measured;
        state().Pulses_Actual[1] = c.actual;
        chip().poke(0x2A, c.low);
        chip().poke(0x2B, c.high);
        ticks(4);  // every fan once
        EXPECT_FLOAT_EQ(state().Fan_RPM[1], c.rpm);
        EXPECT_FLOAT_EQ(lastPoint(*tab().Strip2, VisualDisplayTab::kTraceFan1 + 1), c.rpm);
    }
}

// Ten bits: the value register times 4 plus the rail's two bits from its extension register.
TEST_F(PollTest, RailsFromTenBitCodes)
{
    const struct {
        int rail;
        uint8_t extensionReg, extension, valueReg, value;
        float volts;
    } cases[] = {
        {1, 0x77, 0x02, 0x24, 0xC0, 770 * 0.0156f},   // 12V: 0x77 bits 1:0
        {3, 0x76, 0x30, 0x22, 0xFF, 1023 * 0.0042f},  // Vcc: 0x76 bits 5:4
        {0, 0x76, 0x80, 0x23, 0xC0, 770 * 0.0065f},   // 5V: 0x76 bits 7:6
        {2, 0x76, 0x04, 0x21, 0x80, 513 * 0.00293f},  // Vccp: 0x76 bits 3:2
        {4, 0x76, 0x03, 0x20, 0x00, 3 * 0.0032f},     // 2.5V: 0x76 bits 1:0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rail);
        chip().poke(0x76, 0);
        chip().poke(0x77, 0);
        chip().poke(c.extensionReg, c.extension);
        chip().poke(c.valueReg, c.value);
        ticks(5);  // every rail once
        EXPECT_EQ(state().Volt_Reading[static_cast<size_t>(c.rail)], c.volts);
        EXPECT_EQ(lastPoint(*tab().Strip3, c.rail), c.volts);
    }
}

// The chip measuring with heater 1 on: the remote 1 diode warms, and each reading of it is higher
// than the one before, close to the diode's real temperature.
TEST_F(PollTest, Remote1RisesReadingAfterReadingWithHeater1On)
{
    click(main(), "Command1");  // Easy Setup: monitoring started, diodes switched in
    program().Heater_1.HeaterOn(true);
    ASSERT_TRUE(board().heaterOn(1));
    std::vector<float> readings;
    for (int t = 0; t < 18; ++t) {
        host.clock.advance(1.0);
        tick();
        if (tab().poll().record().Temp_Counter % 3 != 1) continue;  // not Remote1 this time
        readings.push_back(state().Temp_Reading[1]);
        EXPECT_NEAR(state().Temp_Reading[1], chip().physics().temperature(1), 1.0);
    }
    ASSERT_EQ(readings.size(), 6u);
    for (size_t i = 1; i < readings.size(); ++i) EXPECT_GT(readings[i], readings[i - 1]) << i;
    EXPECT_GT(readings.back(), readings.front() + 10);
}

// Tmin and operating points are signed bytes; the pair read together crosses zones (the Local
// Tmin with the Remote1 operating point). A zone without dynamic Tmin reads "Disabled".
TEST_F(PollTest, TminAndOperatingPointsWithTheirLabels)
{
    chip().poke(0x68, 40);    // Local Tmin
    chip().poke(0x67, 0x80);  // Remote1 Tmin: -128
    chip().poke(0x69, 0x2D);  // Remote2 Tmin: 45
    chip().poke(0x34, 0x3C);  // Local operating point: 60
    chip().poke(0x33, 0xFB);  // Remote1: -5
    chip().poke(0x35, 0x46);  // Remote2: 70
    state().Dyn_Tmin_On = {true, true, false};
    ticks(3);
    EXPECT_EQ(state().Tmin_Value, (std::array<int16_t, 3>{40, -128, 45}));
    EXPECT_EQ(state().Op_Point, (std::array<int16_t, 3>{60, -5, 70}));
    EXPECT_EQ(labelText("lblTmin1(0)"), " 40");
    EXPECT_EQ(labelText("lblTmin1(1)"), "-128");
    EXPECT_EQ(labelText("lblTmin1(2)"), "Disabled");
    EXPECT_EQ(labelText("lblTop(0)"), " 60");
    EXPECT_EQ(labelText("lblTop(1)"), "-5");
    EXPECT_EQ(labelText("lblTop(2)"), " 70");
}

// In current-sense mode the processor power is charted in place of the 2.5V rail, on every tick.
TEST_F(PollTest, ProcessorPowerInCurrentSenseMode)
{
    state().Volt_Reading[4] = 1.5f;  // the sense input
    state().Volt_Reading[2] = 1.2f;  // Vccp
    for (bool current : {true, false}) {
        state().Current_Mode = current;
        tab().Strip2->TraceVisible(VisualDisplayTab::kTracePower, !current);
        tab().Strip3->TraceVisible(VisualDisplayTab::kTrace25V, current);
        tick();
        EXPECT_EQ(tab().Strip2->TraceVisible(VisualDisplayTab::kTracePower), current);
        EXPECT_EQ(tab().Strip3->TraceVisible(VisualDisplayTab::kTrace25V), !current);
    }
    EXPECT_NEAR(tab().Strip2->traceGraph(VisualDisplayTab::kTracePower)->data()->at(0)->value, 48.0, 1e-4);
    // A scale of 0 gives no power rather than infinity.
    state().Power_Scale = 0;
    tick();
    EXPECT_EQ(lastPoint(*tab().Strip2, VisualDisplayTab::kTracePower), 0.0);
    // Every trace of both charts took a point on each tick.
    for (int trace = 0; trace < 9; ++trace) EXPECT_EQ(pointCount(*tab().Strip2, trace), 3) << trace;
    for (int trace = 0; trace < 5; ++trace) EXPECT_EQ(pointCount(*tab().Strip3, trace), 3) << trace;
}

// The THERM# count: a percentage of the period (at most 100) and the time in counts or
// milliseconds; label 12 shows the percentage while the THERM# trace shows.
TEST_F(PollTest, ThermCountPercentageAndTime)
{
    chip().poke(0x78, 0x02);  // fan 4's pin is THERM#: the trace shows
    enterVisualDisplay();
    ASSERT_TRUE(tab().Strip2->TraceVisible(VisualDisplayTab::kTraceTherm));
    const struct {
        uint8_t count;
        const char* period;
        int16_t mode;
        float percent;
        float time;
        const char* label;
    } cases[] = {
        {44, "1", 1, 100.0f, 44.0f, "THERM=100%"},  // 100.144 limited
        {10, "2", 1, 11.38f, 10.0f, "THERM=11.4%"},
        {10, "2", 2, 11.38f, 227.6f, "THERM=11.4%"},
        {0, " 1", 2, 0.0f, 0.0f, "THERM=0%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        setPeriod(c.period);
        state().Prochot_Mode = c.mode;
        chip().poke(0x79, c.count);
        host.clock.advance(2.0);
        tick();
        EXPECT_FLOAT_EQ(tab().poll().record().Therm_Percent, c.percent);
        EXPECT_FLOAT_EQ(state().Prochot_Time, c.time);
        EXPECT_EQ(tab().Strip2->LabelText(VisualDisplayTab::kThermLabel), c.label);
        EXPECT_FLOAT_EQ(lastPoint(*tab().Strip2, VisualDisplayTab::kTraceTherm), c.percent);
    }

    // With the trace hidden the reading is made all the same, and the label is left alone.
    tab().Strip2->TraceVisible(VisualDisplayTab::kTraceTherm, false);
    setPeriod("2");
    chip().poke(0x79, 20);
    host.clock.advance(2.0);
    tick();
    EXPECT_FLOAT_EQ(tab().poll().record().Therm_Percent, 22.76f);
    EXPECT_EQ(tab().Strip2->LabelText(VisualDisplayTab::kThermLabel), "THERM=0%");
}

// The count is read once the period has passed since the last reading; a period of 0 (or a text
// that is not a number) reads it on every tick and keeps the percentage. Every tick charts it.
TEST_F(PollTest, ThermCountIsReadOncePerPeriod)
{
    auto thermRead = [this] {
        clearBus();
        tick();
        const Registers r = registersRead();
        return !r.empty() && r.back() == 0x79;
    };
    setPeriod("1");
    chip().poke(0x79, 22);
    EXPECT_TRUE(thermRead());  // the first tick reads at once
    const float percent = tab().poll().record().Therm_Percent;
    EXPECT_FLOAT_EQ(percent, 50.072f);
    host.clock.advance(0.5);
    EXPECT_FALSE(thermRead());
    EXPECT_FLOAT_EQ(lastPoint(*tab().Strip2, VisualDisplayTab::kTraceTherm), percent);
    host.clock.advance(0.5);
    chip().poke(0x79, 11);
    EXPECT_TRUE(thermRead());  // a second after the last reading
    EXPECT_FLOAT_EQ(tab().poll().record().Therm_Percent, 25.036f);

    for (const char* period : {"0", "", "abc"}) {
        SCOPED_TRACE(period);
        setPeriod(period);
        for (int i = 0; i < 2; ++i) {
            chip().poke(0x79, 44);
            EXPECT_TRUE(thermRead());
            EXPECT_FLOAT_EQ(tab().poll().record().Therm_Percent, 25.036f);
        }
    }
    EXPECT_EQ(pointCount(*tab().Strip2, VisualDisplayTab::kTraceTherm), 9);
}

// A tick runs only while no link call is in progress; a tick that fails stops the poll with one
// box.
TEST_F(PollTest, TickSkippedWhileTheLinkIsBusyAndStoppedByAFailure)
{
    main().visual_timer->Enabled(true);
    program().calls.callBegins();  // a link call in progress
    tick();
    EXPECT_TRUE(busTransfers().empty());
    program().calls.callEnds();

    state().Dev_Address = 0x1FF;  // no such address: every link call fails before it sends
    tick();
    EXPECT_FALSE(main().visual_timer->Enabled());
    EXPECT_FALSE(main().visual_timer->running());
    EXPECT_EQ(takeBoxes(), (std::vector<host::RecordedBox>{{"Error: 6, Overflow", "QX3350 Evaluation Software"}}));
}

}  // namespace
}  // namespace qx::app
