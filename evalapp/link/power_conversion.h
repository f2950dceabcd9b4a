// The factors of the processor power: (2.5V input - Power_Offset) / Power_Scale x Vccp. The
// "Power Conversion Parameters" dialog shows them as plain number text and stores what the user
// typed; a scale must stay finite and non-zero in single precision, an offset finite.
#pragma once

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

}  // namespace qx::app
