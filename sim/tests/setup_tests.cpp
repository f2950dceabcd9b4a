// The default set-up and its options text (QX3350_SIM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "sim/board.h"
#include "sim/machine.h"
#include "sim/parallel_port.h"
#include "sim/setup.h"

using namespace qx::sim;

namespace {

struct SetupCase {
    const char* options;
    Wiring wiring;
    uint8_t chip;
    const char* warning;  // expected on standard error ("" for none)
};

class DefaultSetup : public ::testing::TestWithParam<SetupCase> {
protected:
    void TearDown() override { Machine::resetInstance(); }
};

TEST_P(DefaultSetup, PutsTheBoardOnPort1AsTheOptionsSay)
{
    const SetupCase& c = GetParam();
    ::testing::internal::CaptureStderr();
    Machine::resetToDefault(c.options);
    const std::string err = ::testing::internal::GetCapturedStderr();

    Machine& m = Machine::instance();
    ASSERT_EQ(m.parallelKit().portCount(), 1);
    EXPECT_EQ(m.parallelKit().port(1)->base(), 0x378);
    ASSERT_NE(m.board(), nullptr);
    EXPECT_EQ(m.parallelKit().port(1)->peripheral(), m.board());
    EXPECT_EQ(m.board()->wiring(), c.wiring);
    EXPECT_EQ(m.board()->chip().address(), c.chip);
    if (*c.warning) {
        EXPECT_NE(err.find(c.warning), std::string::npos) << err;
    } else {
        EXPECT_EQ(err, "");
    }
}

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
                      SetupCase{"inverted", Wiring::Plain, 0x5C, "\"inverted\" is not key=value"}));

// Whole numbers are decimal, a leading 0 included, or hexadecimal after 0x; anything else is
// reported and the default used.
TEST(SetupOptionsTest, SeedsAreDecimalOrHexadecimal)
{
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
        EXPECT_EQ(options.takeSeed("seed", "3350"), c.seed);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("not understood") != std::string::npos, !c.seed) << err;
    }
}

TEST(DefaultSetup, ResetInstanceGivesAnEmptyMachine)
{
    Machine::resetToDefault("");
    Machine::resetInstance();
    EXPECT_EQ(Machine::instance().board(), nullptr);
    EXPECT_EQ(Machine::instance().parallelKit().portCount(), 0);
    EXPECT_EQ(Machine::instance().in8(0x379), 0xFF);
}

// The process's machine is built from QX3350_SIM on first use (in a fresh process).
TEST(DefaultSetupDeathTest, FirstUseReadsTheEnvironment)
{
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
