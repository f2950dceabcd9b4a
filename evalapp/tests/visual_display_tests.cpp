// The "Visual Display" tab on the simulated board: display items, the gauge's scale, pointers and
// caption, the limit registers written by dragging, the tab's set-up, and the charts' labels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <QCursor>

#include "evalapp/link/tests/program_on_board.h"
#include "evalapp/tests/monitor_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "platform/controls/lamp.h"
#include "platform/controls/slider.h"
#include "platform/controls/tests/mouse.h"

namespace qx::app {
namespace {

using controls::Gauge;
using Writes = std::vector<std::string>;

class VisualDisplayTest : public testing::MonitorTest {
protected:
    // The user moved an element of the gauge to these values.
    void move(int element, double value, double end = 0)
    {
        gauge().Element(element);
        if (element == Gauge::kZone0 || element == Gauge::kZone1) {
            gauge().ZoneStart(value);
            gauge().ZoneEnd(end);
        } else {
            gauge().PointerValue(value);
        }
        emit gauge().Change();
    }
};

TEST_F(VisualDisplayTest, SelectingAnItemShowsItsChartAndPollsEvery10ms)
{
    const struct {
        int item;
        bool current;
        bool strip2;
        int16_t sliderOutput;  // the PWM panel's output after the click
        double min, max;
    } cases[] = {
        {0, false, true, 1, -55, 127}, {6, false, true, 3, 0, 20000}, {4, true, true, 2, 0, 20000},
        {10, false, false, 2, 0, 6},   {11, false, false, 2, 0, 4},   {11, true, true, 2, -70, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        state().Current_Mode = c.current;
        select(c.item);
        EXPECT_EQ(state().Visual_Item, c.item);
        for (int i = 0; i < VisualDisplayTab::kItems; ++i)
            EXPECT_EQ(backColour(*tab().visualdisplaytext[static_cast<size_t>(i)]),
                      i == c.item ? kColourGreen : kColourWorkspace)
                << i;
        EXPECT_EQ(tab().Strip2->isHidden(), !c.strip2);
        EXPECT_EQ(tab().Strip3->isHidden(), c.strip2);
        EXPECT_EQ(state().Slider_PWM, c.sliderOutput);
        EXPECT_EQ(gauge().Min(), c.min);
        EXPECT_EQ(gauge().Max(), c.max);
        EXPECT_TRUE(main().visual_timer->Enabled());
        EXPECT_EQ(main().visual_timer->Interval(), 10);
    }
}

// Both charts show the last minute of the poll across their width and keep ten minutes of it,
// for the user to zoom out to with the wheel.
TEST_F(VisualDisplayTest, ChartsShowTheLastMinuteAndKeepTenMinutes)
{
    select(0);
    const int periodMs = main().visual_timer->Interval();
    for (controls::StripChart* chart : {tab().Strip2, tab().Strip3}) {
        SCOPED_TRACE(chart->objectName().toStdString());
        EXPECT_EQ(chart->VisiblePoints() * periodMs, 60 * 1000);
        EXPECT_GE(controls::StripChart::kHistoryPoints * periodMs, 10 * 60 * 1000);
    }
}

// Selecting an item puts the gauge on the item's scale with its limit registers on the pointers
// (held within the scale) and on both zones.
TEST_F(VisualDisplayTest, PointersShowTheLimitRegisters)
{
    const struct {
        int item;
        bool current;
        std::vector<std::pair<uint8_t, uint8_t>> registers;
        float pulsesMeasured;
        double low, high;
        float pulsesActual = 1;
    } cases[] = {
        {0, false, {{0x50, 0x0A}, {0x51, 0x50}}, 2, 10, 80},
        {1, false, {{0x4E, 0xF6}, {0x4F, 0x7F}}, 2, -10, 127},
        {2, false, {{0x52, 0x81}, {0x53, 0x80}}, 2, -55, -55},  // -127 and -128, below the scale
        {3, false, {{0x54, 0x18}, {0x55, 0x15}}, 1, 1000, 20000},
        {5, false, {{0x58, 0x18}, {0x59, 0x15}}, 2, 2000, 20000},
        {6, false, {{0x5A, 0xFF}, {0x5B, 0xFF}}, 2, 0, 20000},
        {4, false, {{0x56, 0x18}, {0x57, 0x15}}, 2, 0, 20000, 0},  // no real pulses set: no speed
        {10, false, {{0x48, 0x00}, {0x49, 0xFF}}, 2, 0, 255 * 0.0168f},
        {11, false, {{0x44, 0x4D}, {0x45, 0xC0}}, 2, 77 * 0.0128f, 192 * 0.0128f},
        {11, true, {{0x44, 77}, {0x45, 252}}, 2, -0.515625, 179.953125},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        state().Current_Mode = c.current;
        for (auto [reg, value] : c.registers) chip().poke(reg, value);
        state().Pulses_Measured.fill(c.pulsesMeasured);
        state().Pulses_Actual.fill(c.pulsesActual);
        select(c.item);
        EXPECT_DOUBLE_EQ(pointer(Gauge::kLowPointer), c.low);
        EXPECT_DOUBLE_EQ(pointer(Gauge::kHighPointer), c.high);
        for (int z : {Gauge::kZone0, Gauge::kZone1}) {
            EXPECT_DOUBLE_EQ(zone(z).first, c.low) << z;
            EXPECT_DOUBLE_EQ(zone(z).second, c.high) << z;
        }
    }
}

// The gauge's caption: two decimals and "C", whole RPM, three decimals and " V", two decimals and
// " A", each rounded with halves away from zero.
TEST_F(VisualDisplayTest, GaugeValueAndCaptionOfTheSelectedItem)
{
    const struct {
        int item;
        bool current;
        float value;
        const char* caption;
    } cases[] = {
        {0, false, 25.25f, "25.25C"},       {1, false, -2.25f, "-2.25C"}, {2, false, 0.0f, "0.00C"},
        {3, false, 1499.5f, "1500 RPM"},    {4, false, 2.5f, "3 RPM"},    {10, false, 0.0625f, "0.063 V"},
        {10, false, 4.9921875f, "4.992 V"}, {11, false, 2.5f, "2.500 V"}, {11, true, 310 * 0.0032f, "0.00 A"},
        {11, true, 1.6f, "48.98 A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        state().Current_Mode = c.current;
        state().Visual_Item = static_cast<int16_t>(c.item);
        if (c.item <= 2) state().Temp_Reading[static_cast<size_t>(c.item)] = c.value;
        else if (c.item <= 6) state().Fan_RPM[static_cast<size_t>(c.item - 3)] = c.value;
        else state().Volt_Reading[static_cast<size_t>(c.item - 7)] = c.value;
        tab().Update_Visual_Display(0);
        EXPECT_EQ(gauge().Caption(), c.caption);
        if (!c.current) {
            EXPECT_EQ(gauge().Value(), c.value);
        }
    }
}

// The user drags a limit pointer with the mouse: its register gets the code of the new value and
// the other limit is left as it is.
TEST_F(VisualDisplayTest, DraggingALimitPointerWritesItsRegisterOnly)
{
    using namespace controls::testing;
    chip().poke(0x50, 0x81);  // -127: below the gauge's scale, so the pointer cannot show it
    chip().poke(0x51, 0x50);
    main().Main_Form_Tab->Tab(MainForm::kVisualDisplayTab);
    select(0);
    ASSERT_GT(gauge().height(), 150);

    clearBus();
    const int x = gauge().elementPoint(Gauge::kHighPointer).x();
    press(&gauge(), gauge().elementPoint(Gauge::kHighPointer));
    moveTo(&gauge(), {x, gauge().positionOf(60)});
    moveTo(&gauge(), {x, gauge().positionOf(40)});
    release(&gauge(), {x, gauge().positionOf(40)});

    // The pointer's place in whole degrees, halves to even.
    const double high = pointer(Gauge::kHighPointer);
    EXPECT_NEAR(high, 40, 1.5);
    const double degrees = std::nearbyint(high);
    const auto code = static_cast<uint8_t>(degrees);
    EXPECT_EQ(chipWrites(), (Writes{"51<-" + testing::hexByte(code)}));
    EXPECT_EQ(chip().peek(0x51), code);
    EXPECT_EQ(chip().peek(0x50), 0x81);
    EXPECT_EQ(zone(Gauge::kZone0).second, degrees);
}

// Moving an element writes the limit registers of the pointers it moved: the low pointer stays
// 12 % of the scale's maximum below the high one (else 16 % below), the high one as much above
// (in whole units); a zone moves both pointers.
TEST_F(VisualDisplayTest, MovedPointersWriteTheirLimitCodes)
{
    const struct {
        const char* what;
        int item;
        bool current;
        float pulsesMeasured;
        std::vector<std::pair<uint8_t, uint8_t>> registers;
        int element;
        double value, end;
        Writes writes;
        double low, high;  // the pointers after
    } cases[] = {
        {"below zero", 0, false, 2, {{0x50, 0x0A}, {0x51, 0x50}}, Gauge::kLowPointer, -10, 0, {"50<-F6"}, -10, 80},
        {"half to even", 0, false, 2, {{0x50, 0x0A}, {0x51, 0x50}}, Gauge::kLowPointer, 20.5, 0, {"50<-14"}, 20.5, 80},
        {"low too close",
         0,
         false,
         2,
         {{0x50, 0x0A}, {0x51, 0x50}},
         Gauge::kLowPointer,
         70,
         0,
         {"50<-3C"},
         80 - 20.32,
         80},
        {"high too close", 0, false, 2, {{0x50, 0x14}, {0x51, 0x50}}, Gauge::kHighPointer, 30, 0, {"51<-28"}, 20, 40},
        {"high, low off scale",
         0,
         false,
         2,
         {{0x50, 0x81}, {0x51, 0x7F}},
         Gauge::kHighPointer,
         100,
         0,
         {"51<-64"},
         -55,
         100},
        {"zone", 1, false, 2, {{0x4E, 0x0A}, {0x4F, 0x50}}, Gauge::kZone0, 15, 70, {"4E<-0F", "4F<-46"}, 15, 70},
        {"fan, 2 pulses",
         3,
         false,
         2,
         {{0x54, 0xFF}, {0x55, 0xFF}},
         Gauge::kLowPointer,
         1000,
         0,
         {"54<-30", "55<-2A"},
         1000,
         20000},
        {"fan, 1 pulse",
         4,
         false,
         1,
         {{0x56, 0xFF}, {0x57, 0xFF}},
         Gauge::kLowPointer,
         1000,
         0,
         {"56<-18", "57<-15"},
         1000,
         20000},
        {"fan high", 5, false, 2, {{0x58, 0xFF}, {0x59, 0xFF}}, Gauge::kHighPointer, 9000, 0, {}, 0, 20000},
        {"volts, high in whole volts",
         9,
         false,
         2,
         {{0x46, 205}, {0x47, 0xFF}},
         Gauge::kHighPointer,
         2.2,
         0,
         {"47<-BB"},
         205 * 0.01172f,
         2.2},
        {"volts",
         10,
         false,
         2,
         {{0x48, 0x00}, {0x49, 0xFC}},
         Gauge::kLowPointer,
         2.0,
         0,
         {"48<-77"},
         2.0,
         252 * 0.0168f},
        {"volts too close",
         10,
         false,
         2,
         {{0x48, 0x00}, {0x49, 0xFA}},
         Gauge::kLowPointer,
         4.0,
         0,
         {"48<-C0"},
         4.2 - 0.96,
         250 * 0.0168f},
        {"amperes low", 11, true, 2, {{0x44, 0x00}, {0x45, 0xFF}}, Gauge::kLowPointer, 0, 0, {"44<-4D"}, 0, 180},
        {"amperes high", 11, true, 2, {{0x44, 0x00}, {0x45, 0xFF}}, Gauge::kHighPointer, 180, 0, {"45<-FC"}, -70, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state().Current_Mode = c.current;
        state().Pulses_Measured.fill(c.pulsesMeasured);
        for (auto [reg, value] : c.registers) chip().poke(reg, value);
        select(c.item);
        clearBus();
        move(c.element, c.value, c.end);
        EXPECT_EQ(chipWrites(), c.writes);
        EXPECT_NEAR(pointer(Gauge::kLowPointer), c.low, 1e-6);
        EXPECT_NEAR(pointer(Gauge::kHighPointer), c.high, 1e-6);
        EXPECT_EQ(zone(Gauge::kZone0), zone(Gauge::kZone1));
    }
}

// With the parallel-port link the limits are written when the user lets go (change); with the
// motherboard link on every step of the drag (scroll), which also puts the default pointer back.
TEST_F(VisualDisplayTest, TheLinkDecidesWhichNotificationWrites)
{
    const struct {
        int16_t medium;
        bool scroll;
        bool writes;
    } cases[] = {{1, false, true}, {1, true, false}, {0, true, true}, {0, false, false}};
    chip().poke(0x50, 0x0A);
    chip().poke(0x51, 0x50);
    select(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.medium) + (c.scroll ? " scroll" : " change"));
        state().Link_Medium = c.medium;
        main().setCursor(Qt::PointingHandCursor);
        clearBus();
        gauge().Element(Gauge::kLowPointer);
        gauge().PointerValue(20);
        if (c.scroll) emit gauge().Scroll();
        else emit gauge().Change();
        EXPECT_EQ(chipWrites(), c.writes ? Writes{"50<-14"} : Writes{});
        EXPECT_EQ(main().cursor().shape(), c.scroll ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
}

// A message loop whose first turn runs the user's next drag step.
class DragStepLoop final : public host::MessageLoop {
public:
    std::function<void()> step;
    void processEvents() override
    {
        if (!step) return;
        auto next = std::move(step);
        step = nullptr;
        next();
    }
};

// A transfer that runs the message loop lets the next drag step in while the link is busy: that
// step writes nothing then (no refused transfer, no error box), and the write in progress sends
// the latest position when it has ended.
TEST_F(VisualDisplayTest, ADragStepDuringAWriteIsSentWhenTheWriteEnds)
{
    for (const bool slider : {false, true}) {
        SCOPED_TRACE(slider ? "slider" : "gauge");
        chip().poke(0x50, 0x0A);
        chip().poke(0x51, 0x50);
        select(slider ? 3 : 0);
        state().Link_Medium = 0;  // every step of a drag writes
        if (slider) {
            tab().analog_output_slider->Caption("Fan1");
            state().PWM_Manual[0] = true;
        }
        auto protocol = program().link.PrinterProtocol();
        protocol->RelativeDelayOn(true);  // the transfer's pauses run the message loop
        protocol->Delay(1);
        DragStepLoop loop;
        host::MessageLoop* saved = host::services().messageLoop;
        host::services().messageLoop = &loop;
        auto dragTo = [&](double v) {
            if (slider) {
                tab().analog_output_slider->Value(v);
                emit tab().analog_output_slider->Scroll();
            } else {
                gauge().Element(Gauge::kLowPointer);
                gauge().PointerValue(v);
                emit gauge().Scroll();
            }
        };
        loop.step = [&] { dragTo(25); };
        clearBus();
        dragTo(20);
        host::services().messageLoop = saved;
        protocol->RelativeDelayOn(false);
        protocol->Delay(0);

        EXPECT_TRUE(takeBoxes().empty());
        EXPECT_FALSE(loop.step);  // the second step came during the first write
        const uint8_t reg = slider ? 0x30 : 0x50;
        EXPECT_EQ(chip().peek(reg), 25);
        const Writes writes = chipWrites();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back(), testing::hexByte(reg) + "<-19");
    }
}

// Entering the tab starts the poll when monitoring runs in the chip, unless a log keeps the
// poll's state; the interval is left as it is.
TEST_F(VisualDisplayTest, EnteringTheTabStartsThePollWhenTheChipMonitors)
{
    const struct {
        bool savedVisualTimer;
        bool easySetupDone;
        uint8_t config1;
        bool enabled;
    } cases[] = {
        {false, false, 0x00, false},
        {false, false, 0x01, true},
        {false, true, 0x00, true},
        {true, true, 0x01, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.savedVisualTimer) + std::to_string(c.easySetupDone) + std::to_string(c.config1));
        main().visual_timer->Enabled(false);
        state().Saved_Visual_Timer = c.savedVisualTimer;
        state().Easy_Setup_Done = c.easySetupDone;
        chip().poke(0x40, c.config1);
        main().Main_Form_Tab->Tab(MainForm::kMainTab);
        enterVisualDisplay();
        EXPECT_EQ(main().visual_timer->Enabled(), c.enabled);
        EXPECT_EQ(main().visual_timer->Interval(), 50);
    }
}

// Fan 4's pin as THERM# (Configuration 3 bit 1): fan 4's item and lamp give way to the THERM#
// percentage on the chart.
TEST_F(VisualDisplayTest, EnteringTheTabFollowsFan4sPin)
{
    for (uint8_t config3 : {0x02, 0x00, 0x03}) {
        SCOPED_TRACE(config3);
        const bool therm = config3 & 0x02;
        chip().poke(0x78, config3);
        main().Main_Form_Tab->Tab(MainForm::kMainTab);
        enterVisualDisplay();
        EXPECT_EQ(tab().visualdisplaytext[VisualDisplayTab::kFan4Item]->isHidden(), therm);
        EXPECT_EQ(tab().SSPanel11[VisualDisplayTab::kFan4Item]->isHidden(), therm);
        EXPECT_EQ(tab().Strip2->TraceVisible(VisualDisplayTab::kTraceTherm), therm);
        EXPECT_EQ(tab().Strip2->LabelText(VisualDisplayTab::kThermLabel), therm ? "THERM%" : "");
    }
}

// The first entry sets up the chart and selects item 0 (dark green); later entries keep the
// selection and the chart's history. Every entry stops the continuous register read, saving its
// state.
TEST_F(VisualDisplayTest, FirstEntrySetsUpOnceAndEveryEntryStopsTheRegisterRead)
{
    ASSERT_TRUE(main().Timer3->Enabled());
    state().Visual_Item = 5;
    tick();  // a point on every trace
    enterVisualDisplay();
    EXPECT_FALSE(main().Timer3->Enabled());
    EXPECT_EQ(state().Visual_Item, 0);
    EXPECT_EQ(backColour(*tab().visualdisplaytext[0]), kColourDarkGreen);
    EXPECT_EQ(pointCount(*tab().Strip2, VisualDisplayTab::kTraceLocal), 0);
    EXPECT_EQ(tab().Strip2->AxisMin(0), -20);
    EXPECT_EQ(tab().Strip2->AxisMax(0), 120);

    select(4);
    tick();
    main().Main_Form_Tab->Tab(MainForm::kMainTab);
    enterVisualDisplay();
    EXPECT_EQ(state().Visual_Item, 4);
    EXPECT_EQ(backColour(*tab().visualdisplaytext[4]), kColourGreen);
    EXPECT_EQ(gauge().Max(), 20000);
    EXPECT_EQ(pointCount(*tab().Strip2, VisualDisplayTab::kTraceLocal), 1);
}

// The item captions and Strip2's labels follow the user's names (trimmed) at each entry; the
// 2.5V captions follow the current-sense mode.
TEST_F(VisualDisplayTest, EnteringTheTabTakesTheUsersNamesAndTheCurrentSenseCaptions)
{
    state().Fan_Label = {"  CPU Fan ", "Fan2", "Case", "Rear  "};
    state().Temp_Label = {"Local", " Board ", "GPU"};
    state().Current_Mode = true;
    enterVisualDisplay();
    const std::pair<int, const char*> items[] = {{3, "CPU Fan"}, {5, "Case"}, {6, "Rear"},
                                                 {1, "Board"},   {2, "GPU"},  {11, "Current"}};
    for (auto [item, caption] : items)
        EXPECT_EQ(tab().visualdisplaytext[static_cast<size_t>(item)]->text(), caption) << item;
    const std::pair<int, const char*> labels[] = {
        {11, "CPU Fan"}, {7, "Case"}, {8, "Rear"}, {2, "Board"}, {5, "GPU"}, {9, "Proc Power (W)"}, {0, "Temperature"}};
    for (auto [label, text] : labels) EXPECT_EQ(tab().Strip2->LabelText(label), text) << label;
    EXPECT_EQ(tab().Strip3->LabelText(VisualDisplayTab::k25VLabel), "");

    state().Current_Mode = false;
    enterVisualDisplay();
    EXPECT_EQ(tab().visualdisplaytext[VisualDisplayTab::k25VItem]->text(), "2.5V");
    EXPECT_EQ(tab().Strip2->LabelText(VisualDisplayTab::kPowerLabel), "");
    EXPECT_EQ(tab().Strip3->LabelText(VisualDisplayTab::k25VLabel), "2.5V");
}

// Strip2's labels keep their height as a fraction of their axis when the user zooms: those of
// the left axis as a fraction of its maximum, those of the right axis of its range.
TEST_F(VisualDisplayTest, LabelsKeepTheirPlaceWhenTheUserZooms)
{
    controls::StripChart& chart = *tab().Strip2;
    std::vector<double> before;
    for (int i = 0; i < chart.LabelCount(); ++i) before.push_back(chart.LabelPosition(i));
    emit chart.RangeChanged();  // no change of range: every label stays (the fractions are single)
    for (int i = 0; i < chart.LabelCount(); ++i)
        EXPECT_NEAR(chart.LabelPosition(i), before[static_cast<size_t>(i)], 1e-3) << i;

    ASSERT_EQ(before[VisualDisplayTab::kThermLabel], 60);  // on the left axis, 0.5 of 120
    ASSERT_EQ(before[11], 7800);                           // on the right axis, 0.78 of 0..10000
    chart.AxisMax(0, 60);
    chart.AxisMin(1, 1000);
    chart.AxisMax(1, 5000);
    emit chart.RangeChanged();
    EXPECT_DOUBLE_EQ(chart.LabelPosition(VisualDisplayTab::kThermLabel), 30);
    EXPECT_NEAR(chart.LabelPosition(11), 0.78 * 4000 + 1000, 1e-3);
    EXPECT_NEAR(chart.LabelPosition(3), 0.94 * 4000 + 1000, 1e-3);  // "RPM"
}

}  // namespace
}  // namespace qx::app
