// The gauge and the progress bar given infinite or not-a-number values: they draw, end, and
// convert none of them to an integer (the sanitizer build checks the conversions).
#include <cmath>
#include <limits>

#include <QImage>
#include <gtest/gtest.h>

#include "platform/controls/gauge.h"
#include "platform/controls/progress_bar.h"

namespace qx::controls {
namespace {

// Both values are infinite or not a number, so every case starts from the edge of what a double
// can hold.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NonFiniteValues, TheGaugeDrawsEveryScaleAndReading)
{
    // Each case gives an infinite or not-a-number scale end or reading. The last has finite ends
    // that overflow when subtracted: 1e308 - (-1e308) = 2e308, beyond the largest double.
    const struct {
        double min, max, value;
    } cases[] = {
        {0, kInf, 5},   {-kInf, 0, -5},  {-kInf, kInf, 0}, {0, 100, kInf},     {0, 100, -kInf},
        {0, 100, kNaN}, {kNaN, 100, 50}, {0, kNaN, 50},    {-1e308, 1e308, 0},
    };
    // A fresh gauge for each case, so no value carries over from the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " at " + std::to_string(c.value));
        Gauge gauge;
        gauge.resize(140, 220);
        gauge.Min(c.min);
        gauge.Max(c.max);
        gauge.Value(c.value);
        gauge.Element(Gauge::kLowPointer);
        // The same value goes to a pointer as well, so the pointer's drawing sees it too.
        gauge.PointerValue(c.value);
        // grab() paints the gauge offscreen. The case passes when the painting ends and the image
        // has the widget's size.
        const QImage image = gauge.grab().toImage();
        EXPECT_EQ(image.size(), QSize(140, 220));
    }
}

TEST(NonFiniteValues, TheProgressBarDrawsEveryValueAndMaximum)
{
    const struct {
        double max, value;
    } cases[] = {{kInf, kInf}, {kInf, 10}, {100, kInf}, {kNaN, 10}, {100, kNaN}, {1e308, 1e308}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.max) + " " + std::to_string(c.value));
        ProgressBar bar;
        bar.resize(120, 16);
        // The maximum is set before the value, so the value is measured against it.
        bar.Max(c.max);
        bar.Value(c.value);
        EXPECT_EQ(bar.grab().toImage().size(), QSize(120, 16));
    }
}

}  // namespace
}  // namespace qx::controls
