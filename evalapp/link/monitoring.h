// The monitoring poll without widgets: one tick of the main window's visual_timer reads one
// channel of each quantity in rotation (a temperature zone, a fan, a voltage rail, a PWM output,
// a Tmin and an operating point), both interrupt status registers, and the THERM# count once per
// measuring period; it stores the readings in the program state and returns them as a sample
// that the "Visual Display" tab draws.
//
// Bus order of a tick: Extended Resolution 2 and one temperature; one tach low byte and its high
// byte; one rail's extension register (Extended Resolution 2 for 12V, else 1) and the rail;
// Interrupt Status 1 and 2; one PWM current duty; one Tmin and one operating point; PROCHOT
// Status when the period has passed.
//
// A rotation counter is incremented before it is used and set back to 0 when it reaches its wrap
// (99 for three channels, 100 for four or five), so the first tick reads channel 1 of each
// quantity and every rotation visits each channel once, in order. The counters and the THERM#
// record live for the whole run: a stopped and restarted poll carries on where it stopped. The
// THERM# period runs on the monotonic clock, so it goes on across midnight.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "evalapp/link/conversions.h"
#include "evalapp/link/display_items.h"
#include "evalapp/link/program_state.h"
#include "evalapp/link/register_access.h"
#include "platform/host/host.h"

namespace qx::app {

struct Poll_Record {
    int16_t Temp_Counter = 0;
    int16_t Fan_Counter = 0;
    int16_t Volt_Counter = 0;
    int16_t PWM_Counter = 0;
    int16_t Zone_Counter = 0;
    double Therm_Last_Time = 0;  // monotonic seconds of the last THERM# reading
    bool Therm_Read = false;     // false until the first reading: the first tick reads at once
    float Therm_Percent = 0;     // THERM# asserted time as a percentage of the period
};

// One PWM duty read, and what the PWM panel shows: the duty text of the panel's output
// (Slider_PWM) as last read, whichever output was read now, and the slider's place for it.
struct PwmSample {
    int output = 0;  // 0..2, the output read
    int16_t duty = 0;
    bool panelShown = false;  // Slider_PWM names an output
    std::string panelText;
    double sliderValue = 0;
};

// Tmin and the operating point of every zone as last read.
struct ZoneSample {
    std::array<int16_t, kZones> tmin{};
    std::array<bool, kZones> dynamicTmin{};  // false: the zone's Tmin shows "Disabled"
    std::array<int16_t, kZones> opPoint{};
};

// Everything one tick read, for the charts, the gauge, the lamps, the PWM panel and the labels.
struct MonitoringSample {
    Readings readings;         // every channel's latest value
    float processorPower = 0;  // the 2.5V input's current times Vccp (current-sense mode)
    bool currentMode = false;
    std::array<bool, kDisplayItems> lamps{};  // lamp n of item n: on is the alarm state
    PwmSample pwm;
    ZoneSample zones;
    float thermPercent = 0;  // THERM# asserted as a percentage of the period, at most 100
    bool thermRead = false;  // the count was read this tick
};

// The duty text of a raw duty 0..255: a blank, the whole percentage (halves away from zero) and
// "%"; 102 gives " 40%".
std::string dutyText(int16_t duty);

// The alarm lamps of Interrupt Status 1 and 2:
//   status 1 bit 5 Local, 4 Remote1, 6 Remote2, 3 5V, 1 Vccp, 2 Vcc, 0 2.5V (bit 7 none)
//   status 2 bits 2-5 fans 1-4, 0 12V; 6 and 7 (diode faults) also light Remote1 and Remote2
//   (bit 1 none)
std::array<bool, kDisplayItems> alarmLamps(int16_t status1, int16_t status2);

class ChipMonitor {
public:
    static constexpr int16_t kThreeChannelWrap = 99;
    static constexpr int16_t kFourFiveChannelWrap = 100;
    // Seconds of THERM# asserted per count of PROCHOT Status, as the percentage uses it.
    static constexpr double kThermCountPercentSeconds = 2.276;
    static constexpr double kThermCountMilliseconds = 22.76;

    ChipMonitor(ProgramState& state, RegisterAccess& link) : s_(state), link_(link), conversions_(state, link) {}
    ChipMonitor(const ChipMonitor&) = delete;
    ChipMonitor& operator=(const ChipMonitor&) = delete;

    // The tick. thermPeriod is the THERM# measuring period in seconds (0 reads the count on
    // every tick); the clock gives the time when the count is due.
    MonitoringSample tick(double thermPeriod, const host::Clock& clock);

    // The tick's steps, in its order.
    void Poll_Temperature();
    void Poll_Fan_Speed();
    void Poll_Voltage();
    std::array<bool, kDisplayItems> readAlarmLamps();
    PwmSample readPwmDuty();
    ZoneSample Poll_Tmin_OpPoint();
    // True when the count was read (the period had passed).
    bool Poll_Therm_Percent(double thermPeriod, const host::Clock& clock);

    // The latest readings as the state holds them, and the processor power of them.
    Readings readings() const;
    float processorPower() const;

    const Poll_Record& record() const { return record_; }

    // Steps a rotation counter: up by one, back to 0 at the wrap.
    static int16_t stepCounter(int16_t& counter, int16_t wrap);

private:
    ProgramState& s_;
    RegisterAccess& link_;
    Conversions conversions_;
    Poll_Record record_;
};

}  // namespace qx::app
