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

// The whole part and what is left after it are exact for every double; the value plus a half
// is not (0.49999999999999994 + 0.5 gives 1, an odd integer from 2^52 on plus 0.5 the next one).
double roundHalfAway(double value)
{
    if (!std::isfinite(value)) return value;
    const double whole = std::trunc(value);
    if (std::fabs(value - whole) < 0.5) return whole;
    return value < 0 ? whole - 1.0 : whole + 1.0;
}

}  // namespace qx
