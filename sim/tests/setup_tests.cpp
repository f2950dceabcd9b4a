// The default set-up and its options text (QX3350_SIM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/machine.h"
#include "sim/parallel_port.h"
#include "sim/setup.h"
#include "tests/support/decimal_comma_locale.h"

using namespace qx::sim;

namespace {

// One case of the default set-up: the options text, the wiring and chip address the board must end
// up with, and a fragment that must appear on standard error.
struct SetupCase {
    const char* options;
    Wiring wiring;
    uint8_t chip;
    const char* warning;  // expected on standard error ("" for none)
};

class DefaultSetup : public ::testing::TestWithParam<SetupCase> {
protected:
    // Resetting the machine singleton after each case keeps one case's board and ports from
    // carrying into the next.
    void TearDown() override { Machine::resetInstance(); }
};

TEST_P(DefaultSetup, PutsTheBoardOnPort1AsTheOptionsSay)
{
    const SetupCase& c = GetParam();
    ::testing::internal::CaptureStderr();
    // Standard error is captured only around the reset, so any warning counted here comes from
    // reading the options text.
    Machine::resetToDefault(c.options);
    const std::string err = ::testing::internal::GetCapturedStderr();

    Machine& m = Machine::instance();
    // Whatever the options say, the result is a single parallel port at 0x378 with the board
    // attached as its peripheral.
    ASSERT_EQ(m.parallelKit().portCount(), 1);
    EXPECT_EQ(m.parallelKit().port(1)->base(), 0x378);
    ASSERT_NE(m.board(), nullptr);
    EXPECT_EQ(m.parallelKit().port(1)->peripheral(), m.board());
    EXPECT_EQ(m.board()->wiring(), c.wiring);
    EXPECT_EQ(m.board()->chip().address(), c.chip);
    // A non-empty warning is matched as a substring; an empty one requires no output at all.
    if (*c.warning) {
        EXPECT_NE(err.find(c.warning), std::string::npos) << err;
    } else {
        EXPECT_EQ(err, "");
    }
}

// Keys and values are matched case-insensitively, surrounding spaces and a trailing comma are
// tolerated, and warnings echo the value lowercased ("0x5Cz" becomes "0x5cz"). "chip=90" is
// decimal 90, that is 0x5A. "0132" is read as decimal 132, not octal, and is refused. A refused or
// unknown entry keeps its default while the other entries still apply, and for a repeated key the
// last value wins.
INSTANTIATE_TEST_SUITE_P(
    Sim, DefaultSetup,
    ::testing::Values(SetupCase{"", Wiring::Plain, 0x5C, ""},
                      SetupCase{"wiring=inverted,chip=0x5A", Wiring::Inverted, 0x5A, ""},
                      SetupCase{" Wiring = INVERTED , chip=0x58,", Wiring::Inverted, 0x58, ""},
                      SetupCase{"chip=90", Wiring::Plain, 0x5A, ""}, SetupCase{"wiring=plain", Wiring::Plain, 0x5C, ""},
                      SetupCase{"chip=0x50", Wiring::Plain, 0x5C, "chip \"0x50\" not understood"},
                      SetupCase{"chip=0x5Cz", Wiring::Plain, 0x5C, "chip \"0x5cz\" not understood"},
                      SetupCase{"chip=0132", Wiring::Plain, 0x5C, "chip \"0132\" not understood"},
                      SetupCase{"wiring=sideways,chip=0x5A", Wiring::Plain, 0x5A, "wiring \"sideways\" not understood"},
                      SetupCase{"colour=blue,wiring=inverted", Wiring::Inverted, 0x5C,
                                "unknown key \"colour\" ignored"},
                      SetupCase{"inverted", Wiring::Plain, 0x5C, "\"inverted\" is not key=value"},
                      SetupCase{"chip=0x58,chip=0x5A", Wiring::Plain, 0x5A,
                                "key \"chip\" given more than once: \"0x58\" ignored, the last value \"0x5a\" used"}));

// Whole numbers are decimal, a leading 0 included, or hexadecimal after 0x; anything else is
// reported and the default used.
TEST(SetupOptionsTest, SeedsAreDecimalOrHexadecimal)
{
    // An empty expected seed means the text must be refused.
    const struct {
        const char* options;
        std::optional<uint32_t> seed;
    } cases[] = {
        {"seed=10", 10u},   {"seed=010", 10u},        {"seed=08", 8u},
        {"seed=0x10", 16u}, {"seed = 0X1F", 31u},     {"seed=4294967295", 4294967295u},
        {"seed=-1", {}},    {"seed=-4294967295", {}}, {"seed=4294967296", {}},
        {"seed=0x", {}},    {"seed=1e3", {}},         {"seed=", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        SetupOptions options(c.options);
        ::testing::internal::CaptureStderr();
        // The second argument is the default text used when the value is refused; the result is
        // then empty.
        EXPECT_EQ(options.takeSeed("seed", "3350"), c.seed);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The "not understood" warning must appear exactly when the value is refused. For example,
        // 4294967295 still fits in 32 bits but 4294967296 does not, and negative values are
        // refused.
        EXPECT_EQ(err.find("not understood") != std::string::npos, !c.seed) << err;
    }
}

// A key given again replaces its value; each value it replaces is reported, in the order given.
TEST(SetupOptionsTest, KeyGivenAgainKeepsItsLastValueAndReportsTheOthers)
{
    ::testing::internal::CaptureStderr();
    // "CHIP" counts as a repeat of "chip", and each replaced value is reported as soon as the text
    // is parsed, not when the key is taken.
    SetupOptions options("chip=0x58, wiring=inverted, CHIP=0x5A, seed=7, chip = 0x5C");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "QX3350_SIM: key \"chip\" given more than once: \"0x58\" ignored, the last value \"0x5a\" used\n"
              "QX3350_SIM: key \"chip\" given more than once: \"0x5a\" ignored, the last value \"0x5c\" used\n");
    // The value is stored lowercased, as the warnings show.
    EXPECT_EQ(options.take("chip"), "0x5c");
    // After "chip" is taken, the remaining keys are listed in the order they first appeared.
    EXPECT_EQ(options.unusedKeys(), (std::vector<std::string>{"wiring", "seed"}));
}

// Temperatures: decimal with an optional sign and fraction, or a whole number in hexadecimal
// after 0x; an exponent, a hexadecimal fraction and the words of infinity and NaN are reported
// and the default used. The same texts read the same in any locale.
void expectAmbientsRead()
{
    // An empty expected temperature means the text must be refused.
    const struct {
        const char* options;
        std::optional<double> celsius;
    } cases[] = {
        {"ambient=25.5", 25.5}, {"ambient=-5.5", -5.5}, {"ambient=+7", 7.0},      {"ambient=.5", 0.5},
        {"ambient=40.", 40.0},  {"ambient=0x19", 25.0}, {"ambient=-0x10", -16.0}, {"ambient=85", 85.0},
        {"ambient=-40", -40.0}, {"ambient=2.5e1", {}},  {"ambient=0x1.8p4", {}},  {"ambient=0x1p4", {}},
        {"ambient=1e1", {}},    {"ambient=inf", {}},    {"ambient=nan", {}},      {"ambient=85.01", {}},
        {"ambient=-40.5", {}},  {"ambient=--5", {}},    {"ambient=+-5", {}},      {"ambient=.", {}},
        {"ambient=", {}},       {"ambient=0x", {}},     {"ambient=25.5.1", {}},   {"ambient=25;5", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        SetupOptions options(c.options);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(options.takeAmbient("ambient", "25"), c.celsius);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The accepted range is -40 to 85 inclusive, so 85.01 and -40.5 are refused just as
        // malformed texts are; "-0x10" reads as -16.
        EXPECT_EQ(err.find("not understood (-40 to 85 degrees); 25 used") != std::string::npos, !c.celsius) << err;
    }
}

TEST(SetupOptionsTest, AmbientsAreDecimalOrHexadecimal) { expectAmbientsRead(); }

TEST(SetupOptionsTest, AmbientsReadTheSameUnderADecimalComma)
{
    // While this object is active the same table must still read "25.5" as 25.5, so parsing cannot
    // depend on the locale's decimal point; when it cannot be activated, the test is skipped.
    const qx::testing::DecimalCommaNumeric comma;
    if (!comma.active()) GTEST_SKIP() << comma.whyNot();
    expectAmbientsRead();
}

TEST(DefaultSetup, ResetInstanceGivesAnEmptyMachine)
{
    Machine::resetToDefault("");
    Machine::resetInstance();
    EXPECT_EQ(Machine::instance().board(), nullptr);
    EXPECT_EQ(Machine::instance().parallelKit().portCount(), 0);
    // With no parallel port, a read of 0x379 gives 0xFF.
    EXPECT_EQ(Machine::instance().in8(0x379), 0xFF);
}

// The process's machine is built from QX3350_SIM on first use (in a fresh process).
TEST(DefaultSetupDeathTest, FirstUseReadsTheEnvironment)
{
    // The thread-safe style re-runs the test binary for the child, so its Machine::instance() call
    // is the first use in that process and sees the variable set just before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("QX3350_SIM", "wiring=inverted,chip=0x58", 1);
            Board* b = Machine::instance().board();
            std::exit(b && b->wiring() == Wiring::Inverted && b->chip().address() == 0x58 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
