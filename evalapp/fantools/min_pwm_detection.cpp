/*
 * Runs the minimum-PWM search as nested coroutines resumed from host timers. start creates
 * Min_PWM, which awaits Spin_Test once per trial duty; each Wait parks the chain in suspended_ and
 * arms a timer. When the timer fires, wakeUp hands a step to runStep, which resumes the chain.
 * finishIfDone reports the result once the outer coroutine ends. The alive_ token and the wake-up
 * ticket keep late timers and replaced steps from touching a gone or cancelled detection.
 */
#include "evalapp/fantools/min_pwm_detection.h"

#include <algorithm>
#include <cmath>

#include "common/number_text.h"
#include "evalapp/link/conversions.h"
#include "evalapp/link/duty_percent.h"
#include "evalapp/link/register_fields.h"
#include "platform/host/host.h"

namespace qx::app {

namespace {

size_t at(int16_t i) { return static_cast<size_t>(i); }

// The output's configuration and duty registers as they were, written back when the detection
// leaves by any way; a failure of the restore itself does not hide the error in flight.
class RegisterRestore {
public:
    // The members are initialised in declaration order, so both register numbers are set before
    // the reads. If a read throws, nothing is saved and nothing gets restored.
    RegisterRestore(RegisterAccess& link, int16_t index)
        : link_(link),
          config_(reg::PwmConfig[at(index)]),
          duty_(reg::PwmDuty[at(index)]),
          savedConfig_(link.read(config_)),
          savedDuty_(link.read(duty_))
    {
    }
    RegisterRestore(const RegisterRestore&) = delete;
    RegisterRestore& operator=(const RegisterRestore&) = delete;
    int16_t savedConfig() const { return savedConfig_; }

    // The duty first, while the output is still under manual control, so a manual duty takes
    // effect again; then the configuration.
    void restore()
    {
        link_.write(duty_, savedDuty_);
        link_.write(config_, savedConfig_);
    }
    // Used on the catch-all path, so that the link error already in flight is the one that
    // propagates.
    void restoreQuietly() noexcept
    {
        try {
            restore();
        } catch (...) {
        }
    }

private:
    RegisterAccess& link_;
    uint8_t config_;
    uint8_t duty_;
    int16_t savedConfig_;
    int16_t savedDuty_;
};

}  // namespace


bool MinPwmDetection::steady(const Samples& samples)
{
    double sum = 0;
    for (size_t k = 1; k < samples.size(); ++k) {
        if (samples[k] == kNoPulses) return false;  // the fan stood at this sample
        sum += samples[k];
    }
    // Sample 0 is skipped, so the mean is over 20 samples. Example: a mean of 1000 gives bounds
    // 700..1300, and the third sample outside them fails the trial.
    const double mean = sum / (kSamples - 1);
    const double upper = mean + kTolerance * mean;
    const double lower = mean - kTolerance * mean;
    int outliers = 0;
    for (size_t k = 1; k < samples.size(); ++k) {
        if ((samples[k] < lower || samples[k] > upper) && ++outliers == kOutliersThatFail) return false;
    }
    return true;
}


void MinPwmDetection::show()
{
    if (repaint) repaint();
}

bool MinPwmDetection::Wait::await_suspend(std::coroutine_handle<> h)
{
    // Returning false resumes at once, and await_resume then throws Cancelled, so a cancel made
    // during a step ends the detection at its next wait.
    if (d.cancelRequested_) return false;
    d.suspended_ = h;
    std::weak_ptr<bool> alive = d.alive_;
    MinPwmDetection* detection = &d;
    d.timer_ = host::timers().callAfter(seconds, [alive, detection] {
        if (alive.expired()) return;
        // timer_ is cleared first, so cancel and the destructor never cancel a timer that has
        // already fired.
        detection->timer_ = 0;
        detection->wakeUp(false);
    });
    return true;
}

void MinPwmDetection::Wait::await_resume() const
{
    if (d.cancelRequested_) throw Cancelled{};
}

// The step after a wait, through the program's boundary; a wake-up that a later one replaced (a
// cancel during the wait) does nothing.
void MinPwmDetection::wakeUp(bool urgent)
{
    // Each wake-up takes a new ticket, so a step queued earlier returns as soon as cancel's urgent
    // wake-up replaces it.
    const uint64_t ticket = ++wakeUps_;
    std::weak_ptr<bool> alive = alive_;
    auto step = [this, alive, ticket] {
        if (alive.expired() || ticket != wakeUps_ || !suspended_) return;
        resumeNow();
    };
    if (runStep) runStep(step, urgent);
    else step();
}

void MinPwmDetection::resumeNow()
{
    // suspended_ is cleared before resuming, so a cancel during the step only sets the flag. The
    // resume runs the whole chain to its next wait or its end.
    std::exchange(suspended_, {}).resume();
    finishIfDone();
}

void MinPwmDetection::finishIfDone()
{
    if (!running_ || !steps_.done()) return;
    running_ = false;
    std::optional<int16_t> result;
    std::exception_ptr error;
    try {
        result = steps_.result();
    } catch (...) {
        error = std::current_exception();
    }
    // The callback is moved out before the call, so a detection started from inside it keeps its
    // own. A link error gives the callback no result and is then rethrown to the step's caller.
    Finished finished = std::move(finished_);
    if (finished) finished(result);
    if (error) std::rethrow_exception(error);
}

void MinPwmDetection::start(int16_t index, Finished finished)
{
    if (running_) return;
    cancelRequested_ = false;
    running_ = true;
    finished_ = std::move(finished);
    // Assigning destroys the previous, finished coroutine frame.
    steps_ = Min_PWM(index);
    steps_.start();
    // A detection that ends without waiting (bad index, no fan) is reported here at once.
    finishIfDone();
}

void MinPwmDetection::cancel()
{
    cancelRequested_ = true;
    if (!suspended_) return;
    // The pending timer is dropped and the chain resumes urgently, where the Wait throws
    // Cancelled.
    if (timer_ != 0) host::timers().cancel(timer_);
    timer_ = 0;
    wakeUp(true);
}

MinPwmDetection::~MinPwmDetection()
{
    // A queued step sees alive_ expire with this object and does nothing.
    if (timer_ != 0) host::timers().cancel(timer_);
}

bool MinPwmDetection::Fan_Present(int16_t index)
{
    const uint8_t config = reg::PwmConfig[at(index)];
    const int16_t saved = link_.read(config);
    link_.write(config, reg::PwmBehaviour.with(saved, reg::kManualBehaviour));
    int32_t tach = 0;
    try {
        tach = readTachCount(link_, at(index));
    } catch (...) {
        // Restore errors are dropped here, so the tach read's error is the one rethrown.
        try {
            link_.write(config, saved);
        } catch (...) {
        }
        throw;
    }
    link_.write(config, saved);
    return tach != kNoPulses;
}

DetectionSteps MinPwmDetection::Min_PWM(int16_t index)
{
    // Set before the checks, so both early returns report NotPresent.
    outcome = Outcome::NotPresent;
    ProgressBar1 = 0;
    ProgressBar2 = 0;
    if (index < 0 || index >= kPwmOutputs) co_return 100;
    if (!Fan_Present(index)) {
        host::messageBox(kNotPresentText, host::MsgIcon::Critical);
        co_return 100;
    }

    // From here on, every way out restores the saved configuration and duty.
    RegisterRestore registers(link_, index);
    int16_t result = 0;
    outcome = Outcome::NoneFound;
    try {
        link_.write(reg::PwmConfig[at(index)], reg::PwmBehaviour.with(registers.savedConfig(), reg::kManualBehaviour));
        for (const int16_t d : kTrialDuties) {
            if (trialStarted) trialStarted(d);
            // Duty 0 stops the fan, and Spin_Test waits for it to read no pulses before the trial.
            link_.write(reg::PwmDuty[at(index)], 0);
            // With eight trials, each trial adds 12.5.
            ProgressBar1 = std::min(100.0, ProgressBar1 + 100.0 / kTrialDuties.size());
            lblPWMTest = plainNumberText(d) + "%";
            show();
            co_await wait(kPauseSeconds);
            // Spin_Test's Cancelled and NotStopped come out through its await_resume and are
            // caught below.
            if (co_await Spin_Test(d, index) != 0) {
                result = d;
                outcome = Outcome::Found;
                ProgressBar1 = 100;
                show();
                break;
            }
        }
    } catch (const Cancelled&) {
        registers.restore();
        outcome = Outcome::Cancelled;
        co_return 100;
    } catch (const NotStopped&) {
        registers.restore();
        outcome = Outcome::NotStopped;
        host::messageBox(kNotPresentText, host::MsgIcon::Critical);
        co_return 100;
    } catch (...) {
        registers.restoreQuietly();
        throw;
    }
    // When no trial passed, result stays 0 and outcome NoneFound.
    registers.restore();
    co_return result;
}

DetectionSteps MinPwmDetection::Spin_Test(int16_t d, int16_t index)
{
    // The fan must be at rest first: polled at the chip's conversion rate, for a bounded time.
    const double giveUpAt = host::hostClock().monotonicSeconds() + kStopWaitSeconds;
    while (readTachCount(link_, at(index)) != kNoPulses) {
        // NotStopped is thrown only after kStopWaitSeconds have passed with the fan still showing
        // pulses.
        if (host::hostClock().monotonicSeconds() >= giveUpAt) throw NotStopped{};
        co_await wait(kStopPollSeconds);
    }

    link_.write(reg::PwmDuty[at(index)], dutyOfPercent(d));
    co_await wait(kSettleSeconds);
    ProgressBar2 = 0;
    Samples samples{};
    for (int k = 0; k < kSamples; ++k) {
        // Each sample adds 5, so the bar reaches 100 at the 20th sample and the min holds it there
        // for the 21st.
        ProgressBar2 = std::min(100.0, ProgressBar2 + 100.0 / (kSamples - 1));
        show();
        samples[static_cast<size_t>(k)] = readTachCount(link_, at(index));
        // The wait also follows the last sample, so the sampling of one trial takes 21 s after the
        // 1 s settle.
        co_await wait(kSampleSeconds);
    }
    co_return steady(samples) ? 1 : 0;
}

}  // namespace qx::app
