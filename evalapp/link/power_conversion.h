// The factors of the processor power: (2.5V input - Power_Offset) / Power_Scale x Vccp. The
// "Power Conversion Parameters" dialog shows them as plain number text and stores what the user
// typed; a scale must stay finite and non-zero in single precision, an offset finite.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <variant>

#include "evalapp/link/program_state.h"

namespace qx::app {

inline constexpr const char* kInvalidScaleValue = "Invalid Scale Value";
inline constexpr const char* kInvalidOffsetValue = "Invalid Offset Value";

struct PowerFactors {
    float scale;
    float offset;
};

// The factors of the two texts (the number at the start of each; an offset with none is 0), or
// the refusal's message.
std::variant<PowerFactors, std::string> powerFactorsOf(std::string_view scaleText, std::string_view offsetText);

// The dialog's texts of the state's factors (".0125" and "1" at start).
std::string powerFactorText(float factor);

// The processor power in watts from the state's readings and factors: the 2.5V input read as a
// current sense, (2.5V - Power_Offset) / Power_Scale amperes, times the Vccp voltage, worked out in
// Real. The chart works it out in single precision (every step rounded to float, as the readings
// are stored); the log works it out in double from the stored readings and keeps the result in
// single precision, as its column states. A scale of 0 gives no finite number: each caller shows
// 0 for it.
template <std::floating_point Real>
Real processorPower(const ProgramState& s)
{
    constexpr size_t kRail25V = 4;
    constexpr size_t kRailVccp = 2;
    return (static_cast<Real>(s.Volt_Reading[kRail25V]) - static_cast<Real>(s.Power_Offset)) /
           static_cast<Real>(s.Power_Scale) * static_cast<Real>(s.Volt_Reading[kRailVccp]);
}

}  // namespace qx::app
