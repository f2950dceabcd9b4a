/*
 * Turns one tick of the monitoring poll into drawing. ChipMonitor::tick reads the chip and returns
 * a MonitoringSample, and every other step only draws that sample on the controls held in
 * PollDisplay. The charts come first, then the gauge, the alarm lamps, the PWM panel and the zone
 * labels.
 */
#include "evalapp/mainwindow/monitoring_poll.h"

#include <QLabel>

#include "common/number_text.h"
#include "common/rounding.h"
#include "evalapp/link/program.h"
#include "evalapp/mainwindow/gauge_limits.h"
#include "evalapp/mainwindow/pwm_slider_panel.h"
#include "evalapp/mainwindow/visual_display_charts.h"
#include "platform/controls/lamp.h"
#include "platform/controls/strip_chart.h"
#include "platform/host/host.h"

namespace qx::app {

namespace {

// Rounded to one decimal, halves to even.
float oneDecimal(float value) { return static_cast<float>(roundHalfEven(static_cast<double>(value) * 10) / 10); }

}  // namespace

MonitoringPoll::MonitoringPoll(Program& program, const PollDisplay& display)
    : display_(display), monitor_(program.state, program.link)
{
}

void MonitoringPoll::visual_timer_Timer(double thermPeriodSeconds)
{
    // This is the tick's only call that reads the chip; it gets the THERM# period and the host
    // clock.
    const MonitoringSample sample = monitor_.tick(thermPeriodSeconds, host::hostClock());
    drawCharts(sample);
    display_.gauge.showGaugeReading(sample.readings);
    showAlarmLamps(sample.lamps);
    display_.pwm.showPwmSample(sample.pwm);
    drawZoneLabels(sample.zones);
}

void MonitoringPoll::showAlarmLamps(const std::array<bool, kDisplayItems>& lamps)
{
    // Lamp i shows alarm i; both arrays have kDisplayItems entries.
    for (size_t i = 0; i < lamps.size(); ++i) display_.lamps[i]->Value(lamps[i]);
}

void MonitoringPoll::drawCharts(const MonitoringSample& sample)
{
    const Readings& r = sample.readings;
    controls::StripChart& strip2 = display_.strip2;
    // The zones take consecutive traces starting at kTraceLocal, and the fans take consecutive
    // traces starting at kTraceFan1.
    for (int zone = 0; zone < kZones; ++zone)
        strip2.AddPoint(ChartIndexes::kTraceLocal + zone, r.temperature[static_cast<size_t>(zone)]);
    strip2.AddPoint(ChartIndexes::kTracePower, sample.processorPower);
    // The power trace is shown only in current-sense mode, which is the same case in which strip3
    // hides its 2.5V trace.
    strip2.TraceVisible(ChartIndexes::kTracePower, sample.currentMode);
    for (int fan = 0; fan < kFans; ++fan)
        strip2.AddPoint(ChartIndexes::kTraceFan1 + fan, r.fanRpm[static_cast<size_t>(fan)]);

    controls::StripChart& strip3 = display_.strip3;
    // The rail traces are numbered from 0, one for each rail.
    for (int rail = 0; rail < kRails; ++rail) strip3.AddPoint(rail, r.volts[static_cast<size_t>(rail)]);
    // In current-sense mode the processor power takes the 2.5V trace's place.
    strip3.TraceVisible(ChartIndexes::kTrace25V, !sample.currentMode);

    strip2.AddPoint(ChartIndexes::kTraceTherm, sample.thermPercent);
    // The THERM# point is added on every tick, but the label changes only when THERM# was read and
    // its trace is visible. For example, 37.25 becomes 37.2, because 372.5 rounds to the even 372.
    if (sample.thermRead && strip2.TraceVisible(ChartIndexes::kTraceTherm)) {
        strip2.LabelText(ChartIndexes::kThermLabel,
                         QString::fromStdString("THERM=" + plainNumberText(oneDecimal(sample.thermPercent)) + "%"));
    }
}

void MonitoringPoll::drawZoneLabels(const ZoneSample& zones)
{
    for (size_t z = 0; z < static_cast<size_t>(kZones); ++z) {
        // A zone whose dynamic Tmin is off shows "Disabled", while its operating point is always
        // shown as a number.
        display_.tmin[z]->setText(zones.dynamicTmin[z] ? QString::fromStdString(numberText(zones.tmin[z]))
                                                       : "Disabled");
        display_.opPoint[z]->setText(QString::fromStdString(numberText(zones.opPoint[z])));
    }
}

}  // namespace qx::app
