// The "Automatic Control" window on the simulated board: the main window's "Configure Temps..."
// rules, the load at the chip's power-on values and after Easy Setup, Apply's bus writes, the
// response chart on the strip chart, and the closed loop: with a zone under automatic control
// and heater 1 on, the duty the chip drives at the measured temperature is the chart's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "evalapp/fantools/auto_wiz.h"
#include "evalapp/link/link_calls.h"
#include "evalapp/link/register_map.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/tests/monitor_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/form_timer.h"
#include "platform/controls/strip_chart.h"
#include "platform/controls/tab_control.h"

namespace qx::app {
namespace {

using Boxes = std::vector<host::RecordedBox>;
using Writes = std::vector<std::string>;

class AutoWizTest : public testing::MonitorTest {
protected:
    // PWM output n (0..2) follows behaviour code `code`, written as the program does.
    void follow(int n, int code)
    {
        const uint8_t r = reg::PwmConfig[static_cast<size_t>(n)];
        program().link.write(r, static_cast<int16_t>((program().link.read(r) & 0x1F) | code << 5));
    }
    frmAutoWiz* wizard() { return program().windows.find<frmAutoWiz>(); }
    frmAutoWiz& openWizard()
    {
        click(main(), "cmdAuto");
        frmAutoWiz* w = wizard();
        if (!w) throw std::runtime_error("the window did not open");
        return *w;
    }
    // The points of a chart trace in the order they were added.
    static std::vector<ChartPoint> points(controls::StripChart& chart, int trace)
    {
        std::vector<ChartPoint> p;
        for (auto it = chart.traceCurve(trace)->data()->constBegin(); it != chart.traceCurve(trace)->data()->constEnd();
             ++it)
            p.push_back({it->key, it->value});
        return p;
    }
};

TEST_F(AutoWizTest, NoFanUnderAutomaticControlShowsTheMessageAndLeavesNoWindow)
{
    click(main(), "cmdAuto");  // power-on: every output "Always On"
    EXPECT_EQ(takeBoxes(), (Boxes{{"There are no Fans under Auto Control", "QX3350 Evaluation Software"}}));
    EXPECT_EQ(wizard(), nullptr);
    EXPECT_TRUE(main().controlTab().cmdConfigFans->isEnabled());
    EXPECT_FALSE(state().Zone_Has_Fans[0] || state().Zone_Has_Fans[1] || state().Zone_Has_Fans[2]);
}

TEST_F(AutoWizTest, OpensOnTheLowestZoneWithAFanAndLocksConfigureFansUntilItCloses)
{
    follow(0, 5);  // PWM1: fastest of Remote1 and Remote2
    frmAutoWiz& w = openWizard();
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_FALSE(w.isHidden());
    EXPECT_FALSE(main().controlTab().cmdConfigFans->isEnabled());
    EXPECT_FALSE(w.SSTab1->TabEnabled(0));
    EXPECT_TRUE(w.SSTab1->TabEnabled(1));
    EXPECT_TRUE(w.SSTab1->TabEnabled(2));
    EXPECT_EQ(w.SSTab1->Tab(), 1);
    EXPECT_EQ(w.lblFan1[1]->text(), "Fan1");
    EXPECT_EQ(w.lblFan1[2]->text(), "Fan1");
    EXPECT_EQ(w.lblFan1[0]->text(), "0");
    EXPECT_EQ(w.SSTab1->TabCaption(1), "Remote1");
    EXPECT_TRUE(w.tmrUpdateTemp->Enabled());
    EXPECT_EQ(w.tmrUpdateTemp->Interval(), 1000);

    click(w, "cmdCancel");
    EXPECT_EQ(wizard(), nullptr);
    EXPECT_TRUE(main().controlTab().cmdConfigFans->isEnabled());
}

TEST_F(AutoWizTest, LoadAtPowerOnAndAfterEasySetup)
{
    follow(0, 1);  // PWM1 on Local
    for (bool easySetup : {false, true}) {
        SCOPED_TRACE(easySetup);
        if (easySetup) {
            click(main(), "Command1");
            program().windows.unload(frmAutoWiz::kName);
        }
        frmAutoWiz& w = openWizard();
        const QString tmin = easySetup ? "40" : "90";
        const QString op = easySetup ? "60" : "100";
        for (size_t z = 0; z < 3; ++z) {
            EXPECT_EQ(w.txtTmin[z]->text(), tmin);
            EXPECT_EQ(w.cmbTrange[z]->currentText(), QString::fromUtf8("32°C"));
            EXPECT_EQ(w.txtHystMan[z]->text(), "4");
            EXPECT_EQ(w.txtHyst[z]->text(), "4");
            EXPECT_EQ(w.txtOpPoint[z]->text(), op);
            EXPECT_EQ(w.chkOpEn[z]->Value(), 0);
            EXPECT_EQ(w.chkPHOT[z]->Value(), 0);
            EXPECT_EQ(w.cmbOpTime[z]->currentText(), ".5 Sec                1 Sec");
            EXPECT_EQ(w.txtMinTemp[z]->text(), "30");
            EXPECT_EQ(w.txtMaxTemp[z]->text(), "90");
            EXPECT_EQ(w.chkUseMax[z]->Value(), 1);
            EXPECT_TRUE(w.optFixMin[z]->Value());
            EXPECT_TRUE(w.optManual[z]->Value());
            EXPECT_FALSE(w.fraOpPoint[z]->isHidden());
        }
        EXPECT_EQ(w.cmbPWMMin[0]->count(), 1);
        EXPECT_EQ(w.cmbPWMMin[0]->itemText(0), "50 (Fan1)");
        EXPECT_EQ(w.cmbPWMMin[0]->currentText(), "50");
        EXPECT_EQ(state().Therm_Limit, (std::array<int16_t, 3>{100, 100, 100}));
    }
}

TEST_F(AutoWizTest, ApplyWritesEveryZoneInOrderWithTheRedrawHeld)
{
    follow(1, 0);  // PWM2 on Remote1
    frmAutoWiz& w = openWizard();
    w.txtTmin[1]->setText("45");
    w.cmbTrange[1]->setCurrentText(QString::fromUtf8("40°C"));
    w.txtHystMan[0]->setText("20");
    w.chkOpEn[2]->Value(1);
    w.chkPHOT[1]->Value(1);
    w.cmbOpTime[1]->setCurrentText("64 Sec              128 Sec");
    w.cmbTempSource[1]->setCurrentText("CPU");
    clearBus();
    click(w, "cmdApply");
    EXPECT_EQ(chipWrites(), (Writes{"68<-5A", "67<-2D", "69<-5A", "60<-C4", "5F<-D4", "61<-C4", "6D<-4F", "6D<-4F",
                                    "6E<-40", "34<-64", "33<-64", "35<-64", "36<-81", "37<-C0", "36<-85"}));
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_TRUE(w.tmrUpdateTemp->Enabled());
    EXPECT_EQ(state().Temp_Label[1], "CPU");
    EXPECT_FALSE(w.isHidden());

    // "OK" applies and closes; "Cancel" writes nothing.
    click(main(), "cmdAuto");
    clearBus();
    click(w, "cmdOk");
    EXPECT_EQ(chipWrites().size(), 15u);
    EXPECT_EQ(wizard(), nullptr);
    frmAutoWiz& again = openWizard();
    again.chkVIDEn[0]->Value(1);
    clearBus();
    click(again, "cmdCancel");
    EXPECT_TRUE(chipWrites().empty());
    EXPECT_TRUE(state().VID_Enable[0]);
}

// Each tick of the once-a-second redraw reads the six temperature limits, lows first; a tick that
// comes while a link call is in progress is skipped.
TEST_F(AutoWizTest, RedrawTickReadsTheLimitsAndSkipsWhileTheLinkIsBusy)
{
    follow(0, 1);
    frmAutoWiz& w = openWizard();
    clearBus();
    program().calls.callBegins();  // a link call in progress
    emit w.tmrUpdateTemp->Timer();
    program().calls.callEnds();
    EXPECT_TRUE(registersRead().empty());
    emit w.tmrUpdateTemp->Timer();
    EXPECT_EQ(registersRead(), (std::vector<int>{0x50, 0x4E, 0x52, 0x51, 0x4F, 0x53}));
    EXPECT_TRUE(w.tmrUpdateTemp->Enabled());
}

// A zone whose hysteresis is switched off (0x62 bit 5 for Local) hides its hysteresis boxes, gets
// no hysteresis write and its line starts at the minimum duty.
TEST_F(AutoWizTest, HiddenHysteresisIsNeitherDrawnNorWritten)
{
    follow(0, 1);
    program().link.write(reg::EnhanceAcoustics1, 0x20);
    frmAutoWiz& w = openWizard();
    EXPECT_TRUE(w.txtHystMan[0]->isHidden());
    EXPECT_TRUE(w.txtHyst[0]->isHidden());
    EXPECT_FALSE(w.txtHystMan[1]->isHidden());
    EXPECT_EQ(points(*w.Strip1[0], 0).front(), (ChartPoint{0, 50}));
    clearBus();
    click(w, "cmdApply");
    Writes hyst;
    for (const std::string& write : chipWrites())
        if (write.rfind("6D", 0) == 0 || write.rfind("6E", 0) == 0) hyst.push_back(write);
    EXPECT_EQ(hyst, (Writes{"6D<-44", "6E<-40"}));
}

// A recording box that also notes whether the once-a-second redraw could run while it is open.
class TimerWatchingBox final : public host::MessageBoxService {
public:
    explicit TimerWatchingBox(const FormTimer* timer) : timer_(timer) {}
    void show(const std::string& text, const std::string&, host::MsgIcon icon) override
    {
        shown.push_back(text);
        icons.push_back(icon);
        timerEnabled.push_back(timer_->Enabled());
    }
    std::vector<std::string> shown;
    std::vector<host::MsgIcon> icons;
    std::vector<bool> timerEnabled;

private:
    const FormTimer* timer_;
};

// A box in front of which the user closes the window that showed it.
class ClosingBox final : public host::MessageBoxService {
public:
    explicit ClosingBox(QWidget& window) : window_(&window) {}
    void show(const std::string& text, const std::string&, host::MsgIcon) override
    {
        shown.push_back(text);
        if (window_) window_->close();
    }
    std::vector<std::string> shown;

private:
    QPointer<QWidget> window_;
};

// The window closed in front of "Invalid Time Selection", in the middle of Apply: it is unloaded
// once Apply has returned, and nothing of it (its redraw timer included) runs again.
TEST_F(AutoWizTest, ClosedInTheInvalidTimeBoxItIsUnloadedOnceApplyHasReturned)
{
    follow(0, 6);
    frmAutoWiz& w = openWizard();
    w.cmbOpTime[1]->setCurrentText("3 Sec                 6 Sec");
    QPointer<FormTimer> redraw(w.tmrUpdateTemp);
    ClosingBox box(w);
    host::services().messageBox = &box;
    click(w, "cmdApply");
    host::services().messageBox = &host.boxes;
    EXPECT_EQ(box.shown, (std::vector<std::string>{"Invalid Time Selection", "Invalid Time Selection"}));
    EXPECT_EQ(program().windows.find<frmAutoWiz>(), nullptr);
    ASSERT_TRUE(redraw);
    EXPECT_FALSE(redraw->Enabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(redraw);
    EXPECT_TRUE(main().controlTab().cmdConfigFans->isEnabled());  // its close action ran
}

// The main window closed in front of "Invalid Time Selection", in the middle of Apply: the program
// ends there, and once Apply has returned no timer of the automatic-control window ticks again.
TEST_F(AutoWizTest, MainWindowClosedInTheInvalidTimeBoxLeavesItsRedrawStopped)
{
    follow(0, 6);
    frmAutoWiz& w = openWizard();
    w.cmbOpTime[1]->setCurrentText("3 Sec                 6 Sec");
    QPointer<FormTimer> redraw(w.tmrUpdateTemp);
    QPointer<frmAutoWiz> window(&w);
    ClosingBox box(main());
    host::services().messageBox = &box;
    click(w, "cmdApply");
    host::services().messageBox = &host.boxes;
    EXPECT_TRUE(program().windows.ended());
    ASSERT_TRUE(window);
    for (const FormTimer* timer : window->findChildren<FormTimer*>()) {
        EXPECT_FALSE(timer->Enabled()) << timer->objectName().toStdString();
        EXPECT_FALSE(timer->running()) << timer->objectName().toStdString();
    }
    ASSERT_TRUE(redraw);
    EXPECT_FALSE(redraw->Enabled());
}

TEST_F(AutoWizTest, InvalidTimeSelectionLeavesTheZonesCycleAndTheRedrawStopped)
{
    follow(0, 6);
    program().link.write(reg::DynamicTmin2, 0x40);  // Remote1's cycle code 1
    frmAutoWiz& w = openWizard();
    w.cmbOpTime[1]->setCurrentText("3 Sec                 6 Sec");
    TimerWatchingBox box(w.tmrUpdateTemp);
    host::services().messageBox = &box;
    click(w, "cmdApply");
    EXPECT_EQ(box.shown, (std::vector<std::string>{"Invalid Time Selection", "Invalid Time Selection"}));
    EXPECT_EQ(box.icons, (std::vector<host::MsgIcon>{host::MsgIcon::Critical, host::MsgIcon::Critical}));
    EXPECT_EQ(box.timerEnabled, (std::vector<bool>{false, false}));
    EXPECT_EQ(chip().peek(0x37), 0x40);
    EXPECT_EQ(chip().peek(0x36) & 1, 0);
    EXPECT_TRUE(w.tmrUpdateTemp->Enabled());
}

TEST_F(AutoWizTest, ManualChartAtPowerOnValues)
{
    follow(0, 1);  // PWM1 on Local: Tmin 90, "32°C" (2.09), minimum 50 %, THERM 100, hysteresis 4
    frmAutoWiz& w = openWizard();
    controls::StripChart& chart = *w.Strip1[0];
    const std::vector<ChartPoint> t0 = points(chart, 0);
    ASSERT_EQ(t0.size(), 87u + 5 + 7 + 25);
    EXPECT_EQ(t0[86], (ChartPoint{86, 0}));
    EXPECT_EQ(t0[87], (ChartPoint{86, 50}));
    EXPECT_EQ(t0[91], (ChartPoint{90, 50}));
    for (int x = 90; x <= 96; ++x) EXPECT_NEAR(t0[size_t(92 + x - 90)].y, 50 + (x - 90) * 50.0 / 23, 1e-4) << x;
    EXPECT_EQ(t0[99], (ChartPoint{96, 100}));
    EXPECT_EQ(t0.back(), (ChartPoint{120, 100}));
    EXPECT_TRUE(points(chart, kLowLimitTrace).empty());  // 0x81: below zero
    EXPECT_EQ(points(chart, kHighLimitTrace).front(), (ChartPoint{127, 0}));
    EXPECT_EQ(points(chart, kThermTrace).size(), 101u);
    EXPECT_EQ(points(chart, kThermTrace).front(), (ChartPoint{100, 0}));

    // A Trange of no code clears the chart; hiding the best-fit traces lasts across redraws.
    w.cmbTrange[0]->setCurrentText("12");
    w.Plot_Fan_Response();
    EXPECT_TRUE(points(chart, 0).empty());
    w.chkShowBestFit[0]->Value(0);
    w.cmbTrange[0]->setCurrentText(QString::fromUtf8("32°C"));
    w.tmrUpdateTemp_Timer();
    EXPECT_FALSE(chart.TraceVisible(0));
    EXPECT_FALSE(points(chart, 0).empty());
    w.chkShowTemp[0]->Value(1);
    EXPECT_EQ(chart.LabelText(kTempLabel), "Temp");
}

TEST_F(AutoWizTest, BestFitShowsItsResultsAndApplyWritesThem)
{
    follow(0, 0);                                      // PWM1 on Remote1
    program().link.write(reg::PwmMinimumDuty[0], 64);  // 25 %
    frmAutoWiz& w = openWizard();
    w.optBestFit[1]->Value(true);
    EXPECT_TRUE(w.fraManual[1]->isHidden());
    EXPECT_FALSE(w.fraAuto[1]->isHidden());
    w.chkUseMid[1]->Value(1);  // clears "Use" max; fix stays at the minimum
    EXPECT_EQ(w.chkUseMax[1]->Value(), 0);
    w.optFixMid[1]->Value(true);
    EXPECT_EQ(w.lblCalcTmin[1]->text(), QString::fromUtf8("32°C"));
    EXPECT_EQ(w.lblCalcTrange[1]->text(), "1.26");
    EXPECT_EQ(w.lblTrangeBits[1]->text(), "1 1 1 0");
    controls::StripChart& chart = *w.Strip1[1];
    EXPECT_EQ(points(chart, 0).front(), (ChartPoint{0, 0}));
    EXPECT_EQ(points(chart, 3).back(), (ChartPoint{120, 100}));

    // Min typed equal to Mid moves Mid up.
    w.txtMinTemp[1]->setText("60");
    EXPECT_EQ(w.txtMidTemp[1]->text(), "61");
    w.txtMinTemp[1]->setText("30");
    w.txtMidTemp[1]->setText("60");

    clearBus();
    click(w, "cmdApply");
    const Writes writes = chipWrites();
    ASSERT_GE(writes.size(), 5u);
    EXPECT_EQ(writes[1], "67<-20");
    EXPECT_EQ(writes[4], "5F<-E4");
    EXPECT_EQ(state().Wiz_Use_Mode[1], 1);
    EXPECT_EQ(state().Wiz_Fix_Mode[1], 1);
}

// A number too large for a step of one to change its text, typed into Min and then into Max (or
// the other way round): the box changed last steps to the nearest end of the 16-bit range, so
// the two end apart and the window goes on.
TEST_F(AutoWizTest, LargeTemperaturesTypedIntoBothEndsEndApart)
{
    follow(0, 0);  // PWM1 on Remote1
    frmAutoWiz& w = openWizard();
    const struct {
        const char* text;
        bool maxLast;  // typed into Min first, then into Max
        const char* min;
        const char* max;
    } cases[] = {
        {"1E+16", true, "1E+16", "1.00000000000001E+16"},    {"1E+16", false, "9.9999999999999E+15", "1E+16"},
        {"2E+15", true, "2E+15", "2.00000000000002E+15"},    {"-1E+16", true, "-1E+16", "-9.9999999999999E+15"},
        {"1E+308", true, "1E+308", "1.00000000000001E+308"}, {"1E+15", true, "1E+15", "1.00000000000001E+15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.maxLast ? " min, then max" : " max, then min"));
        w.txtMinTemp[1]->setText("30");
        w.txtMaxTemp[1]->setText("90");
        QLineEdit* first = c.maxLast ? w.txtMinTemp[1] : w.txtMaxTemp[1];
        QLineEdit* last = c.maxLast ? w.txtMaxTemp[1] : w.txtMinTemp[1];
        first->setText(c.text);
        last->setText(c.text);
        EXPECT_EQ(w.txtMinTemp[1]->text().toStdString(), c.min);
        EXPECT_EQ(w.txtMidTemp[1]->text(), "60");
        EXPECT_EQ(w.txtMaxTemp[1]->text().toStdString(), c.max);
    }
}

// The closed loop: Remote1 under automatic control of PWM1 (fan 1 cools diode 1), heater 1 warming
// that diode. At every conversion the duty the chip drives at the temperature it measures lies
// within one slope step of the chart's curve at that temperature. Below the hysteresis band the
// fan is off on both; inside the band the chip still keeps the fan off while the zone warms, and
// the chart shows the band's other side (the minimum duty while the zone cools).
TEST_F(AutoWizTest, TheChipDrivesTheDutyTheChartShows)
{
    click(main(), "Command1");                         // Easy Setup: monitoring on, Tmin 40 everywhere
    program().link.write(reg::PwmMinimumDuty[0], 51);  // 20 %
    follow(0, 0);
    frmAutoWiz& w = openWizard();
    ASSERT_EQ(w.SSTab1->Tab(), 1);
    w.cmbTrange[1]->setCurrentText(QString::fromUtf8("20°C"));  // 3.35 % per degree
    click(w, "cmdApply");
    w.Plot_Fan_Response();
    const std::vector<ChartPoint> curve = points(*w.Strip1[1], 0);
    const auto chartDuty = [&](int t) {
        double duty = -1;
        for (const ChartPoint& p : curve)
            if (p.x == t) duty = std::max(duty, p.y);
        return duty;
    };
    constexpr double kStep = 3.35;

    main().controlTab().chkHeat1->Value(1);
    int onRamp = 0, off = 0;
    for (int second = 0; second < 180; ++second) {
        host.clock.advance(1.0);
        const int t = static_cast<int8_t>(program().link.read(reg::Temperature[1]));
        const double duty = program().link.read(reg::PwmDuty[0]) / 2.55;
        if (t >= 36 && t < 40) continue;  // the hysteresis band
        EXPECT_NEAR(duty, chartDuty(t), kStep) << "at " << t << " degrees C after " << second << " s";
        if (t > 40 && t < 63) ++onRamp;
        if (t < 36) ++off;
    }
    EXPECT_GT(off, 0);
    EXPECT_GT(onRamp, 10);
}

}  // namespace
}  // namespace qx::app
