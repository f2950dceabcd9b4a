// Minimum-PWM detection without widgets: the lowest trial duty at which a fan starts from rest and
// runs steadily. The output is put under manual control, and for each trial duty 15, 20, .. 50 %
// the fan is stopped, the duty set, and 21 tach samples taken one second apart; samples 1..20
// must stay within 30 % of their mean (two outliers allowed) and show tach pulses. The window
// (frmAutoDetect) only mirrors the progress and the duty under test.
//
// The detection steps from the message loop: each wait is a host timer, after which the next step
// runs through the program's handler boundary (a step never starts during another link call).
// Nothing waits for its end: between its steps the program goes on, and a cancel takes effect at
// the next step. On the fake clock the three-minute detection takes no real time. On every way
// out (result, no fan, cancel, a fan that will not stop, a link error) the output's configuration
// and duty registers get back the values they had before.
#pragma once

#include <array>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "evalapp/link/register_access.h"

namespace qx::app {

// A part of the detection that goes on from the message loop after its waits: a coroutine that
// starts when it is awaited (or started) and gives its caller a number.
class DetectionSteps {
public:
    struct promise_type {
        int16_t value = 0;
        std::exception_ptr error;
        std::coroutine_handle<> caller;
        DetectionSteps get_return_object()
        {
            return DetectionSteps(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct Final {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept
            {
                if (h.promise().caller) return h.promise().caller;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Final final_suspend() noexcept { return {}; }
        void return_value(int16_t v) { value = v; }
        void unhandled_exception() { error = std::current_exception(); }
    };

    DetectionSteps() = default;
    DetectionSteps(DetectionSteps&& other) noexcept : h_(std::exchange(other.h_, {})) {}
    DetectionSteps& operator=(DetectionSteps&& other) noexcept
    {
        if (this != &other) {
            if (h_) h_.destroy();
            h_ = std::exchange(other.h_, {});
        }
        return *this;
    }
    ~DetectionSteps()
    {
        if (h_) h_.destroy();
    }

    // Runs up to its first wait (or its end).
    void start() { h_.resume(); }
    bool done() const { return !h_ || h_.done(); }
    // The result of a part that has ended; its error is thrown.
    int16_t result() const
    {
        if (h_.promise().error) std::rethrow_exception(h_.promise().error);
        return h_.promise().value;
    }

    // Awaited by the part that calls it.
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller)
    {
        h_.promise().caller = caller;
        return h_;
    }
    int16_t await_resume() const { return result(); }

private:
    explicit DetectionSteps(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> h_;
};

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
    ~MinPwmDetection();
    MinPwmDetection(const MinPwmDetection&) = delete;
    MinPwmDetection& operator=(const MinPwmDetection&) = delete;

    // What the detection gives at its end: the result of Min_PWM, or none when a link error ended
    // it (the error then reaches the step's handler boundary, after this).
    using Finished = std::function<void(std::optional<int16_t> result)>;
    // Starts the detection for PWM output and fan index + 1 (0..2); it runs up to its first wait
    // and goes on from the message loop. Nothing while one runs.
    void start(int16_t index, Finished finished);
    bool running() const { return running_; }

    // The detection: the first passing trial duty in percent, 0 when none passes, 100 when it
    // found no fan, was cancelled or the fan would not stop ("Fan Not Present!" shown for the two
    // failures). Another index gives 100 and touches nothing.
    DetectionSteps Min_PWM(int16_t index);
    // Whether the fan shows tach pulses under manual control; the configuration register is put
    // back after.
    bool Fan_Present(int16_t index);
    // One trial at duty percent d: 1 when the fan ran steadily.
    DetectionSteps Spin_Test(int16_t d, int16_t index);

    // The judgement of one trial's samples: samples 1..20 with tach pulses, fewer than three of
    // them outside the mean +- 30 % (a sample on a bound is within).
    static bool steady(const Samples& samples);

    // Asks a running detection to stop: a detection in a wait goes on at once (urgently), restores
    // the output and ends; one in the middle of a step stops at its next wait.
    void cancel();

    // How a step after a wait runs: the program's handler boundary (a step that comes during a
    // link call waits for it; `urgent` steps go ahead of waiting user actions). Default: at once.
    std::function<void(std::function<void()> step, bool urgent)> runStep;

    // What the window shows: the progress over the trials and over one trial's samples (0..100),
    // and the duty under test ("25%").
    double ProgressBar1 = 0.0;
    double ProgressBar2 = 0.0;
    std::string lblPWMTest;
    Outcome outcome = Outcome::NoneFound;
    // Told when the shown values changed and the window is to be drawn.
    std::function<void()> repaint;
    // Told at the start of each trial, with its duty.
    std::function<void(int16_t duty)> trialStarted;

private:
    struct Cancelled {};
    struct NotStopped {};

    // A wait on the host clock: the detection sleeps in a host timer; a cancel ends it with
    // Cancelled.
    struct Wait {
        MinPwmDetection& d;
        double seconds;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> h);
        void await_resume() const;
    };
    Wait wait(double seconds) { return Wait{*this, seconds}; }

    void show();
    void wakeUp(bool urgent);
    void resumeNow();
    void finishIfDone();

    RegisterAccess& link_;
    bool cancelRequested_ = false;
    bool running_ = false;
    DetectionSteps steps_;
    Finished finished_;
    std::coroutine_handle<> suspended_;  // the wait the detection is in
    uint64_t timer_ = 0;
    uint64_t wakeUps_ = 0;  // a wake-up that is no longer the latest does nothing
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qx::app
