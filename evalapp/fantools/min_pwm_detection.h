// Minimum-PWM detection without widgets: the lowest trial duty at which a fan starts from rest and
// runs steadily. The output is put under manual control, and for each trial duty 15, 20, .. 50 %
// the fan is stopped, the duty set, and 21 tach samples taken one second apart; samples 1..20
// must stay within 30 % of their mean (two outliers allowed) and show tach pulses. The window
// (frmAutoDetect) only mirrors the progress and the duty under test.
//
// Waits run on the host clock (hostClock()) in short slices; between slices the window gets a
// turn (repaint, Cancel). So on the fake clock the three-minute detection takes no real time.
// On every way out (result, no fan, cancel, a fan that will not stop, a link error) the output's
// configuration and duty registers get back the values they had before.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "evalapp/link/register_access.h"

namespace qx::app {

class MinPwmDetection {
public:
    // clang-format off
    static constexpr std::array<int16_t, 8> kTrialDuties = {15, 20, 25, 30, 35, 40, 45, 50};
    // clang-format on
    static constexpr int kSamples = 21;        // sample 0 is not judged
    static constexpr double kTolerance = 0.3;  // around the mean of samples 1..20
    static constexpr int kOutliersThatFail = 3;
    static constexpr double kPauseSeconds = 0.5;   // before each trial
    static constexpr double kSettleSeconds = 1.0;  // after the trial duty is set
    static constexpr double kSampleSeconds = 1.0;
    // The wait for the fan to stop gives up after this (the fan never reads "no pulses").
    static constexpr double kStopWaitSeconds = 10.0;
    static constexpr double kStopPollSeconds = 0.1;  // the chip converts every 100 ms
    static constexpr int32_t kNoPulses = 0xFFFF;

    static constexpr const char* kNotPresentText = "Fan Not Present!";

    enum class Outcome { Found, NoneFound, NotPresent, Cancelled, NotStopped };
    using Samples = std::array<int32_t, kSamples>;

    explicit MinPwmDetection(RegisterAccess& link) : link_(link) {}

    // The detection for PWM output and fan index + 1 (0..2): the first passing trial duty in
    // percent, 0 when none passes, 100 when it found no fan, was cancelled or the fan would not
    // stop ("Fan Not Present!" shown for the two failures). Another index gives 100 and touches
    // nothing.
    int16_t Min_PWM(int16_t index);
    // Whether the fan shows tach pulses under manual control; the configuration register is put
    // back after.
    bool Fan_Present(int16_t index);
    // One trial at duty percent d: true when the fan ran steadily.
    bool Spin_Test(int16_t d, int16_t index);

    // The judgement of one trial's samples: samples 1..20 with tach pulses, fewer than three of
    // them outside the mean +- 30 % (a sample on a bound is within).
    static bool steady(const Samples& samples);
    // A duty in percent as the duty register's value: d x 2.55, halves to even.
    static int16_t dutyValue(int16_t percent);

    // Asks a running detection to stop at its next wait.
    void cancel() { cancelRequested_ = true; }

    // What the window shows: the progress over the trials and over one trial's samples (0..100),
    // and the duty under test ("25%").
    double ProgressBar1 = 0.0;
    double ProgressBar2 = 0.0;
    std::string lblPWMTest;
    Outcome outcome = Outcome::NoneFound;
    // Told when the shown values changed and the window is to be drawn.
    std::function<void()> repaint;
    // Called between the slices of every wait: the window's turn (repaint, Cancel).
    std::function<void()> idle;
    // Told at the start of each trial, with its duty.
    std::function<void(int16_t duty)> trialStarted;

private:
    struct Cancelled {};
    struct NotStopped {};

    int32_t readTach(int16_t index);
    void wait(double seconds);
    void show();

    RegisterAccess& link_;
    bool cancelRequested_ = false;
};

}  // namespace qx::app
