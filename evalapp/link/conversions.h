// Unit conversions: tach counts and RPM, volts of the five rails from 8- and 10-bit codes and
// back to limit codes, the 2.5V input as a current sense, quarter degrees and the extension bits,
// two's-complement temperature magnitudes. Single-precision values stay float; a constant with a
// decimal point is double and widens its expression.
#pragma once

#include <cstdint>
#include <string_view>

#include "evalapp/link/program_state.h"
#include "evalapp/link/register_access.h"

namespace qx::app {

// Volts per count of each rail (index 0 5V, 1 12V, 2 Vccp, 3 Vcc, 4 2.5V).
inline constexpr float kVoltsPerCount10Bit[kRails] = {0.0065f, 0.0156f, 0.00293f, 0.0042f, 0.0032f};
inline constexpr float kVoltsPerCount8Bit[kRails] = {0.026f, 0.0624f, 0.01172f, 0.0168f, 0.0128f};
// The rail names Volts_To_Code accepts, in rail order.
inline constexpr std::string_view kRailNames[kRails] = {"5V", "12V", "Vccp", "Vcc", "2.5V"};

// RPM of a tach count, or the count of an RPM: 5,400,000 / x. 0 gives 65535; results from 82 up
// to below 83 (counts 65061..65535) give 0.
float Tach_To_RPM(float x);

// code x volts per count of the rail; 0 for a rail outside 0..4.
float Volts_10Bit(int16_t rail, int16_t code);
float Volts_8Bit(int16_t rail, int16_t code);

// The 8-bit limit code of a voltage on the named rail ("5V", "12V", "Vccp", "Vcc", "2.5V",
// case-sensitive): rounded down (with a 1e-4 tolerance, so a code turned into volts comes back
// as the same code), at most 255, no lower bound. Another name fails with DivisionByZero.
int16_t Volts_To_Code(float volts, std::string_view railName);

// The 2.5V input as a current sense: amperes = (count - 310) x 3.3 / 12.8 for its 10-bit count.
// ampsOfVolts takes the input's reading in volts (count = volts / 0.0032), ampsOfLimitCode an
// 8-bit limit code (count = code x 4).
double ampsOfVolts(float volts);
double ampsOfLimitCode(int16_t code);

// The 8-bit limit code of the 2.5V input for a current: (amps x 12.8 / 3.3 + 310) / 4, rounded
// down with the same tolerance, at most 255, no lower bound.
int16_t Amps_To_Code(float amps);

// A fan's tach count or RPM corrected for the pulses per revolution the chip counts (measured)
// and the fan gives (actual): value x measured / actual; 0 when actual is 0.
float pulseCorrected(float value, float measured, float actual);

// A fan's tach count (fan 0..3): high byte x 256 + low byte, the low byte read first (the high
// byte is the register after it).
int32_t readTachCount(RegisterAccess& link, size_t fan);

// The two bytes of a tach minimum (count = high x 256 + low).
struct TachLimitBytes {
    int16_t low;
    int16_t high;
};
// The tach minimum of an RPM limit for a fan whose pulses per revolution the chip counts as
// measured and the fan gives as actual: pulseCorrected(Tach_To_RPM(rpm), measured, actual) in
// single precision, limited to 0..65535 (a count that is no number gives 0; a limit below the
// slowest representable speed is "no limit", 0xFFFF), halves to even.
TachLimitBytes tachLimitBytes(float rpm, float measured, float actual);

// A register byte (0..255) as a two's-complement value: 128..255 give -128..-1.
inline int16_t signedByte(int16_t code) { return static_cast<int16_t>(code <= 127 ? code : code - 256); }

// The magnitude of a negative temperature byte from its bits 0..6 (0..127): 128 - magnitude,
// bits 0..6 inverted, plus 1.
int16_t Negate_Temp_Bits(int16_t magnitude);

// The conversions that read or write the chip.
class Conversions {
public:
    Conversions(ProgramState& state, RegisterAccess& link) : s_(state), link_(link) {}

    // Writes the tach minimum of fan 1..4 for an RPM, low byte then high byte, through
    // Write_Register. The count is limited to 0..65535 (a limit below the slowest representable
    // speed is "no limit", 0xFFFF). A fan outside 1..4 fails with SubscriptOutOfRange and a
    // Pulses_Actual of 0 with DivisionByZero, both before anything is written.
    void Write_Tach_Limit(float rpm, int16_t fan);

    // Reads Extended Resolution 2 and returns the zone's quarter-degree field (0..3), with its
    // text (" ", ".25", ".5", ".75") in Temp_Fraction; the field is also left in Reg_Read_Value.
    int16_t Temp_Fraction_Text(int16_t zone);

    // Reads the rail's extension register (0x77 for 12V, else 0x76) and returns its 2-bit field,
    // also left in Reg_Read_Value; 0 for a rail outside 0..4.
    int16_t Get_Ext_Res_Bits(int16_t rail);

private:
    ProgramState& s_;
    RegisterAccess& link_;
};

}  // namespace qx::app
