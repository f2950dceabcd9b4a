// Duty cycle and percent: a PWM duty register counts 0..255 for 0..100 %, so percent = duty / 2.55
// and duty = percent x 2.55, both worked out in double. Each window rounds the result its own way,
// so each use has its function.
#pragma once

#include <cstdint>

#include "common/rounding.h"

namespace qx::app {

inline constexpr double kDutyPerPercent = 2.55;

// The whole percentage the PWM panel and the log show for a duty, halves away from zero: 102
// gives 40, 255 gives 100.
inline double shownDutyPercent(int16_t duty) { return roundHalfAway(duty / kDutyPerPercent); }

// The PWM slider's place for the percentage the panel shows: not rounded (39 gives 99.45).
inline double sliderDutyOfPercent(double percent) { return percent * kDutyPerPercent; }

// A minimum duty register (0..255) as the whole percentage the fan configuration and the wizard
// show, halves to even: 128 gives 50, 64 gives 25.
inline int16_t minDutyPercent(int16_t duty) { return toInt16(duty / kDutyPerPercent); }

// The duty register's value for a percentage (0..100 gives 0..255), halves to even: the minimum
// duty the fan configuration writes (100 gives 255) and the trial duties of the minimum-duty
// detection (30 gives 76, 50 gives 127).
inline int16_t dutyOfPercent(double percent) { return static_cast<int16_t>(roundHalfEven(percent * kDutyPerPercent)); }

// The minimum duty the operating-point demo writes for its percentage (0..100), rounded down: 25
// gives 63, 100 gives 254.
inline int16_t minDutyOfPercentRoundedDown(double percent)
{
    return static_cast<int16_t>(roundDown(percent * kDutyPerPercent));
}

}  // namespace qx::app
