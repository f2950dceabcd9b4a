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

}  // namespace
}  // namespace qx::app
