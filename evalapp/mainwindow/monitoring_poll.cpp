#include "evalapp/mainwindow/monitoring_poll.h"

#include <QLabel>
#include <QLineEdit>

#include "common/number_text.h"
#include "common/rounding.h"
#include "evalapp/link/program.h"
#include "evalapp/mainwindow/gauge_limits.h"
#include "evalapp/mainwindow/main_window_parts.h"
#include "evalapp/mainwindow/pwm_slider_panel.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "platform/controls/strip_chart.h"
#include "platform/host/host.h"

namespace qx::app {

namespace {

// Rounded to one decimal, halves to even.
float oneDecimal(float value) { return static_cast<float>(roundHalfEven(static_cast<double>(value) * 10) / 10); }

}  // namespace

MonitoringPoll::MonitoringPoll(MainWindowParts& form, VisualDisplayTab& tab)
    : form_(form), tab_(tab), monitor_(form.program().state, form.program().link)
{
}

void MonitoringPoll::visual_timer_Timer()
{
    const double period = numberOf(form_.thermPeriodText());
    const MonitoringSample sample = monitor_.tick(period, host::hostClock());
    drawCharts(sample);
    tab_.gaugeLimits().showGaugeReading(sample.readings);
    tab_.showAlarmLamps(sample.lamps);
    tab_.pwmPanel().showPwmSample(sample.pwm);
    drawZoneLabels(sample.zones);
}

void MonitoringPoll::drawCharts(const MonitoringSample& sample)
{
    const Readings& r = sample.readings;
    controls::StripChart& strip2 = *tab_.Strip2;
    for (int zone = 0; zone < kZones; ++zone)
        strip2.AddPoint(VisualDisplayTab::kTraceLocal + zone, r.temperature[static_cast<size_t>(zone)]);
    strip2.AddPoint(VisualDisplayTab::kTracePower, sample.processorPower);
    strip2.TraceVisible(VisualDisplayTab::kTracePower, sample.currentMode);
    for (int fan = 0; fan < kFans; ++fan)
        strip2.AddPoint(VisualDisplayTab::kTraceFan1 + fan, r.fanRpm[static_cast<size_t>(fan)]);

    controls::StripChart& strip3 = *tab_.Strip3;
    for (int rail = 0; rail < kRails; ++rail) strip3.AddPoint(rail, r.volts[static_cast<size_t>(rail)]);
    // In current-sense mode the processor power takes the 2.5V trace's place.
    strip3.TraceVisible(VisualDisplayTab::kTrace25V, !sample.currentMode);

    strip2.AddPoint(VisualDisplayTab::kTraceTherm, sample.thermPercent);
    if (sample.thermRead && strip2.TraceVisible(VisualDisplayTab::kTraceTherm)) {
        strip2.LabelText(VisualDisplayTab::kThermLabel,
                         QString::fromStdString("THERM=" + plainNumberText(oneDecimal(sample.thermPercent)) + "%"));
    }
}

void MonitoringPoll::drawZoneLabels(const ZoneSample& zones)
{
    for (size_t z = 0; z < static_cast<size_t>(kZones); ++z) {
        tab_.lblTmin1[z]->setText(zones.dynamicTmin[z] ? QString::fromStdString(numberText(zones.tmin[z]))
                                                       : "Disabled");
        tab_.lblTop[z]->setText(QString::fromStdString(numberText(zones.opPoint[z])));
    }
}

}  // namespace qx::app
