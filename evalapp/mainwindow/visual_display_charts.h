// The two strip charts of the "Visual Display" tab, their traces and their labels. Strip2 charts
// the temperatures (traces 0-2, left axis), fans (3-6, right axis), processor power (7, shown in
// current-sense mode) and the THERM# percentage (8, shown while fan 4's pin is THERM#); Strip3 the
// five rails (trace n is rail n; trace 4, the 2.5V input, hidden in current-sense mode). Strip2's
// labels keep their height as a fraction of their axis when the user zooms
// (evalapp/link/chart_markers.h); its channel labels carry the user's names.
#pragma once

#include <array>
#include <string>

#include "evalapp/link/register_map.h"

namespace qx::controls {
class StripChart;
}

namespace qx::app {

// The charts' traces and labels by index.
struct ChartIndexes {
    // Strip2 traces and labels.
    static constexpr int kTraceLocal = 0;  // 1 Remote1, 2 Remote2
    static constexpr int kTraceFan1 = 3;   // 4..6 fans 2..4
    static constexpr int kTracePower = 7;
    static constexpr int kTraceTherm = 8;
    static constexpr int kPowerLabel = 9;
    static constexpr int kThermLabel = 12;
    // Strip3: trace n is rail n; label 5 names the 2.5V trace.
    static constexpr int kTrace25V = 4;
    static constexpr int k25VLabel = 5;
};

// The charts' axes, traces and labels as designed; each shows visiblePoints points across its
// width.
void designStripCharts(controls::StripChart& strip2, controls::StripChart& strip3, int visiblePoints);

// Records each Strip2 label's height as a fraction of its axis, and puts the labels back at their
// fractions of the axes as they are now.
void recordStripMarkers(const controls::StripChart& strip2, std::array<float, 13>& fractions);
void placeStripMarkers(controls::StripChart& strip2, const std::array<float, 13>& fractions);

// Strip2's fan and temperature labels with the user's names (trimmed).
void showChannelNames(controls::StripChart& strip2, const std::array<std::string, kFans>& fanNames,
                      const std::array<std::string, kZones>& tempNames);
// The processor-power label in current-sense mode, else the 2.5V label.
void showPowerModeLabels(controls::StripChart& strip2, controls::StripChart& strip3, bool currentMode);
// The THERM# trace and its label while fan 4's pin is THERM#.
void showThermPinTrace(controls::StripChart& strip2, bool thermPin);

}  // namespace qx::app
