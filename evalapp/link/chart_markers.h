// The heights of the temperature and fan chart's labels (Strip2 on the "Visual Display" tab), kept
// as fractions of their axes so that a label stays at the same place in the plot when the user
// zooms. Labels 0-2, 4, 5, 9 and 12 stand against the left axis (degrees, watts, percent),
// measured from 0 to its maximum; the others against the right axis (RPM), measured across its
// range.
#pragma once

namespace qx::app {

struct AxisRange {
    double min;
    double max;
};

// The range a label's height is measured against, of the chart's left and right axes.
AxisRange markerRange(int label, AxisRange left, AxisRange right);

// A height as a fraction of the range; an empty range gives 0.
float markerFraction(double position, AxisRange range);

// The height of a fraction of the range.
double markerPosition(double fraction, AxisRange range);

}  // namespace qx::app
