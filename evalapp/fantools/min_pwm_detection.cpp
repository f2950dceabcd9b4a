#include "evalapp/fantools/min_pwm_detection.h"

#include <algorithm>
#include <cmath>

#include "common/number_text.h"
#include "common/rounding.h"
#include "evalapp/link/link_calls.h"
#include "evalapp/link/register_map.h"
#include "platform/host/host.h"

namespace qx::app {

namespace {

constexpr int kManualControl = 0xE0;  // behaviour 7 in bits 7:5
constexpr double kWaitSliceSeconds = 0.05;
constexpr double kHalfMillisecond = 0.0005;

size_t at(int16_t i) { return static_cast<size_t>(i); }

// The output's configuration and duty registers as they were, written back when the detection
// leaves by any way; a failure of the restore itself does not hide the error in flight.
class RegisterRestore {
public:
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

int16_t MinPwmDetection::dutyValue(int16_t percent) { return static_cast<int16_t>(roundHalfEven(percent * 2.55)); }

bool MinPwmDetection::steady(const Samples& samples)
{
    double sum = 0;
    for (size_t k = 1; k < samples.size(); ++k) {
        if (samples[k] == kNoPulses) return false;  // the fan stood at this sample
        sum += samples[k];
    }
    const double mean = sum / (kSamples - 1);
    const double upper = mean + kTolerance * mean;
    const double lower = mean - kTolerance * mean;
    int outliers = 0;
    for (size_t k = 1; k < samples.size(); ++k) {
        if ((samples[k] < lower || samples[k] > upper) && ++outliers == kOutliersThatFail) return false;
    }
    return true;
}

int32_t MinPwmDetection::readTach(int16_t index)
{
    const int16_t low = link_.read(reg::TachLow[at(index)]);
    const int16_t high = link_.read(static_cast<uint8_t>(reg::TachLow[at(index)] + 1));
    return high * 256 + low;
}

void MinPwmDetection::show()
{
    if (repaint) repaint();
}

void MinPwmDetection::wait(double seconds)
{
    host::Clock& clock = host::hostClock();
    const double until = clock.monotonicSeconds() + seconds;
    // Each round sleeps at least a millisecond of the clock, so the wait ends after at most
    // seconds / 1 ms rounds; less than half a millisecond left counts as done.
    for (double left = seconds; left >= kHalfMillisecond; left = until - clock.monotonicSeconds()) {
        if (cancelRequested_) throw Cancelled{};
        const double slice = std::min(left, kWaitSliceSeconds);
        clock.sleepFor(static_cast<uint32_t>(std::max<long long>(1, std::llround(slice * 1000))));
        if (idle) idle();
    }
    if (cancelRequested_) throw Cancelled{};
}

bool MinPwmDetection::Fan_Present(int16_t index)
{
    const uint8_t config = reg::PwmConfig[at(index)];
    const int16_t saved = link_.read(config);
    link_.write(config, static_cast<int16_t>(saved | kManualControl));
    int32_t tach = 0;
    try {
        tach = readTach(index);
    } catch (...) {
        try {
            link_.write(config, saved);
        } catch (...) {
        }
        throw;
    }
    link_.write(config, saved);
    return tach != kNoPulses;
}

int16_t MinPwmDetection::Min_PWM(int16_t index)
{
    cancelRequested_ = false;
    // The output is driven by hand for seconds between transfers: no user action changes the
    // chip meanwhile (they wait, and run once the detection is over and has restored the output).
    const LinkHold hold([this] { cancel(); });
    outcome = Outcome::NotPresent;
    ProgressBar1 = 0;
    ProgressBar2 = 0;
    if (index < 0 || index >= kPwmOutputs) return 100;
    if (!Fan_Present(index)) {
        host::messageBox(kNotPresentText, host::MsgIcon::Critical);
        return 100;
    }

    RegisterRestore registers(link_, index);
    int16_t result = 0;
    outcome = Outcome::NoneFound;
    try {
        link_.write(reg::PwmConfig[at(index)], static_cast<int16_t>(registers.savedConfig() | kManualControl));
        for (const int16_t d : kTrialDuties) {
            if (trialStarted) trialStarted(d);
            link_.write(reg::PwmDuty[at(index)], 0);
            ProgressBar1 = std::min(100.0, ProgressBar1 + 100.0 / kTrialDuties.size());
            lblPWMTest = plainNumberText(d) + "%";
            show();
            wait(kPauseSeconds);
            if (Spin_Test(d, index)) {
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
        return 100;
    } catch (const NotStopped&) {
        registers.restore();
        outcome = Outcome::NotStopped;
        host::messageBox(kNotPresentText, host::MsgIcon::Critical);
        return 100;
    } catch (...) {
        registers.restoreQuietly();
        throw;
    }
    registers.restore();
    return result;
}

bool MinPwmDetection::Spin_Test(int16_t d, int16_t index)
{
    // The fan must be at rest first: polled at the chip's conversion rate, for a bounded time.
    const double giveUpAt = host::hostClock().monotonicSeconds() + kStopWaitSeconds;
    while (readTach(index) != kNoPulses) {
        if (host::hostClock().monotonicSeconds() >= giveUpAt) throw NotStopped{};
        wait(kStopPollSeconds);
    }

    link_.write(reg::PwmDuty[at(index)], dutyValue(d));
    wait(kSettleSeconds);
    ProgressBar2 = 0;
    Samples samples{};
    for (int k = 0; k < kSamples; ++k) {
        ProgressBar2 = std::min(100.0, ProgressBar2 + 100.0 / (kSamples - 1));
        show();
        samples[static_cast<size_t>(k)] = readTach(index);
        wait(kSampleSeconds);
    }
    return steady(samples);
}

}  // namespace qx::app
