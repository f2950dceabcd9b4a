// The heights of the temperature and fan chart's labels (Strip2 on the "Visual Display" tab), kept
// as fractions of their axes so that a label stays at the same place in the plot when the user
// zooms. A label against the left axis (degrees, watts, percent) is measured from 0 to its
// maximum; one against the right axis (RPM) across its range.
#pragma once

namespace qx::app {

struct AxisRange {
    double min;
    double max;
};

// The range the height of a label against axis (0 left, 1 right) is measured against, of the
// chart's left and right axes.
AxisRange markerRange(int axis, AxisRange left, AxisRange right);

// A height as a fraction of the range; an empty range gives 0.
float markerFraction(double position, AxisRange range);

// The height of a fraction of the range.
double markerPosition(double fraction, AxisRange range);

}  // namespace qx::app
