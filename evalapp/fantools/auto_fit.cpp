/*
 * Computes, without widgets, a zone's fan-response chart and its best-fit slope step and Tmin.
 * Plot_Manual_Response and bestFit reduce each fan to three whole temperatures (off point, ramp
 * start, full duty) and pass them to Draw_Fan_Line, which appends that fan's curve, the marker
 * lines and the label positions to a ZoneChart. bestFit first draws each fan's ideal line and
 * records its slope in fitWork. It then quantises the mean slope to one step through kThresholds
 * and draws every fan with that single step. kTrangeCodes ties a Trange, its step and its bit text
 * to each 4-bit code.
 */
#include "evalapp/fantools/auto_fit.h"

#include <cmath>

#include "common/number_text.h"
#include "common/rounding.h"

namespace qx::app {

// clang-format off
const std::array<TrangeCode, 16> kTrangeCodes{{
    {"2°C",    2,    33.5,  "0 0 0 0"},
    {"2.5°C",  2.5,  26.8,  "0 0 0 1"},
    {"3.3°C",  3.3,  20.12, "0 0 1 0"},
    {"4°C",    4,    16.75, "0 0 1 1"},
    {"5°C",    5,    13.4,  "0 1 0 0"},
    {"6.7°C",  6.7,  10.04, "0 1 0 1"},
    {"8°C",    8,    8.38,  "0 1 1 0"},
    {"10°C",   10,   6.7,   "0 1 1 1"},
    {"13.3°C", 13.3, 5.03,  "1 0 0 0"},
    {"16°C",   16,   4.19,  "1 0 0 1"},
    {"20°C",   20,   3.35,  "1 0 1 0"},
    {"26.7°C", 26.7, 2.51,  "1 0 1 1"},
    {"32°C",   32,   2.09,  "1 1 0 0"},
    {"40°C",   40,   1.68,  "1 1 0 1"},
    {"53.3°C", 53.3, 1.26,  "1 1 1 0"},
    {"80°C",   80,   0.84,  "1 1 1 1"},
}};

namespace {

// Quantise_Slope: a mean above the threshold takes the step beside it (single precision).
struct Threshold {
    float above;
    float step;
};
// Searched from the first entry on, so the thresholds must stay in falling order: the first one x
// exceeds is the largest below it.
constexpr std::array<Threshold, 15> kThresholds{{
    {30.15f, 33.5f}, {23.46f, 26.8f}, {18.44f, 20.12f}, {15.08f, 16.75f}, {11.72f, 13.4f},
    {9.21f, 10.04f}, {7.54f, 8.38f},  {5.86f, 6.7f},    {4.61f, 5.03f},   {3.77f, 4.19f},
    {2.93f, 3.35f},  {2.31f, 2.51f},  {1.88f, 2.09f},   {1.47f, 1.68f},   {1.05f, 1.26f},
}};
// clang-format on
constexpr float kLowestStep = 0.84f;

constexpr float kUnused = 1000.0f;  // a missing work value, and the slope of a ramp of no width
constexpr int32_t kChartEnd = 120;  // lines run from 0 to 120 degrees C
constexpr int32_t kNoTherm = 128;   // a THERM limit register of 128: no limit
// Where the THERM line goes when the register holds 128: past 120, the chart's end, so no THERM
// line shows and no fan line is clamped by it.
constexpr int32_t kThermAbsent = 1000;

// A temperature for a line: rounded or rounded down, refused (none) beyond 16 bits.
std::optional<int32_t> temp16(double rounded)
{
    // Non-finite values and anything outside the int16 range give none, which every caller treats
    // as a refused temperature.
    if (!std::isfinite(rounded) || rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
    return static_cast<int32_t>(rounded);
}
// Rounds half to even before the range check, so 32767.5 rounds to 32768 and is refused.
std::optional<int32_t> rounded16(double v) { return temp16(roundHalfEven(v)); }
std::optional<int32_t> floored16(double v) { return temp16(roundDown(v)); }

// Also used on whole temperatures, where only the int16 range decides.
bool fits16(double v) { return rounded16(v).has_value(); }

void add(ZoneChart& chart, int trace, double x, double y)
{
    chart.traces[static_cast<size_t>(trace)].push_back({x, y});
}

// The mean of the work values in use (column k): 0 when none is.
float meanOf(const std::array<std::array<float, 2>, 3>& work, int k)
{
    // The values in use are packed to the front of v, so the switch needs only their count. E.g.
    // column 0 holding 30, 1000 and 40 gives (30 + 40) / 2 = 35.
    std::array<float, 3> v{};
    int n = 0;
    for (const auto& fan : work)
        if (fan[static_cast<size_t>(k)] != kUnused) v[static_cast<size_t>(n++)] = fan[static_cast<size_t>(k)];
    switch (n) {
    case 0: return 0.0f;
    case 1: return v[0];
    case 2: return (v[0] + v[1]) / 2;
    default: return (v[0] + v[1] + v[2]) / 3;
    }
}

}  // namespace

float Trange_To_Slope(float t)
{
    for (const TrangeCode& c : kTrangeCodes)
        if (t == static_cast<float>(c.trange)) return static_cast<float>(c.step);
    return 0.0f;
}

// E.g. a mean slope of 12 first passes 11.72 and gives 13.4. Exactly 30.15f fails its own
// threshold and gives 26.8.
float Quantise_Slope(float x)
{
    for (const Threshold& t : kThresholds)
        if (x > t.above) return t.step;
    return kLowestStep;
}

std::optional<int> trangeCodeOfTrange(double trange)
{
    // The index found is the 4-bit code itself, because kTrangeCodes is ordered by code.
    for (size_t i = 0; i < kTrangeCodes.size(); ++i)
        if (trange == kTrangeCodes[i].trange) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> trangeCodeOfStep(double step)
{
    for (size_t i = 0; i < kTrangeCodes.size(); ++i)
        if (step == kTrangeCodes[i].step) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<std::string> trangeBitsOfStep(float x)
{
    for (const TrangeCode& c : kTrangeCodes)
        if (x == static_cast<float>(c.step)) return std::string(c.bits);
    return std::nullopt;
}

std::vector<int> keyedFans(const ZoneChart& chart, int firstTrace, bool shown)
{
    std::vector<int> fans;
    // Hidden curves give an empty key even when their traces have points.
    if (!shown) return fans;
    for (int fan = 0; fan < 3; ++fan)
        if (!chart.traces[static_cast<size_t>(firstTrace + fan)].empty()) fans.push_back(fan);
    return fans;
}

// Maps 0 degrees to 0.13 of the width and 120 to 0.96, e.g. 60 degrees to 0.545. Temperatures
// outside 0..120 land outside that span.
double labelFraction(double t) { return 0.13 + (0.83 / 120) * t; }

bool Draw_Fan_Line(ZoneChart& chart, int32_t tlow, int32_t tstart, int32_t t100, int16_t pmin, int trace,
                   int32_t offset, const ZoneMarkers& markers)
{
    // The marker lines use the register value, except 128, which moves the THERM line to 1000.
    const int32_t thermT = markers.thermLimit == kNoTherm ? kThermAbsent : markers.thermLimit;
    tlow += offset;
    tstart += offset;
    t100 += offset;
    // Checked after the shift and before any point is added, so a refused line adds neither the
    // fan's points nor the markers.
    if (!fits16(tlow) || !fits16(tstart) || !fits16(t100)) return false;
    // The hysteresis span, taken before THERM clamping. The ramp later ends this many degrees
    // below THERM, where THERM minus hysteresis forces full duty.
    const int32_t width = tstart - tlow;

    // Slope and intercept of the ramp through (tstart, pmin) and (t100, 100). E.g. tlow 25, tstart
    // 30, t100 50 and pmin 20 give m = 80 / 20 = 4 and b = 20 - 120 = -100, so 40 degrees gives 60
    // %. Equal tstart and t100 give the slope 1000, an almost vertical jump.
    const float m = t100 == tstart ? kUnused : static_cast<float>(100 - pmin) / static_cast<float>(t100 - tstart);
    const float b = static_cast<float>(pmin) - static_cast<float>(tstart) * m;

    if (tlow >= thermT) tlow = thermT;
    // With tlow 0 the fan never switches off, so the line runs at pmin from 0. Otherwise both 0
    // and pmin are added at x = tlow, which draws the vertical step.
    if (tlow != 0)
        for (int32_t x = 0; x <= tlow; ++x) add(chart, trace, x, 0);
    if (tstart >= thermT) tstart = thermT;
    for (int32_t x = tlow; x <= tstart; ++x) add(chart, trace, x, pmin);
    // Full duty is reached at the latest width degrees below THERM, and never past 120.
    if (t100 >= thermT - width) t100 = thermT - width;
    if (t100 >= kChartEnd) t100 = kChartEnd;
    for (int32_t x = tstart; x <= t100; ++x) add(chart, trace, x, static_cast<float>(x) * m + b);
    if (t100 < kChartEnd)
        for (int32_t x = t100; x <= kChartEnd; ++x) add(chart, trace, x, 100);

    const int32_t low = markers.lowLimit, high = markers.highLimit;
    // Each marker is a vertical line of 101 points from 0 to 100 %. The markers are appended on
    // every call, and a chart with no line drawn gets none. Limits outside 0..127 get no line.
    for (int i = 0; i <= 100; ++i) {
        if (low >= 0 && low <= 127) add(chart, kLowLimitTrace, low, i);
        if (high >= 0 && high <= 127) add(chart, kHighLimitTrace, high, i);
        add(chart, kThermTrace, thermT, i);
        if (markers.opPointOn) add(chart, kOpPointTrace, markers.opPoint, i);
    }
    // Positions are set even for limits without a line. The window moves a label whose position
    // falls outside the plot off it.
    chart.labelPosition[kHiLimitLabel] = labelFraction(high);
    chart.labelPosition[kLoLimitLabel] = labelFraction(low);
    chart.labelPosition[kThermLabel] = labelFraction(thermT);
    if (markers.opPointOn) {
        chart.labelText[kOpPointLabel] = "Op Point";
        chart.labelPosition[kOpPointLabel] = labelFraction(markers.opPoint);
    } else {
        // Blank text, which the window treats as no label to place.
        chart.labelText[kOpPointLabel] = " ";
    }
    if (markers.showTemp) {
        for (int i = 0; i <= 100; ++i) add(chart, kTempTrace, markers.temperature, i);
        chart.labelPosition[kTempLabel] = labelFraction(markers.temperature);
    }
    return true;
}

ZoneChart Plot_Manual_Response(const ManualZone& zone)
{
    ZoneChart chart;
    if (zone.tmin == 0 || zone.trange == 0) return chart;
    const float s = Trange_To_Slope(static_cast<float>(zone.trange));
    if (s == 0) return chart;
    const auto tstart = rounded16(zone.tmin);
    // With the hysteresis box hidden the fan never switches off (tlow 0). An off point or start
    // beyond int16 refuses the whole zone.
    const auto tlow = zone.hyst ? rounded16(zone.tmin - *zone.hyst) : std::optional<int32_t>(0);
    if (!tstart || !tlow) return chart;
    for (size_t p = 0; p < 3; ++p) {
        if (!zone.fanOnZone[p]) continue;
        // Intercept of the line through (tmin, pmin) with slope s; t100 is the last whole degree
        // below 100 %. E.g. Tmin 30, Trange 20°C (s 3.35) and pmin 20 give c = 20 - 100.5 = -80.5,
        // and (100 + 80.5) / 3.35 ≈ 53.9 gives 53.
        const float c = static_cast<float>(zone.pmin[p] - s * zone.tmin);
        const auto t100 = floored16((100 - c) / s);
        if (!t100) continue;
        Draw_Fan_Line(chart, *tlow, *tstart, *t100, zone.pmin[p], static_cast<int>(p), 0, zone.markers);
    }
    return chart;
}

namespace {

// The temperature at which a fan's ideal line reaches 100 %. A middle point that gives no slope
// (Mid equal to Min, or the middle duty equal to the fan's minimum) or a temperature beyond 16
// bits gives the start itself, which leaves the fan out of the fit.
int32_t fanFullTemp(const FitZone& z, int16_t pmin, int32_t tstart)
{
    // bestFit has already refused a maxTemp beyond int16, so this dereference always has a value.
    if (z.useMax) return *rounded16(z.maxTemp);
    // The fan's own slope through (Min, pmin) and (Mid, pwmMid). E.g. Min 30, Mid 60, pwmMid 60
    // and pmin 20 give 40 / 30 ≈ 1.33 % per degree, reaching 100 % near 90 degrees.
    float s = z.midTemp - z.minTemp == 0 ? kUnused : static_cast<float>((z.pwmMid - pmin) / (z.midTemp - z.minTemp));
    if (s == 0) s = kUnused;
    const float c = static_cast<float>(pmin - s * z.minTemp);
    return floored16((100 - c) / s).value_or(tstart);
}

}  // namespace

FitResult bestFit(const FitZone& z)
{
    FitResult r;
    // 1000 marks a fan not on the zone, or one with no slope, and meanOf skips it.
    for (auto& fan : r.fitWork) fan = {kUnused, kUnused};
    // Every typed temperature and the hysteresis must fit int16 before anything is drawn. The
    // later dereferences of rounded16 on minTemp and maxTemp rely on this.
    for (double typed : {z.minTemp, z.midTemp, z.maxTemp, z.hyst}) {
        if (!fits16(typed)) {
            r.refused = true;
            return r;
        }
    }

    // The ideal line of each fan and its slope.
    const int32_t minRounded = *rounded16(z.minTemp);
    for (size_t p = 0; p < 3; ++p) {
        if (!z.fanOnZone[p]) continue;
        const int16_t pmin = z.pmin[p];
        // Ideal lines use each fan's own hysteresis flag. A set flag keeps the fan running down to
        // 0 degrees.
        const auto tlow = z.hystOffByFan[p] ? std::optional<int32_t>(0) : rounded16(z.minTemp - z.hyst);
        const int32_t tstart = minRounded;
        const int32_t thi = fanFullTemp(z, pmin, tstart);
        if (tlow) Draw_Fan_Line(r.chart, *tlow, tstart, thi, pmin, kIdealTraces + static_cast<int>(p), 0, z.markers);
        // A fan with thi equal to tstart stays at 1000, so it is left out of the mean.
        r.fitWork[p][1] = thi == tstart ? kUnused : static_cast<float>(100 - pmin) / static_cast<float>(thi - tstart);
    }

    // One slope step for the zone, and the zone's Tmin.
    const float s = Quantise_Slope(meanOf(r.fitWork, 1));
    int32_t tz = 0;
    for (size_t p = 0; p < 3; ++p) {
        if (!z.fanOnZone[p]) continue;
        const int16_t pmin = z.pmin[p];
        std::optional<int32_t> t100, tstart, tlow;
        int32_t offset = 0;
        if (z.fix == FixPoint::Min) {
            // Fixing Min starts every fan's ramp at Min rounded, which is also the zone's Tmin.
            // Only the 100 % point moves with the quantised step.
            const float c = static_cast<float>(pmin - s * z.minTemp);
            t100 = floored16((100 - c) / s);
            tstart = minRounded;
            tz = minRounded;
            tlow = z.zoneHystShown ? rounded16(z.minTemp - z.hyst) : 0;
        } else {
            // Fixing Mid or Max keeps the line through that point, using the quantised step.
            // tstart is where that line crosses this fan's own minimum duty.
            const float c = z.fix == FixPoint::Mid ? static_cast<float>(z.pwmMid - s * z.midTemp)
                                                   : static_cast<float>(100 - s * z.maxTemp);
            t100 = z.fix == FixPoint::Mid ? floored16((100 - c) / s) : rounded16(z.maxTemp);
            tstart = floored16((pmin - c) / s);
            // Every fan on the zone: the Tmin it would need itself; the zone's Tmin is their mean.
            for (size_t q = 0; q < 3; ++q)
                if (z.fanOnZone[q]) r.fitWork[q][0] = static_cast<float>(roundDown((z.pmin[q] - c) / s));
            // c does not depend on the fan, so every pass of p writes the same own-Tmin values.
            // E.g. Max 90 and step 1.26 give c ≈ -13.4. Fans at 20 % and 40 % then need floor(33.4
            // / 1.26) = 26 and floor(53.4 / 1.26) = 42, so the zone's Tmin is 34.
            const auto mean = floored16(meanOf(r.fitWork, 0));
            // This discards the lines already drawn, so a refused fit shows an empty chart and
            // leaves the window's texts as they were.
            if (!mean || !tstart) {
                r.refused = true;
                r.chart = {};
                return r;
            }
            tz = *mean;
            // Shifts this fan's whole line so its ramp starts at the zone's Tmin. In the example
            // above that is +8 for the 20 % fan and -8 for the 40 % fan.
            offset = tz - *tstart;
            tlow = z.zoneHystShown ? rounded16(*tstart - z.hyst) : 0;
        }
        if (t100 && tstart && tlow)
            Draw_Fan_Line(r.chart, *tlow, *tstart, *t100, pmin, static_cast<int>(p), offset, z.markers);
    }

    r.step = s;
    r.trangeText = plainNumberText(s);
    // The bits are looked up from the number the Trange text shows, so bits and text agree.
    r.bitsText = trangeBitsOfStep(static_cast<float>(numberOf(r.trangeText)));
    // tz stays 0 when no fan is on the zone.
    r.zoneTmin = static_cast<int16_t>(tz);
    r.tminText = plainNumberText(r.zoneTmin) + "°C";
    return r;
}

}  // namespace qx::app
