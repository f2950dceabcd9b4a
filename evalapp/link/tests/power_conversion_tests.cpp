#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "evalapp/link/power_conversion.h"

namespace qx::app {
namespace {

// A scale that is blank, reads as 0, or leaves single precision (to 0 or to infinity) is refused;
// an offset with no number is 0, one beyond single precision is refused. The dialog's own texts
// of .00001 and 100000000 ("1E-05", "1E+08") read back as those factors.
TEST(PowerConversionTest, FactorsOfTheTexts)
{
    const std::string huge = "1" + std::string(40, '0');
    const std::string tiny = "." + std::string(50, '0') + "1";
    const struct {
        std::string scale, offset;
        const char* refusal;  // nullptr: accepted
        float scaleValue, offsetValue;
    } cases[] = {
        {"", "1", kInvalidScaleValue, 0, 0},        {"   ", "1", kInvalidScaleValue, 0, 0},
        {" 0 ", "1", kInvalidScaleValue, 0, 0},     {"0.0", "1", kInvalidScaleValue, 0, 0},
        {"00", "1", kInvalidScaleValue, 0, 0},      {"abc", "1", kInvalidScaleValue, 0, 0},
        {tiny, "1", kInvalidScaleValue, 0, 0},      {huge, "1", kInvalidScaleValue, 0, 0},
        {"0.02", huge, kInvalidOffsetValue, 0, 0},  {"-0.5", "1", nullptr, -0.5f, 1.0f},
        {"0.02", "", nullptr, 0.02f, 0.0f},         {".0125abc", "x", nullptr, 0.0125f, 0.0f},
        {" .025 ", " -.3", nullptr, 0.025f, -0.3f}, {"1E-05", "1", nullptr, 0.00001f, 1.0f},
        {".0125", "1E+08", nullptr, 0.0125f, 1e8f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale + " / " + c.offset);
        const auto result = powerFactorsOf(c.scale, c.offset);
        if (c.refusal) {
            ASSERT_TRUE(std::holds_alternative<std::string>(result));
            EXPECT_EQ(std::get<std::string>(result), c.refusal);
        } else {
            ASSERT_TRUE(std::holds_alternative<PowerFactors>(result));
            EXPECT_EQ(std::get<PowerFactors>(result).scale, c.scaleValue);
            EXPECT_EQ(std::get<PowerFactors>(result).offset, c.offsetValue);
        }
    }
    EXPECT_EQ(powerFactorText(0.0125f), ".0125");
    EXPECT_EQ(powerFactorText(1.0f), "1");
    EXPECT_EQ(powerFactorText(-0.5f), "-.5");
    EXPECT_EQ(powerFactorText(0.00001f), "1E-05");
    EXPECT_EQ(powerFactorText(1e8f), "1E+08");
}

// (2.5V - offset) / scale x Vccp: every step rounded to float for the chart, the whole in double
// and then kept as float for the log; the two differ in the last bits for 1.1 V and 1.3 V.
TEST(PowerConversionTest, ProcessorPowerInEachPrecision)
{
    const struct {
        float volts25, vccp, scale, offset;
        float single, fromDouble;
    } cases[] = {
        {1.1f, 1.3f, 0.0125f, 1.0f, 10.400002479553223f, 10.400001525878906f},
        {1.25f, 1.5f, 0.0125f, 1.0f, 30.0f, 30.0f},
        {1.5f, 1.2f, 0.025f, 0.3f, 57.60000228881836f, 57.60000228881836f},
        {0.5f, 1.2f, 0.025f, 1.0f, -24.0f, -24.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volts25);
        ProgramState s;
        s.Volt_Reading = {5.0f, 12.0f, c.vccp, 3.3f, c.volts25};
        s.Power_Scale = c.scale;
        s.Power_Offset = c.offset;
        EXPECT_EQ(processorPower<float>(s), c.single);
        EXPECT_EQ(static_cast<float>(processorPower<double>(s)), c.fromDouble);
    }
}

}  // namespace
}  // namespace qx::app
