/*
 * Google Test checks of the common helpers: number text and reading it back, fixed decimals, the
 * three rounding modes and the checked conversions, hexadecimal text, Bool16, the error table and
 * Variant. Most tests loop over a table of inputs with their expected results and stream the input
 * into each failure message. One test runs under a decimal-comma numeric locale and is skipped
 * with its reason when that locale is not active. Expected errors are taken through errorOf and
 * checked by number and description.
 */
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "common/bool16.h"
#include "common/errors.h"
#include "common/hex_text.h"
#include "common/number_text.h"
#include "common/rounding.h"
#include "common/variant.h"
#include "tests/support/decimal_comma_locale.h"
#include "tests/support/error_of.h"

using namespace qx;
using qx::testing::errorOf;

namespace {

// One float with its expected numberText (sign blank included) and plainNumberText.
struct FloatText {
    float value;
    const char* text;
    const char* plain;
};

TEST(NumberText, SinglePrecision)
{
    // The exponent form follows formatSignificant's test exponent >= digits or exponent < -4.
    // 12345678 has decimal exponent 7, not below the float's 7 digits, so it becomes 1.234568E+07.
    // 0.0001 has exponent -4 and stays .0001, while 0.00001, at -5, becomes 1E-05.
    const FloatText cases[] = {
        {0.5f, " .5", ".5"},
        {-0.25f, "-.25", "-.25"},
        {0.0f, " 0", "0"},
        {1.0f, " 1", "1"},
        {25.75f, " 25.75", "25.75"},
        {100.0f, " 100", "100"},
        {1.0f / 3.0f, " .3333333", ".3333333"},
        {2.0f / 3.0f, " .6666667", ".6666667"},
        {1234567.0f, " 1234567", "1234567"},
        {12345678.0f, " 1.234568E+07", "1.234568E+07"},
        {0.001f, " .001", ".001"},
        {0.0001f, " .0001", ".0001"},
        {0.00001f, " 1E-05", "1E-05"},
        {3.3f, " 3.3", "3.3"},  // the float nearest 3.3 prints with 7 digits as 3.3
        {-127.0f, "-127", "-127"},
    };
    // The last check reads the text back with numberOf, narrows it to float and formats it again.
    // For example, " 1.234568E+07" comes back as 12345680, which prints the same seven digits.
    for (const auto& c : cases) {
        EXPECT_EQ(numberText(c.value), c.text) << c.value;
        EXPECT_EQ(plainNumberText(c.value), c.plain) << c.value;
        // A shown number read back is shown the same way again.
        EXPECT_EQ(numberText(static_cast<float>(numberOf(c.text))), c.text) << c.value;
    }
}

TEST(NumberText, DoublePrecisionKeepsFifteenDigits)
{
    EXPECT_EQ(numberText(1.0 / 3.0), " .333333333333333");
    EXPECT_EQ(numberText(3.3), " 3.3");
    EXPECT_EQ(numberText(0.1 + 0.2), " .3");  // 0.30000000000000004 rounds away at 15 digits
    // With 15 digits, 1E+15 has exponent 15, equal to the digit count, so it takes the exponent
    // form; 123456789012345, at exponent 14, stays plain.
    EXPECT_EQ(numberText(123456789012345.0), " 123456789012345");
    EXPECT_EQ(numberText(1e15), " 1E+15");
    EXPECT_EQ(numberText(-1.5e-7), "-1.5E-07");
    EXPECT_EQ(plainNumberText(2.0 / 3.0), ".666666666666667");
    // The float value of 3.3 shown with double digits reveals the float's error.
    EXPECT_EQ(numberText(static_cast<double>(3.3f)), " 3.29999995231628");
}

TEST(NumberText, IntegersAndErrorBoxes)
{
    EXPECT_EQ(numberText(950), " 950");
    EXPECT_EQ(numberText(int16_t{-3}), "-3");
    EXPECT_EQ(numberText(uint8_t{0}), " 0");
    EXPECT_EQ(plainNumberText(42), "42");
    EXPECT_EQ(errorBoxText(48, "Error in loading library"), "Error: 48, Error in loading library");
    EXPECT_EQ(errorBoxText(-5, "x"), "Error:-5, x");
}

TEST(NumberText, DoesNotDependOnTheLocale)
{
    // The ASSERT confirms that the C decimal point is a comma before the helpers are shown to keep
    // "." both when writing and when reading.
    const qx::testing::DecimalCommaNumeric comma;
    if (!comma.active()) GTEST_SKIP() << comma.whyNot();
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(numberText(0.5f), " .5");
    EXPECT_DOUBLE_EQ(numberOf("1.25"), 1.25);
    EXPECT_EQ(fixedText(-2.25, 2), "-2.25");
}

TEST(NumberOf, LeadingNumberOfAText)
{
    // The "45\xB0" "C" row is split into two literals so that C, itself a hex digit, is not taken
    // into the escape. "2E+" and "2Ex5" stop at the E because no digit follows it. "1E400" falls
    // to the out-of-range branch with place 1 and exponent 400; the sum is positive, so the result
    // is infinity.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {" 12abc", 12},
        {"", 0},
        {".84", 0.84},
        {"45\xB0"
         "C",
         45},
        {"-3x", -3},
        {"abc", 0},
        {"  -.5", -0.5},
        {"+7", 7},
        {"1.2.3", 1.2},
        {"-", 0},
        {".", 0},
        {"\t9", 9},
        {"007", 7},
        {"12 34", 12},
        {"3.", 3},
        {"1E-05", 1e-5},
        {" 1.234568E+07", 12345680},
        {"-1.5E-07", -1.5e-7},
        {"1e2", 100},
        {".5E+1", 5},
        {"2E", 2},
        {"2E+", 2},
        {"2Ex5", 2},
        {"2E 5", 2},
        {"E5", 0},
        {"1E400", std::numeric_limits<double>::infinity()},
        {"-1E400", -std::numeric_limits<double>::infinity()},
        {"1E-400", 0},
        {"1E99999999999999999999", std::numeric_limits<double>::infinity()},
        {"10000000000E300", std::numeric_limits<double>::infinity()},
        {".0000000001E-320", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(numberOf(c.text), c.value) << '"' << c.text << '"';
}

// Beyond the doubles, the digits and the exponent together give a number's size: "1" and 1.5
// million zeros is 1E+1500000, so E-3000000 takes it far below the smallest double; "0.", 1.5
// million zeros and "1" is 1E-1500001, so E+3000000 takes it far above the largest. Within the
// doubles such texts read as their value.
TEST(NumberOf, SizeOfManyDigitsAndTheirExponentTogether)
{
    const std::string zeros(1500000, '0');
    const double inf = std::numeric_limits<double>::infinity();
    // In the first row, "1" and the zeros give place 1500001; adding the exponent -3000000 gives
    // -1499999, so 0. In the third row, 1500000 zeros after the point give place -1500000, and
    // adding 3000000 gives infinity.
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"1" + zeros + "E-3000000", 0},
        {"-1" + zeros + "E-3000000", 0},
        {"0." + zeros + "1E+3000000", inf},
        {"-0." + zeros + "1E+3000000", -inf},
        {"1" + zeros + "E-1499000", inf},    // 1E+1000
        {"0." + zeros + "1E+1499000", 0},    // 1E-1001
        {"1" + zeros + "E-1499700", 1e300},  // within the doubles
        {"0." + zeros + "1E+1499700", 1e-301},
        {"1" + zeros + "E-1500000", 1},
        {"1" + zeros + "E-99999999999999999999", 0},  // an exponent beyond any count of digits
        {"0." + zeros + "1E+99999999999999999999", inf},
    };
    for (const auto& c : cases) {
        // Only the first four characters and the exponent go into the trace, so a failure does not
        // print 1.5 million digits.
        SCOPED_TRACE(c.text.substr(0, 4) + "... " + c.text.substr(c.text.find('E')));
        const double v = numberOf(c.text);
        EXPECT_DOUBLE_EQ(v, c.value);
        // EXPECT_DOUBLE_EQ cannot tell 0 from -0, so the sign is checked on its own: a negative
        // text gives -0.0 or -infinity.
        EXPECT_EQ(std::signbit(v), c.text.front() == '-');
    }
}

// Fixed decimals round the exact binary value with halves away from zero: 0.0625 is a true
// half at the third decimal, 0.1 (just above 0.1) and 2.675 (just below 2.675) are not. The
// smallest double is exactly 4.94...265625E-324, its last digit the 1074th decimal.
TEST(FixedText, FixedDecimalsWithHalvesAwayFromZero)
{
    // The exact integer value of the double 1e308. It has no fraction, so all of its 202 decimals
    // are zeros.
    const std::string e308 =
        "1000000000000000010979063629440455417404923096773118463368106829031"
        "5758540491149153716332897849468889906124966972117251561159028374314"
        "0088328307009198146046031271664502933027185697489699588559043338384"
        "4661650011784268976262129451776280911957867074581227839701717844151"
        "05291802893207873272974885715430223118336";
    const std::string e308All = e308 + "." + std::string(202, '0');
    const std::string minus308 = "-" + e308;
    const std::string half = "0.5" + std::string(509, '0');
    const double tiny = std::numeric_limits<double>::denorm_min();
    // The smallest double's first significant digit, 4, is decimal 324. At 323 decimals that 4
    // rounds down to zero. At 324 the 9 after it rounds the 4 up to 5. At 325 the kept "49" stays,
    // because a 4 follows.
    const std::string zeros = "0." + std::string(323, '0');
    const std::string zeros5 = zeros + "5";
    const std::string zeros49 = zeros + "49";
    const struct {
        double value;
        int decimals;
        std::string text;
    } cases[] = {
        {0.0625, 3, "0.063"}, {-0.0625, 3, "-0.063"}, {4.9921875, 3, "4.992"}, {2.675, 2, "2.67"},
        {2.5, 0, "3"},        {-2.5, 0, "-3"},        {1499.5, 0, "1500"},     {0.0, 2, "0.00"},
        {-2.25, 2, "-2.25"},  {25.25, 2, "25.25"},    {9.9996, 3, "10.000"},   {-0.001, 2, "0.00"},
        {0.1, 1, "0.1"},      {127.75, 2, "127.75"},  {-128, 2, "-128.00"},    {12345678.5, 0, "12345679"},
        {0.5, 510, half},     {1e308, 202, e308All},  {-1e308, 0, minus308},   {tiny, 323, zeros},
        {tiny, 324, zeros5},  {tiny, 325, zeros49},
    };
    for (const auto& c : cases) EXPECT_EQ(fixedText(c.value, c.decimals), c.text) << c.value << " " << c.decimals;

    // frexp gives the smallest double exponent -1073, so 53 - exponent is 1126, which is clamped
    // to 1074 exact places. The other 26 of the 1100 decimals are zeros, and the sign, 0 and point
    // bring the text to 1103 characters.
    const std::string all = fixedText(-tiny, 1100);
    EXPECT_EQ(all.size(), 1103u);
    EXPECT_EQ(all.substr(0, 344), "-" + zeros + "494065645841246544");
    EXPECT_EQ(all.substr(1067), "3447265625" + std::string(26, '0'));
    // At 1073 decimals the dropped 1074th digit is the final 5, an exact half, so ...62 rounds up
    // to ...63.
    const std::string lastHalf = fixedText(tiny, 1073);
    EXPECT_EQ(lastHalf.substr(lastHalf.size() - 9), "344726563");
}

// Exact for every double: just beside a half too, and for odd integers from 2^52 on, where a half
// more is no longer a double.
TEST(Rounding, HalfToEvenAndTheOtherModes)
{
    const double lo = 0.49999999999999994;  // the double before 0.5
    const double hi = 0.5000000000000001;   // the double after 0.5
    const double odd = 4503599627370497.0;  // 2^52 + 1
    const double big = 9007199254740991.0;  // 2^53 - 1, odd too
    const struct {
        double in, even, down, away;
    } cases[] = {
        {2.5, 2, 2, 3},  {3.5, 4, 3, 4},   {-2.5, -2, -3, -3},   {-3.5, -4, -4, -4},       {0.5, 0, 0, 1},
        {1.49, 1, 1, 1}, {-0.4, 0, -1, 0}, {2.51, 3, 2, 3},      {255.5, 256, 255, 256},   {lo, 0, 0, 0},
        {-lo, 0, -1, 0}, {hi, 1, 0, 1},    {odd, odd, odd, odd}, {-odd, -odd, -odd, -odd}, {big, big, big, big},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundHalfEven(c.in), c.even) << c.in;
        EXPECT_EQ(roundDown(c.in), c.down) << c.in;
        EXPECT_EQ(roundHalfAway(c.in), c.away) << c.in;
    }
}

// Checks that the error errorOf returns for f is Overflow, number 6, with the bare table text and
// no detail.
void expectOverflow(auto&& f)
{
    const AutomationError e = errorOf(f);
    EXPECT_TRUE(e.is(ErrorCode::Overflow));
    EXPECT_EQ(e.number(), 6);
    EXPECT_EQ(e.description(), "Overflow");
}

// -32768.5 has floor -32769, which is odd, so the half goes up to -32768 and stays in range.
// 32767.5 has odd floor 32767 and goes up to 32768, past the limit. toByte(-0.5) likewise rounds
// up to 0, while -0.51 floors to -1.
TEST(Rounding, CheckedConversionsAtTheirLimits)
{
    EXPECT_EQ(toInt16(32767.4), 32767);
    EXPECT_EQ(toInt16(-32768.5), -32768);  // half to even stays in range
    expectOverflow([] { toInt16(32767.5); });
    expectOverflow([] { toInt16(-32769); });
    expectOverflow([] { toInt16(std::numeric_limits<double>::quiet_NaN()); });
    expectOverflow([] { toInt16(std::numeric_limits<double>::infinity()); });

    EXPECT_EQ(toByte(255.49), 255);
    EXPECT_EQ(toByte(-0.5), 0);
    EXPECT_EQ(toByte(2.5), 2);
    expectOverflow([] { toByte(255.5); });
    expectOverflow([] { toByte(256); });
    expectOverflow([] { toByte(-0.51); });

    EXPECT_EQ(toInt32(2147483647.0), 2147483647);
    expectOverflow([] { toInt32(2147483647.5); });
}

TEST(HexText, UpperCaseWithoutLeadingZeros)
{
    EXPECT_EQ(hexText(0), "0");
    EXPECT_EQ(hexText(0x0A), "A");
    EXPECT_EQ(hexText(0x5C), "5C");
    EXPECT_EQ(hexText(0xFFFF), "FFFF");
    EXPECT_EQ(hexText(0x12345), "12345");
    EXPECT_EQ(hexText(-1), "FFFF");
    // -32768 is the lowest value masked to 16 bits; -32769 is below it and keeps 32 bits.
    EXPECT_EQ(hexText(-32768), "8000");
    EXPECT_EQ(hexText(-32769), "FFFF7FFF");
}

TEST(Bool16, KeepsTheStoredValue)
{
    EXPECT_EQ(kTrue.raw, -1);
    Bool16 one(1);
    EXPECT_TRUE(static_cast<bool>(one));
    // one converts to true because it is nonzero, yet isTrue and == compare the raw value with -1.
    EXPECT_FALSE(one.isTrue());
    EXPECT_FALSE(one == kTrue);
    EXPECT_EQ((!one).raw, -2);  // bitwise Not: a stored 1 stays "true" after Not
    EXPECT_TRUE(static_cast<bool>(!one));
    EXPECT_EQ(!kTrue, kFalse);
    EXPECT_EQ(Bool16::from(true), kTrue);
}

TEST(Errors, NumbersAndTextsFromOneTable)
{
    const struct {
        ErrorCode code;
        int number;
        const char* text;
    } cases[] = {
        {ErrorCode::Overflow, 6, "Overflow"},
        {ErrorCode::SubscriptOutOfRange, 9, "Subscript out of range"},
        {ErrorCode::TypeMismatch, 13, "Type mismatch"},
        {ErrorCode::ObjectNotSet, 91, "Object variable or With block variable not set"},
        {ErrorCode::FileNotFound, 53, "File not found"},
        {ErrorCode::LibraryNotLoadable, 48, "Error in loading library"},
        {ErrorCode::EntryPointNotFound, 453, "Can't find library entry point"},
        {ErrorCode::InvalidArgument, 5, "Invalid procedure call or argument"},
    };
    for (const auto& c : cases) {
        AutomationError e(c.code);
        EXPECT_EQ(e.number(), c.number);
        EXPECT_EQ(e.description(), c.text);
    }
    // The detail is joined after ": " in description(), and 12345 matches no case of the switch,
    // so it gets the fallback text.
    AutomationError detailed(ErrorCode::LibraryNotLoadable, "libX.so");
    EXPECT_EQ(detailed.description(), "Error in loading library: libX.so");
    EXPECT_EQ(errorText(12345), "Application-defined or object-defined error");
}

TEST(Variant, EmptyOrInt16Array)
{
    // An empty Variant throws AutomationError from int16Array; one built from a vector gives back
    // its elements in order.
    Variant empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_THROW(empty.int16Array(), AutomationError);
    Variant v(std::vector<int16_t>{1, -2, 3});
    EXPECT_FALSE(v.isEmpty());
    EXPECT_EQ(v.int16Array().size(), 3u);
    EXPECT_EQ(v.int16Array()[1], -2);
}

}  // namespace
