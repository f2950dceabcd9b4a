// The monitoring poll's drawing: one tick of the main window's visual_timer runs the chip monitor
// (evalapp/link/monitoring.h: the registers read, the state kept, the sample returned) and draws
// its sample on the "Visual Display" tab: a point on every chart trace, the gauge's value and
// caption, the alarm lamps, the PWM panel, the Tmin and operating-point labels, the THERM# label.
// The THERM# measuring period comes from the window (the "Control" tab's text box).
#pragma once

#include "evalapp/link/monitoring.h"

namespace qx::app {

class MainWindowParts;
class VisualDisplayTab;

class MonitoringPoll {
public:
    MonitoringPoll(MainWindowParts& form, VisualDisplayTab& tab);
    MonitoringPoll(const MonitoringPoll&) = delete;
    MonitoringPoll& operator=(const MonitoringPoll&) = delete;

    // The tick: temperature, fan, rail, the gauge's value and caption, the alarm lamps, the PWM
    // duty texts, Tmin and operating point, THERM#.
    void visual_timer_Timer();

    ChipMonitor& monitor() { return monitor_; }
    const Poll_Record& record() const { return monitor_.record(); }

private:
    void drawCharts(const MonitoringSample& sample);
    void drawZoneLabels(const ZoneSample& zones);

    MainWindowParts& form_;
    VisualDisplayTab& tab_;
    ChipMonitor monitor_;
};

}  // namespace qx::app
