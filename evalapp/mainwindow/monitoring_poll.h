// The monitoring poll's drawing: one tick of the main window's visual_timer runs the chip monitor
// (evalapp/link/monitoring.h: the registers read, the state kept, the sample returned) and draws
// its sample on the "Visual Display" tab's controls, which the tab hands over (PollDisplay): a
// point on every chart trace, the gauge's value and caption, the alarm lamps, the PWM panel, the
// Tmin and operating-point labels, the THERM# label. Each tick is given the THERM# measuring period
// (the "Control " tab's text box, as the main window reads it).
#pragma once

#include <array>

#include "evalapp/link/display_items.h"
#include "evalapp/link/monitoring.h"

class QLabel;

namespace qx::controls {
class Lamp;
class StripChart;
}  // namespace qx::controls

namespace qx::app {

class GaugeLimits;
class Program;
class PwmSliderPanel;

// What the poll draws on.
struct PollDisplay {
    controls::StripChart& strip2;  // temperatures, fans, processor power, THERM#
    controls::StripChart& strip3;  // the rails
    GaugeLimits& gauge;
    PwmSliderPanel& pwm;
    std::array<controls::Lamp*, kDisplayItems> lamps;  // lamp n belongs to display item n
    std::array<QLabel*, kZones> tmin;
    std::array<QLabel*, kZones> opPoint;
};

class MonitoringPoll {
public:
    MonitoringPoll(Program& program, const PollDisplay& display);
    MonitoringPoll(const MonitoringPoll&) = delete;
    MonitoringPoll& operator=(const MonitoringPoll&) = delete;

    // The tick: temperature, fan, rail, the gauge's value and caption, the alarm lamps, the PWM
    // duty texts, Tmin and operating point, THERM#.
    void visual_timer_Timer(double thermPeriodSeconds);
    // Lamp n lit for an alarm on display item n.
    void showAlarmLamps(const std::array<bool, kDisplayItems>& lamps);

    ChipMonitor& monitor() { return monitor_; }
    const Poll_Record& record() const { return monitor_.record(); }

private:
    void drawCharts(const MonitoringSample& sample);
    void drawZoneLabels(const ZoneSample& zones);

    PollDisplay display_;
    ChipMonitor monitor_;
};

}  // namespace qx::app
