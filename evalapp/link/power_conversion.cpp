/*
 * Parses and formats the two processor-power factors, rejecting a scale that is empty, zero or not
 * finite in single precision, and an offset that is not finite.
 */
#include "evalapp/link/power_conversion.h"

#include <cmath>

#include "common/number_text.h"

namespace qx::app {

// Only the scale text is trimmed, so a scale of only spaces is refused as empty. Both values are
// narrowed to float, so a large finite double such as 1e39 becomes infinite and is refused.
std::variant<PowerFactors, std::string> powerFactorsOf(std::string_view scaleText, std::string_view offsetText)
{
    while (!scaleText.empty() && scaleText.front() == ' ') scaleText.remove_prefix(1);
    while (!scaleText.empty() && scaleText.back() == ' ') scaleText.remove_suffix(1);
    const auto scale = static_cast<float>(numberOf(scaleText));
    if (scaleText.empty() || scale == 0.0f || !std::isfinite(scale)) return std::string(kInvalidScaleValue);
    const auto offset = static_cast<float>(numberOf(offsetText));
    if (!std::isfinite(offset)) return std::string(kInvalidOffsetValue);
    return PowerFactors{scale, offset};
}

std::string powerFactorText(float factor) { return plainNumberText(factor); }

}  // namespace qx::app
