// The rules a window keeps at its size, as a user sees it: every control whole inside its parents,
// no two controls side by side overlapping, no caption cut (a label, a wrapped label's words and
// lines, a button, a frame's title, the tabs of a tab bar), no list row cut (wider than its list,
// or shown only in part at the list's edge), and the labels of every chart whole inside the chart
// and clear of each other.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace qx::app::testing {

// The faults of the window as it is laid out now, one text each; none when it keeps the rules.
std::vector<std::string> layoutFaults(QWidget& window);
// Only the faults of its lists' rows.
std::vector<std::string> listFaults(QWidget& window);

}  // namespace qx::app::testing
