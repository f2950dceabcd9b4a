// The automatic fan control's response curves and the best fit of Tmin and Trange, without
// widgets. A zone's chart is computed here as points per trace and label settings, and the
// window only copies them onto its strip chart.
//
// The chip has one Tmin and one Trange per zone. At and above Tmin a fan on the zone runs at its
// minimum duty plus the Trange's slope step (percent per degree C) for every degree above Tmin,
// up to 100 %; below Tmin it stays at its minimum duty down to Tmin minus the hysteresis and is
// off below that; from the THERM limit minus the hysteresis upward it runs at 100 %. The chart
// shows that curve per fan, from 0 to 120 degrees C, reaching 100 % at the last whole degree
// where the slope step still lies below 100 %.
//
// Arithmetic: slopes, intercepts and means are single precision (every operation on a float
// rounds to float), numbers of boxes double, temperatures of lines 16-bit integers; rounded is
// half to even, rounded down towards minus infinity. A temperature that would not fit 16 bits is
// refused: its line is not drawn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx::app {

// ---- Trange codes ------------------------------------------------------------------------------

struct TrangeCode {
    const char* item;  // the combo box's item
    double trange;     // degrees C
    double step;       // slope step, percent per degree C
    const char* bits;  // the 4-bit code as the window shows it
};
// Indexed by the 4-bit code (bits 7:4 of the zone's Trange register).
extern const std::array<TrangeCode, 16> kTrangeCodes;

// The slope step of a Trange (single-precision equality), 0 when t is none of the 16.
float Trange_To_Slope(float t);
// The nearest slope step of a mean slope (a value equal to a threshold takes the lower step;
// 0 and negative give 0.84).
float Quantise_Slope(float x);
// The code of a Trange or a slope step, compared in double precision; none when no code has it.
std::optional<int> trangeCodeOfTrange(double trange);
std::optional<int> trangeCodeOfStep(double step);
// The bit text of a slope step (single-precision equality); none when x is no step.
std::optional<std::string> trangeBitsOfStep(float x);

// ---- Chart -------------------------------------------------------------------------------------

inline constexpr int kChartTraces = 12;
inline constexpr int kChartLabels = 10;
// Traces: 0..2 the fans' best-fit or manual lines, 3..5 their ideal lines, 7 low limit, 8 high
// limit, 9 THERM limit, 10 operating point, 11 current temperature.
inline constexpr int kIdealTraces = 3;
inline constexpr int kLowLimitTrace = 7, kHighLimitTrace = 8, kThermTrace = 9, kOpPointTrace = 10, kTempTrace = 11;
// Labels set by a redraw: 5 "Hi Limit", 6 "Lo Limit", 7 "ThermR", 8 "Op Point", 9 "Temp".
inline constexpr int kHiLimitLabel = 5, kLoLimitLabel = 6, kThermLabel = 7, kOpPointLabel = 8, kTempLabel = 9;

struct ChartPoint {
    double x;
    double y;
    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

// What one redraw puts on a cleared chart: the points of each trace in the order they are added,
// and the label settings it makes (unset ones stay as they were).
struct ZoneChart {
    std::array<std::vector<ChartPoint>, kChartTraces> traces;
    std::array<std::optional<double>, kChartLabels> labelPosition;  // fraction of the width
    std::array<std::optional<std::string>, kChartLabels> labelText;
};

// The fans (0..2) a chart's key names for its three curves from firstTrace (0: the best-fit or
// manual lines, kIdealTraces: the ideal lines): those whose curve has points, none while the curves
// are hidden.
std::vector<int> keyedFans(const ZoneChart& chart, int firstTrace, bool shown);

// Where a label for temperature t sits, as a fraction of the chart's width.
double labelFraction(double t);

// The zone's values the marker lines show.
struct ZoneMarkers {
    int16_t thermLimit = 128;  // the THERM limit register (128: none)
    int16_t lowLimit = 0;      // the temperature limit registers, raw 0..255
    int16_t highLimit = 0;
    bool opPointOn = false;  // dynamic Tmin enabled: the operating-point line
    double opPoint = 0;
    bool showTemp = false;  // the current-temperature line
    double temperature = 0;
};

// One fan's line on trace `trace` from where it switches off (tlow), where its ramp starts
// (tstart) at duty pmin, and where it reaches 100 % (t100), all shifted by offset; then the
// marker lines and labels. False, and nothing added, when a shifted temperature would not fit
// 16 bits.
bool Draw_Fan_Line(ZoneChart& chart, int32_t tlow, int32_t tstart, int32_t t100, int16_t pmin, int trace,
                   int32_t offset, const ZoneMarkers& markers);

// ---- Manual response ---------------------------------------------------------------------------

struct ManualZone {
    double tmin = 0;             // number of the Tmin box
    double trange = 0;           // number of the Trange box
    std::optional<double> hyst;  // number of the hysteresis box; none when the box is hidden
    std::array<bool, 3> fanOnZone{};
    std::array<int16_t, 3> pmin{};  // minimum duty of each fan, percent
    ZoneMarkers markers;
};
// The manual lines of a zone; an empty chart when Tmin or the Trange number is 0 or the Trange
// is none of the 16.
ZoneChart Plot_Manual_Response(const ManualZone& zone);

// ---- Best fit ----------------------------------------------------------------------------------

enum class FixPoint { Min = 0, Mid = 1, Max = 2 };

struct FitZone {
    double minTemp = 0, midTemp = 0, maxTemp = 0, pwmMid = 0, hyst = 0;
    bool useMax = false;  // the maximum point; otherwise the middle point
    FixPoint fix = FixPoint::Min;
    std::array<bool, 3> fanOnZone{};
    std::array<int16_t, 3> pmin{};
    // The zone's hysteresis box is shown (best-fit lines) and each fan's hysteresis flag by the
    // fan's index (ideal lines).
    bool zoneHystShown = true;
    std::array<bool, 3> hystOffByFan{};
    ZoneMarkers markers;
};

struct FitResult {
    bool refused = false;  // a typed temperature beyond 16 bits: nothing drawn, texts unchanged
    std::array<std::array<float, 2>, 3> fitWork{};  // per fan: [0] own Tmin, [1] ideal slope; 1000 unused
    float step = 0;
    std::string trangeText;               // lblCalcTrange
    std::optional<std::string> bitsText;  // lblTrangeBits, when the step has bits
    int16_t zoneTmin = 0;
    std::string tminText;  // lblCalcTmin
    ZoneChart chart;
};

FitResult bestFit(const FitZone& zone);

}  // namespace qx::app
