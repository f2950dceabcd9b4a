#include "common/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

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
    std::string number;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-') number += '-';
        ++i;
    }
    std::string digits;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') digits += text[i++];
    std::string fraction;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') fraction += text[i++];
    }
    if (digits.empty() && fraction.empty()) return 0.0;
    number += digits.empty() ? "0" : digits;
    if (!fraction.empty()) number += "." + fraction;
    double value = 0.0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}

std::string fixedText(double value, int decimals)
{
    if (!std::isfinite(value)) return plainNumberText(value);
    if (decimals < 0) decimals = 0;
    // Enough digits for the exact value of any double from about 1e-20 up; beyond them the
    // digits could only decide a tie, which such a value never is.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals + 80, std::fabs(value));
    std::string digits(buf);
    const size_t point = digits.find('.');
    std::string kept = digits.substr(0, point) + digits.substr(point + 1, static_cast<size_t>(decimals));
    if (digits[point + 1 + static_cast<size_t>(decimals)] >= '5') {
        // Carry the one up through the kept digits.
        size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i == 0) kept.insert(kept.begin(), '1');
        else ++kept[i - 1];
    }
    const size_t intDigits = kept.size() - static_cast<size_t>(decimals);
    std::string out = kept.substr(0, intDigits);
    if (decimals > 0) out += "." + kept.substr(intDigits);
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero) out.insert(out.begin(), '-');
    return out;
}

}  // namespace qx
