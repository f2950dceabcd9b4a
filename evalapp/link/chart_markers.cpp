/*
 * Converts a chart label's height to a fraction of its axis range and back, so it can be placed
 * again after zooming.
 */
#include "evalapp/link/chart_markers.h"

namespace qx::app {

AxisRange markerRange(int axis, AxisRange left, AxisRange right)
{
    return axis == 0 ? AxisRange{0.0, left.max} : right;
}

float markerFraction(double position, AxisRange range)
{
    // With range {0, 200}, height 50 gives 0.25.
    return range.max != range.min ? static_cast<float>((position - range.min) / (range.max - range.min)) : 0.0f;
}

double markerPosition(double fraction, AxisRange range) { return (range.max - range.min) * fraction + range.min; }

}  // namespace qx::app
