#include "evalapp/link/conversions.h"

#include <cmath>

#include "common/errors.h"
#include "common/rounding.h"
#include "evalapp/link/register_fields.h"

namespace qx::app {

namespace {

// Rounded down after a small tolerance, at most 255; the result must fit 16 bits.
int16_t limitCode(double x)
{
    double code = roundDown(x + 1e-4);
    if (code > 255) code = 255;
    return toInt16(code);
}

// The current sense: the 10-bit count of 0 A, and volts per ampere of the sense as a ratio.
constexpr double kSenseZeroCount = 310;
constexpr double kSenseVolts = 3.3;
constexpr double kSenseGain = 12.8;
// Volts per count of the 2.5V input's 10-bit reading, as the current sense divides by it.
constexpr double kSenseVoltsPerCount = 0.0032;

double ampsOfCount(double count) { return (count - kSenseZeroCount) * kSenseVolts / kSenseGain; }

}  // namespace

float Tach_To_RPM(float x)
{
    if (x == 0) return 65535;
    const float r = 5400000.0f / x;
    if (roundDown(r) == 82) return 0;
    return r;
}

float Volts_10Bit(int16_t rail, int16_t code)
{
    if (rail < 0 || rail >= kRails) return 0;
    return static_cast<float>(code) * kVoltsPerCount10Bit[rail];
}

float Volts_8Bit(int16_t rail, int16_t code)
{
    if (rail < 0 || rail >= kRails) return 0;
    return static_cast<float>(code) * kVoltsPerCount8Bit[rail];
}

int16_t Volts_To_Code(float volts, std::string_view railName)
{
    for (int rail = 0; rail < kRails; ++rail) {
        if (kRailNames[rail] == railName) {
            const float counts = volts / kVoltsPerCount8Bit[rail];
            return limitCode(counts);
        }
    }
    throw AutomationError(ErrorCode::DivisionByZero);
}

double ampsOfVolts(float volts) { return ampsOfCount(volts / kSenseVoltsPerCount); }

double ampsOfLimitCode(int16_t code) { return ampsOfCount(code * 4); }

int16_t Amps_To_Code(float amps) { return limitCode((amps * kSenseGain / kSenseVolts + kSenseZeroCount) / 4); }

float pulseCorrected(float value, float measured, float actual)
{
    return actual == 0 ? 0.0f : value * measured / actual;
}

int32_t readTachCount(RegisterAccess& link, size_t fan)
{
    const int16_t low = link.read(reg::TachLow[fan]);
    const int16_t high = link.read(static_cast<uint8_t>(reg::TachLow[fan] + 1));
    return high * 256 + low;
}

TachLimitBytes tachLimitBytes(float rpm, float measured, float actual)
{
    float count = pulseCorrected(Tach_To_RPM(rpm), measured, actual);
    if (!(count >= 0)) count = 0;  // negative, or no number at all
    if (count > 65535) count = 65535;
    const int32_t n = toInt32(count);
    return {static_cast<int16_t>(n & 0xFF), static_cast<int16_t>((n & ~0xFF) / 256)};
}

void Conversions::Write_Tach_Limit(float rpm, int16_t fan)
{
    if (fan < 1 || fan > kFans) throw AutomationError(ErrorCode::SubscriptOutOfRange);
    const auto i = static_cast<size_t>(fan - 1);
    if (s_.Pulses_Actual[i] == 0) throw AutomationError(ErrorCode::DivisionByZero);

    const TachLimitBytes limit = tachLimitBytes(rpm, s_.Pulses_Measured[i], s_.Pulses_Actual[i]);
    link_.write(reg::TachMinimum[i].low, limit.low);
    link_.write(reg::TachMinimum[i].high, limit.high);
}

int16_t Conversions::Temp_Fraction_Text(int16_t zone)
{
    const int16_t value = link_.read(reg::ExtendedResolution2);
    const bool known = zone >= 0 && zone < kZones;
    const auto quarters =
        static_cast<int16_t>(known ? reg::TemperatureQuarters[static_cast<size_t>(zone)].get(value) : 0);
    static constexpr const char* kFractions[4] = {" ", ".25", ".5", ".75"};
    s_.Temp_Fraction = kFractions[quarters];
    s_.Reg_Read_Value = quarters;  // the field, also where the link's readers find it
    return quarters;
}

int16_t Conversions::Get_Ext_Res_Bits(int16_t rail)
{
    // A rail the chip does not have reads Extended Resolution 1 and gives 0.
    int16_t bits = 0;
    if (rail >= 0 && rail < kRails) {
        const reg::RegisterField& low = reg::RailLowBits[static_cast<size_t>(rail)];
        bits = static_cast<int16_t>(low.field.get(link_.read(low.reg)));
    } else {
        link_.read(reg::ExtendedResolution1);
    }
    s_.Reg_Read_Value = bits;  // the field, also where the link's readers find it
    return bits;
}

// The two's complement of the byte's seven magnitude bits: arithmetic on the number the whole
// byte encodes, not a field of the register.
int16_t Negate_Temp_Bits(int16_t magnitude) { return static_cast<int16_t>((magnitude ^ 0x7F) + 1); }

}  // namespace qx::app
