#include "common/rounding.h"

#include <cmath>

#include "common/errors.h"

namespace qx {

double roundHalfEven(double value)
{
    if (!std::isfinite(value)) return value;
    const double down = std::floor(value);
    const double diff = value - down;
    if (diff < 0.5) return down;
    if (diff > 0.5) return down + 1.0;
    return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

namespace {
double roundedInRange(double value, double lo, double hi)
{
    const double r = roundHalfEven(value);
    if (!std::isfinite(r) || r < lo || r > hi) throw AutomationError(ErrorCode::Overflow);
    return r;
}
}  // namespace

int16_t toInt16(double value) { return static_cast<int16_t>(roundedInRange(value, -32768.0, 32767.0)); }
int32_t toInt32(double value) { return static_cast<int32_t>(roundedInRange(value, -2147483648.0, 2147483647.0)); }
uint8_t toByte(double value) { return static_cast<uint8_t>(roundedInRange(value, 0.0, 255.0)); }

double roundDown(double value) { return std::floor(value); }

double roundHalfAway(double value)
{
    if (!std::isfinite(value)) return value;
    return value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
}

}  // namespace qx
