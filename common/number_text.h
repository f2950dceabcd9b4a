// Number text: the one way a number becomes text, and a text becomes a number, in the suite.
//
// numberText: a blank before zero and positive values, "-" before negative ones, "." as the
// decimal point whatever the locale, no zero before the point below 1, no trailing zeros, up to
// 7 significant digits for float and 15 for double (0.5f gives " .5"). Very large and very small
// magnitudes use the exponent form ("1E+20", "1.5E-05").
// plainNumberText: the same without the leading blank (".5").
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

std::string plainNumberText(float value);
std::string plainNumberText(double value);
std::string plainNumberText(int64_t value);

template <std::integral T>
std::string plainNumberText(T value)
{
    return plainNumberText(static_cast<int64_t>(value));
}

// The text without its leading and trailing blanks.
inline std::string trimmedBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

inline std::string withSignBlank(std::string plain)
{
    if (plain.empty() || plain.front() != '-') plain.insert(plain.begin(), ' ');
    return plain;
}

inline std::string numberText(float value) { return withSignBlank(plainNumberText(value)); }
inline std::string numberText(double value) { return withSignBlank(plainNumberText(value)); }
template <std::integral T>
std::string numberText(T value)
{
    return withSignBlank(plainNumberText(value));
}

// The number of a text: its leading decimal number (optional sign, digits, optional point and
// digits, optional exponent as numberText writes it or in lower case: "E+08", "E-05", "e2"),
// blanks before it skipped, reading stopped at the first other character; 0 when the text starts
// with no number. " 12abc" gives 12, ".84" 0.84, "45°C" 45, "-3x" -3, "1E-05" 0.00001, "2E" 2.
// Beyond the range of a double it is an infinity or 0. The numberText of every finite number reads
// back as the number shown.
double numberOf(std::string_view text);

// Fixed-point text with at least one digit before the point and exactly `decimals` digits after
// it (none and no point for 0), rounded at the last digit with halves away from zero, taken from
// the exact binary value: fixedText(0.0625, 3) gives "0.063", fixedText(2.5, 0) "3",
// fixedText(-2.25, 2) "-2.25". A value that rounds to zero has no sign. Infinities and NaN read
// as numberText does without its blank.
std::string fixedText(double value, int decimals);

}  // namespace qx
