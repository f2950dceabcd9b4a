// The monitoring poll: one tick of the main window's visual_timer keeps the picture of the chip
// current. Each tick reads one channel of each quantity in rotation (a temperature zone, a fan,
// a voltage rail, a PWM output, a Tmin and an operating point), both interrupt status registers,
// and the THERM# count once per measuring period; it stores the readings in the program state
// and gives the charts a point for every channel, using the latest value of each.
//
// Bus order of a tick: Extended Resolution 2 (0x77) and one temperature; one tach low byte and
// its high byte; one extension register (0x76, or 0x77 for 12V) and one rail; 0x41 and 0x42;
// one PWM current duty; one Tmin and one operating point; 0x79 when the period has passed.
//
// A rotation counter is incremented before it is used and set back to 0 when it reaches its wrap
// (99 for three channels, 100 for four or five), so the first tick reads channel 1 of each
// quantity and every rotation visits each channel once, in order. The counters and the THERM#
// record live for the whole run: a stopped and restarted poll carries on where it stopped. The
// THERM# period runs on the monotonic clock, so it goes on across midnight.
#pragma once

#include <cstdint>

namespace qx::app {

class MainForm;
class Program;
struct ProgramState;
class VisualDisplayTab;

struct Poll_Record {
    int16_t Temp_Counter = 0;
    int16_t Fan_Counter = 0;
    int16_t Volt_Counter = 0;
    int16_t Zone_Counter = 0;
    double Therm_Last_Time = 0;  // monotonic seconds of the last THERM# reading
    bool Therm_Read = false;     // false until the first reading: the first tick reads at once
    float Therm_Percent = 0;     // THERM# asserted time as a percentage of the period
};

class MonitoringPoll {
public:
    static constexpr int16_t kThreeChannelWrap = 99;
    static constexpr int16_t kFourFiveChannelWrap = 100;
    // Seconds of THERM# asserted per count of PROCHOT Status (0x79), as the percentage uses it.
    static constexpr double kThermCountPercentSeconds = 2.276;
    static constexpr double kThermCountMilliseconds = 22.76;

    MonitoringPoll(MainForm& form, VisualDisplayTab& tab);
    MonitoringPoll(const MonitoringPoll&) = delete;
    MonitoringPoll& operator=(const MonitoringPoll&) = delete;

    // The tick: temperature, fan, rail, the gauge's value and caption, the alarm lamps, the PWM
    // duty texts, Tmin and operating point, THERM#.
    void visual_timer_Timer();

    void Poll_Temperature();
    void Poll_Fan_Speed();
    void Poll_Voltage();
    void Poll_Tmin_OpPoint();
    void Poll_Therm_Percent();

    const Poll_Record& record() const { return record_; }

    // Steps a rotation counter: up by one, back to 0 at the wrap.
    static int16_t stepCounter(int16_t& counter, int16_t wrap);

private:
    MainForm& form_;
    VisualDisplayTab& tab_;
    Program& program_;
    ProgramState& s_;
    Poll_Record record_;
};

}  // namespace qx::app
