// The heights of the chart's labels as fractions of their axes, and back after a zoom.
#include <gtest/gtest.h>

#include "evalapp/link/chart_markers.h"

namespace qx::app {
namespace {

// A label on the left axis is measured from 0 to the axis's maximum whatever the axis's minimum;
// one on the right axis across the axis's range; an empty range records 0. After a zoom the
// label goes to the same fraction of the new range.
TEST(ChartMarkers, LabelsKeepTheirFractionOfTheirAxis)
{
    const struct {
        const char* what;
        int axis;  // 0 left, 1 right
        AxisRange left, right;
        double position;
        float fraction;
        AxisRange zoomedLeft, zoomedRight;
        double zoomedPosition;
    } cases[] = {
        {"left, from 0", 0, {-20, 120}, {0, 10000}, 60, 0.5f, {-20, 60}, {0, 10000}, 30},
        {"left, below 0", 0, {-20, 120}, {0, 10000}, -30, -0.25f, {-40, 200}, {0, 10000}, -50},
        {"right, across the range", 1, {-20, 120}, {1000, 5000}, 4000, 0.75f, {-20, 120}, {0, 2000}, 1500},
        {"left, empty", 0, {-20, 0}, {0, 10000}, 5, 0.0f, {-20, 100}, {0, 10000}, 0},
        {"right, empty", 1, {-20, 120}, {500, 500}, 500, 0.0f, {-20, 120}, {200, 600}, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const float fraction = markerFraction(c.position, markerRange(c.axis, c.left, c.right));
        EXPECT_FLOAT_EQ(fraction, c.fraction);
        EXPECT_DOUBLE_EQ(markerPosition(fraction, markerRange(c.axis, c.zoomedLeft, c.zoomedRight)), c.zoomedPosition);
    }
}

}  // namespace
}  // namespace qx::app
