#include "common/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace qx {

namespace {

// Formats |value| with at most `digits` significant digits.
std::string formatSignificant(double value, int digits)
{
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0.0) return "0";

    // d.ddddddE±x with exactly `digits` digits, rounded correctly by the C library ("%e" does not
    // depend on the locale's decimal point for the digits; we only read digits and the exponent).
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(value));
    std::string mantissa;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') mantissa += *p;
    }
    int exponent = std::atoi(p + 1);
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

    std::string out = value < 0 ? "-" : "";
    const int n = static_cast<int>(mantissa.size());
    if (exponent >= digits || exponent < -4) {
        // Exponent form: first digit, point, the rest, "E", sign, at least two digits.
        out += mantissa[0];
        if (n > 1) {
            out += '.';
            out += mantissa.substr(1);
        }
        char ebuf[16];
        std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += ebuf;
        return out;
    }
    if (exponent < 0) {
        out += '.';
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += mantissa;
        return out;
    }
    const int intDigits = exponent + 1;
    if (n <= intDigits) {
        out += mantissa;
        out.append(static_cast<size_t>(intDigits - n), '0');
    } else {
        out += mantissa.substr(0, static_cast<size_t>(intDigits));
        out += '.';
        out += mantissa.substr(static_cast<size_t>(intDigits));
    }
    return out;
}

}  // namespace

std::string plainNumberText(float value) { return formatSignificant(static_cast<double>(value), 7); }
std::string plainNumberText(double value) { return formatSignificant(value, 15); }
std::string plainNumberText(int64_t value) { return std::to_string(value); }

double numberOf(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::string digits;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') digits += text[i++];
    std::string fraction;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') fraction += text[i++];
    }
    if (digits.empty() && fraction.empty()) return 0.0;
    std::string number = negative ? "-" : "";
    number += digits.empty() ? "0" : digits;
    if (!fraction.empty()) number += "." + fraction;
    // The exponent as number text writes it ("E+08", "E-05"), or as "e2"; an "E" without a digit
    // after it (and its sign) ends the number.
    // Exponents and digit places are held to +-kFar, far beyond both the doubles' range and the
    // length of any text, so their sum can neither overflow nor change its sign.
    constexpr int64_t kFar = int64_t{1} << 60;
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        size_t j = i + 1;
        const bool below = j < text.size() && text[j] == '-';
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            number += below ? "e-" : "e";
            for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) {
                number += text[j];
                exponent = exponent >= kFar / 10 ? kFar : std::min(exponent * 10 + (text[j] - '0'), kFar);
            }
            if (below) exponent = -exponent;
        }
    }
    double value = 0.0;
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc::result_out_of_range) {
        // Beyond the doubles: infinity when the first significant digit, moved by the exponent,
        // stands before the point; zero when it stands after it. The value is 0.d... times ten
        // to the power place + exponent, where place counts the first significant digit's
        // position from the point (the digits before it, or less the zeros after it).
        const size_t lead = digits.find_first_not_of('0');
        const size_t zeros = lead != std::string::npos ? 0 : fraction.find_first_not_of('0');
        const int64_t place = lead != std::string::npos
                                  ? static_cast<int64_t>(std::min<size_t>(digits.size() - lead, kFar))
                                  : -static_cast<int64_t>(std::min<size_t>(zeros, kFar));
        value = place + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) value = -value;
    }
    return value;
}

std::string fixedText(double value, int decimals)
{
    if (!std::isfinite(value)) return plainNumberText(value);
    if (decimals < 0) decimals = 0;
    // Every decimal of the exact value: a double has no more of them than binary places after
    // the point (53 less its binary exponent, at most 1074), so printf rounds nothing; zeros
    // follow them. The integer digits lead, the decimals end the text, whatever the locale's
    // decimal point between them.
    int exponent = 0;
    std::frexp(value, &exponent);
    const int exact = std::clamp(53 - exponent, 1, 1074);
    std::string digits(static_cast<size_t>(std::snprintf(nullptr, 0, "%.*f", exact, std::fabs(value))) + 1, '\0');
    std::snprintf(digits.data(), digits.size(), "%.*f", exact, std::fabs(value));
    digits.pop_back();
    const size_t point = digits.find_first_not_of("0123456789");
    const std::string_view places = std::string_view(digits).substr(digits.size() - static_cast<size_t>(exact));
    const auto wanted = static_cast<size_t>(decimals);
    const size_t given = std::min(wanted, places.size());
    std::string kept = digits.substr(0, point);
    kept += places.substr(0, given);
    if (wanted < places.size() && places[wanted] >= '5') {
        // Carry the one up through the kept digits.
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0) kept.insert(kept.begin(), '1');
        else ++kept[i - 1];
    }
    const size_t intDigits = kept.size() - given;
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    std::string out;
    out.reserve(intDigits + wanted + 2);
    if (value < 0 && !zero) out += '-';
    out.append(kept, 0, intDigits);
    if (wanted > 0) {
        out += '.';
        out.append(kept, intDigits);
        out.append(wanted - given, '0');
    }
    return out;
}

}  // namespace qx
