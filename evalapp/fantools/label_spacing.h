// Where a chart's text labels go so that none covers another and all stay inside the chart: plain
// geometry along one line, in any one unit (pixels, fractions of the chart). The windows measure
// their texts, ask here, and turn the answers into the chart's label settings.
#pragma once

#include <vector>

namespace qx::app {

// Labels along one line, label i wanting its middle at wanted[i] and taking lengths[i]: the
// middles after moving them apart so that neighbours keep at least `gap` between them and every
// label lies whole within [lowest, highest]. Labels that must move together move as a group,
// centred on what its labels want; the order along the line stays. When they cannot all fit,
// they start at `lowest`.
std::vector<double> spreadApart(const std::vector<double>& wanted, const std::vector<double>& lengths, double gap,
                                double lowest, double highest);

// Labels along one line (as above) shared out among `rows` rows, the nearest first: each label
// takes the first row where it keeps `gap` from the labels already there, taken in the order of
// their wanted middles; when every row is taken there, the row where it would have to move least.
// The row of each label, from 0.
std::vector<int> shareRows(const std::vector<double>& wanted, const std::vector<double>& lengths, double gap, int rows);

// Labels shared out among `rows` rows (shareRows) and then moved apart within each row
// (spreadApart over [lowest, highest]): the row and the middle of each label.
struct RowPlace {
    int row;
    double middle;
    friend bool operator==(const RowPlace&, const RowPlace&) = default;
};
std::vector<RowPlace> placeInRows(const std::vector<double>& wanted, const std::vector<double>& lengths, double gap,
                                  int rows, double lowest, double highest);

}  // namespace qx::app
