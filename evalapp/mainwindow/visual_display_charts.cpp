/*
 * Sets up Strip2 and Strip3 and keeps their labels in step with the settings and the zoom.
 * designStripCharts has to run first, because it adds traces and labels in a fixed order. Every
 * other function here addresses them by those indexes, either through ChartIndexes or through the
 * label numbers in showChannelNames. recordStripMarkers saves each label's height as a fraction of
 * its axis, and placeStripMarkers puts the labels back at those fractions after a range change.
 */
#include "evalapp/mainwindow/visual_display_charts.h"

#include <algorithm>

#include <QColor>
#include <QString>

#include "evalapp/link/chart_markers.h"
#include "evalapp/link/display_items.h"
#include "platform/controls/strip_chart.h"

namespace qx::app {

namespace {

AxisRange markerRangeOf(const controls::StripChart& strip2, int label)
{
    // Passes the label's axis together with both axes' current ranges, so the range returned
    // belongs to the axis the label stands on.
    return markerRange(strip2.LabelAxis(label), {strip2.AxisMin(0), strip2.AxisMax(0)},
                       {strip2.AxisMin(1), strip2.AxisMax(1)});
}

int markerCount(const controls::StripChart& strip2, const std::array<float, 13>& fractions)
{
    // Only labels that exist on the chart and also have a slot in the array are touched, so more
    // than 13 labels cannot overrun fractions.
    return std::min(strip2.LabelCount(), static_cast<int>(fractions.size()));
}

}  // namespace

void designStripCharts(controls::StripChart& strip2, controls::StripChart& strip3, int visiblePoints)
{
    // Strip2: degrees C, watts and percent on the left axis, RPM on the right.
    strip2.AxisMin(0, -20);
    strip2.AxisMax(0, 120);
    strip2.AxisMin(1, 0);
    strip2.AxisMax(1, 10000);
    const QColor local(200, 0, 0), remote1(0, 0, 220), remote2(0, 140, 0);
    const QColor fans[kFans] = {QColor(190, 0, 190), QColor(0, 150, 150), QColor(230, 130, 0), QColor(140, 90, 40)};
    const QColor power(120, 120, 0), therm(90, 90, 90);
    for (const QColor& c : {local, remote1, remote2}) strip2.AddTrace(0, c);
    for (const QColor& c : fans) strip2.AddTrace(1, c);
    strip2.AddTrace(0, power);
    strip2.AddTrace(0, therm);
    strip2.TraceVisible(ChartIndexes::kTracePower, false);
    strip2.TraceVisible(ChartIndexes::kTraceTherm, false);
    struct Label {
        const char* text;
        int axis;
        double position;
        QColor colour;
    };
    // A label's index is its place in this array, and the rest of the code relies on it. Labels 9
    // and 12 are power and THERM, labels 11, 6, 7 and 8 are Fan1 to Fan4, and labels 1, 2 and 5
    // are the three temperatures.
    const Label labels[] = {
        {"Temperature", 0, 115, Qt::black}, {"Internal", 0, 97, local},   {"External 1", 0, 88, remote1},
        {"RPM", 1, 9400, Qt::black},        {"C", 0, 106, Qt::black},     {"External 2", 0, 79, remote2},
        {"Fan2 ", 1, 7200, fans[1]},        {"Fan3", 1, 6600, fans[2]},   {"Fan4", 1, 6000, fans[3]},
        {"Proc. Power (W)", 0, 70, power},  {"Fans", 1, 8600, Qt::black}, {"Fan1", 1, 7800, fans[0]},
        {"Therm %", 0, 60, therm},
    };
    for (const Label& l : labels) strip2.AddLabel(l.text, l.axis, l.position, l.colour);

    // Strip3: the five rails in volts.
    strip3.AxisMin(0, 0);
    strip3.AxisMax(0, 14);
    const QColor rails[kRails] = {QColor(200, 0, 0), QColor(0, 0, 220), QColor(0, 140, 0), QColor(190, 0, 190),
                                  QColor(230, 130, 0)};
    for (const QColor& c : rails) strip3.AddTrace(0, c);
    const char* railLabels[] = {"Volts", "5V", "12V", "Vccp", "Vcc", "2.5V"};
    // Label 0 is the black axis title at 13.3. Label i (1..5) names rail i-1 in that rail's
    // colour, 0.8 lower each time, so label 5 (2.5V) sits at 13.3 - 4 * 0.8 = 9.3.
    for (int i = 0; i < 6; ++i)
        strip3.AddLabel(railLabels[i], 0, 13.3 - i * 0.8, i == 0 ? QColor(Qt::black) : rails[i - 1]);

    // Both charts get the same point count, so they cover the same time span.
    for (controls::StripChart* chart : {&strip2, &strip3}) chart->VisiblePoints(visiblePoints);
}

void recordStripMarkers(const controls::StripChart& strip2, std::array<float, 13>& fractions)
{
    for (int i = 0; i < markerCount(strip2, fractions); ++i)
        fractions[static_cast<size_t>(i)] = markerFraction(strip2.LabelPosition(i), markerRangeOf(strip2, i));
}

void placeStripMarkers(controls::StripChart& strip2, const std::array<float, 13>& fractions)
{
    for (int i = 0; i < markerCount(strip2, fractions); ++i)
        strip2.LabelPosition(i, markerPosition(fractions[static_cast<size_t>(i)], markerRangeOf(strip2, i)));
}

void showChannelNames(controls::StripChart& strip2, const std::array<std::string, kFans>& fanNames,
                      const std::array<std::string, kZones>& tempNames)
{
    // These are the label indexes of Fan1 to Fan4 and of the three zones, in the order
    // designStripCharts gave them.
    const int fanLabels[kFans] = {11, 6, 7, 8};
    for (size_t fan = 0; fan < fanNames.size(); ++fan)
        strip2.LabelText(fanLabels[fan], QString::fromStdString(trimmedBlanks(fanNames[fan])));
    const int tempLabels[kZones] = {1, 2, 5};
    for (size_t zone = 0; zone < tempNames.size(); ++zone)
        strip2.LabelText(tempLabels[zone], QString::fromStdString(trimmedBlanks(tempNames[zone])));
}

void showPowerModeLabels(controls::StripChart& strip2, controls::StripChart& strip3, bool currentMode)
{
    // Outside current-sense mode the power label's text is emptied rather than the label removed.
    // The power trace's visibility is left as it is, hidden since the design.
    strip2.LabelText(ChartIndexes::kPowerLabel, currentMode ? "Proc Power (W)" : "");
    strip3.LabelText(ChartIndexes::k25VLabel, currentMode ? "" : "2.5V");
}

void showThermPinTrace(controls::StripChart& strip2, bool thermPin)
{
    strip2.LabelText(ChartIndexes::kThermLabel, thermPin ? "THERM%" : "");
    // The label text and the trace are switched together, so the THERM trace never shows without
    // its label.
    strip2.TraceVisible(ChartIndexes::kTraceTherm, thermPin);
}

}  // namespace qx::app
