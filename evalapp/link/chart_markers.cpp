#include "evalapp/link/chart_markers.h"

namespace qx::app {

namespace {

bool onLeftAxis(int label)
{
    switch (label) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
    case 9:
    case 12: return true;
    default: return false;
    }
}

}  // namespace

AxisRange markerRange(int label, AxisRange left, AxisRange right)
{
    return onLeftAxis(label) ? AxisRange{0.0, left.max} : right;
}

float markerFraction(double position, AxisRange range)
{
    return range.max != range.min ? static_cast<float>((position - range.min) / (range.max - range.min)) : 0.0f;
}

double markerPosition(double fraction, AxisRange range) { return (range.max - range.min) * fraction + range.min; }

}  // namespace qx::app
