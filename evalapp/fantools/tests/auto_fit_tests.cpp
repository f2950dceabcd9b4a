// The response curves and the best fit of Tmin and Trange, without a window: exact chart points
// for worked settings, the quantised slope steps at their thresholds (in single precision), and
// a table of best-fit inputs with their results and lines.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/number_text.h"
#include "evalapp/fantools/auto_fit.h"

namespace qx::app {
namespace {

using Points = std::vector<ChartPoint>;

// A run of points (x, y) for x = from..to.
void run(Points& p, int from, int to, double y)
{
    for (int x = from; x <= to; ++x) p.push_back({double(x), y});
}

// The y of each point of a ramp against a straight line from (x0, y0) to (x1, y1).
void expectRamp(const Points& pts, size_t first, int x0, double y0, int x1, double y1)
{
    ASSERT_GE(pts.size(), first + size_t(x1 - x0 + 1));
    for (int x = x0; x <= x1; ++x) {
        const ChartPoint& p = pts[first + size_t(x - x0)];
        EXPECT_EQ(p.x, x);
        EXPECT_NEAR(p.y, y0 + (y1 - y0) * (x - x0) / (x1 - x0), 1e-4) << "x " << x;
    }
}

ManualZone oneFanManual()
{
    ManualZone z;
    z.tmin = 40;
    z.trange = 20;  // step 3.35
    z.hyst = 4;
    z.fanOnZone = {true, false, false};
    z.pmin = {25, 0, 0};
    z.markers.thermLimit = 128;
    z.markers.lowLimit = 10;
    z.markers.highLimit = 80;
    return z;
}

TEST(TrangeCodesTest, SlopeOfEachTrangeAndCodesOfStepsAndTranges)
{
    const double tranges[16] = {2, 2.5, 3.3, 4, 5, 6.7, 8, 10, 13.3, 16, 20, 26.7, 32, 40, 53.3, 80};
    const double steps[16] = {33.5, 26.8, 20.12, 16.75, 13.4, 10.04, 8.38, 6.7,
                              5.03, 4.19, 3.35,  2.51,  2.09, 1.68,  1.26, 0.84};
    for (int code = 0; code < 16; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Trange_To_Slope(float(tranges[code])), float(steps[code]));
        EXPECT_EQ(trangeCodeOfTrange(tranges[code]), code);
        EXPECT_EQ(trangeCodeOfStep(steps[code]), code);
        // Every step maps to itself and its text reads back as the step exactly.
        EXPECT_EQ(Quantise_Slope(float(steps[code])), float(steps[code]));
        const std::string text = plainNumberText(float(steps[code]));
        EXPECT_EQ(numberOf(text), steps[code]) << text;
        const std::string bits = {char('0' + (code >> 3 & 1)), ' ', char('0' + (code >> 2 & 1)), ' ',
                                  char('0' + (code >> 1 & 1)), ' ', char('0' + (code & 1))};
        EXPECT_EQ(trangeBitsOfStep(float(steps[code])), bits);
        // The combo's item reads back as its Trange.
        EXPECT_EQ(numberOf(kTrangeCodes[size_t(code)].item), tranges[code]);
    }
    EXPECT_EQ(Trange_To_Slope(12), 0.0f);
    EXPECT_EQ(Trange_To_Slope(13.3000001f), 5.03f);           // single precision: the same as 13.3
    EXPECT_EQ(trangeCodeOfTrange(13.3000001), std::nullopt);  // double precision: none
    EXPECT_EQ(trangeBitsOfStep(1.27f), std::nullopt);
    EXPECT_EQ(plainNumberText(0.84f), ".84");
}

TEST(TrangeCodesTest, QuantiseSlopeAtItsThresholdsInSinglePrecision)
{
    const struct {
        float x;
        float step;
    } cases[] = {
        {100, 33.5f},     {30.16f, 33.5f}, {30.15f, 26.8f}, {23.47f, 26.8f}, {18.44f, 16.75f}, {18.45f, 20.12f},
        {11.72f, 10.04f}, {9.21f, 8.38f},  {5.86f, 5.03f},  {4.61f, 4.19f},  {2.93f, 2.51f},   {1.47f, 1.26f},
        {1.06f, 1.26f},   {1.05f, 0.84f},  {0, 0.84f},      {-3, 0.84f},
    };
    for (const auto& c : cases) EXPECT_EQ(Quantise_Slope(c.x), c.step) << c.x;
}

// A key names the fans whose curve has points, and none while its curves are hidden.
TEST(ResponseCurveTest, KeysNameTheFansWhoseCurvesAreDrawn)
{
    ZoneChart chart;
    chart.traces[0] = {{10, 20}, {30, 40}};
    chart.traces[2] = {{10, 20}};
    chart.traces[kIdealTraces + 1] = {{10, 20}};
    chart.traces[kLowLimitTrace] = {{10, 20}};  // a marker line is not a fan's curve
    EXPECT_EQ(keyedFans(chart, 0, true), (std::vector<int>{0, 2}));
    EXPECT_EQ(keyedFans(chart, kIdealTraces, true), (std::vector<int>{1}));
    EXPECT_EQ(keyedFans(chart, 0, false), (std::vector<int>{}));
    EXPECT_EQ(keyedFans(ZoneChart{}, kIdealTraces, true), (std::vector<int>{}));
}

TEST(ResponseCurveTest, ManualLineOffMinimumRampAndFull)
{
    const ZoneChart chart = Plot_Manual_Response(oneFanManual());
    const Points& t0 = chart.traces[0];
    ASSERT_EQ(t0.size(), 124u);
    Points head;
    run(head, 0, 36, 0);
    run(head, 36, 40, 25);
    EXPECT_EQ(Points(t0.begin(), t0.begin() + 42), head);
    expectRamp(t0, 42, 40, 25, 62, 100);
    Points tail;
    run(tail, 62, 120, 100);
    EXPECT_EQ(Points(t0.begin() + 65, t0.end()), tail);
    for (int t = 1; t < 7; ++t) EXPECT_TRUE(chart.traces[size_t(t)].empty()) << t;

    // The marker lines: low limit 10, high limit 80, no THERM limit (placed at 1000).
    Points low, high, therm;
    for (int i = 0; i <= 100; ++i) {
        low.push_back({10, double(i)});
        high.push_back({80, double(i)});
        therm.push_back({1000, double(i)});
    }
    EXPECT_EQ(chart.traces[kLowLimitTrace], low);
    EXPECT_EQ(chart.traces[kHighLimitTrace], high);
    EXPECT_EQ(chart.traces[kThermTrace], therm);
    EXPECT_TRUE(chart.traces[kOpPointTrace].empty());
    EXPECT_TRUE(chart.traces[kTempTrace].empty());
    EXPECT_NEAR(*chart.labelPosition[kThermLabel], 0.13 + 0.83 * 1000 / 120, 1e-9);
    EXPECT_NEAR(*chart.labelPosition[kHiLimitLabel], 0.68333333, 1e-6);
    EXPECT_EQ(chart.labelText[kOpPointLabel], " ");
    EXPECT_FALSE(chart.labelPosition[kTempLabel].has_value());
}

TEST(ResponseCurveTest, ThermLimitEndsTheRampByTheHysteresisBelowIt)
{
    ManualZone z = oneFanManual();
    z.markers.thermLimit = 50;
    const Points t0 = Plot_Manual_Response(z).traces[0];
    ASSERT_EQ(t0.size(), 124u);
    // The ramp keeps its slope 75/22 from (40, 25) and stops at 46 = 50 - 4.
    expectRamp(t0, 42, 40, 25, 46, 25 + 6 * 75.0 / 22);
    EXPECT_NEAR(t0[48].y, 45.4545, 1e-4);
    Points tail;
    run(tail, 46, 120, 100);
    EXPECT_EQ(Points(t0.begin() + 49, t0.end()), tail);
}

TEST(ResponseCurveTest, HiddenHysteresisStartsAtTheMinimumDuty)
{
    ManualZone z = oneFanManual();
    z.hyst.reset();
    const Points t0 = Plot_Manual_Response(z).traces[0];
    ASSERT_EQ(t0.size(), 123u);
    Points head;
    run(head, 0, 40, 25);
    EXPECT_EQ(Points(t0.begin(), t0.begin() + 41), head);
}

TEST(ResponseCurveTest, RampBeyondTheChartStopsAt120)
{
    ManualZone z = oneFanManual();
    z.tmin = 60;
    z.trange = 80;  // step 0.84: c = -25.4, 100 % at 149
    const Points t0 = Plot_Manual_Response(z).traces[0];
    expectRamp(t0, 62, 60, 25, 120, 25 + 60 * 75.0 / 89);
    EXPECT_EQ(t0.size(), 57u + 5 + 61);
    EXPECT_NEAR(t0.back().y, 75.5618, 1e-4);
}

TEST(ResponseCurveTest, MarkersOfLimitsOperatingPointAndTemperature)
{
    ManualZone z = oneFanManual();
    z.markers.lowLimit = 0x81;  // a negative limit: no line, the label still placed
    z.markers.opPointOn = true;
    z.markers.opPoint = 60;
    z.markers.showTemp = true;
    z.markers.temperature = 42.5;
    const ZoneChart chart = Plot_Manual_Response(z);
    EXPECT_TRUE(chart.traces[kLowLimitTrace].empty());
    EXPECT_NEAR(*chart.labelPosition[kLoLimitLabel], 0.13 + 0.83 * 129 / 120, 1e-9);
    ASSERT_EQ(chart.traces[kOpPointTrace].size(), 101u);
    EXPECT_EQ(chart.traces[kOpPointTrace].front(), (ChartPoint{60, 0}));
    EXPECT_EQ(chart.traces[kOpPointTrace].back(), (ChartPoint{60, 100}));
    EXPECT_EQ(chart.labelText[kOpPointLabel], "Op Point");
    EXPECT_NEAR(*chart.labelPosition[kOpPointLabel], 0.545, 1e-9);
    ASSERT_EQ(chart.traces[kTempTrace].size(), 101u);
    EXPECT_EQ(chart.traces[kTempTrace][50], (ChartPoint{42.5, 50}));
    EXPECT_NEAR(*chart.labelPosition[kTempLabel], 0.13 + 0.83 * 42.5 / 120, 1e-9);
}

TEST(ResponseCurveTest, NoLinesForAZeroTminATrangeOfNoCodeOrATypedTemperatureBeyond16Bits)
{
    for (auto [tmin, trange] :
         std::initializer_list<std::pair<double, double>>{{0, 20}, {40, 12}, {40, 0}, {99999, 20}}) {
        ManualZone z = oneFanManual();
        z.tmin = tmin;
        z.trange = trange;
        const ZoneChart chart = Plot_Manual_Response(z);
        for (const Points& t : chart.traces) EXPECT_TRUE(t.empty()) << tmin << " " << trange;
        EXPECT_FALSE(chart.labelPosition[kThermLabel].has_value());
    }
}

TEST(ResponseCurveTest, RoundingHalfToEvenAndNegativeTmin)
{
    ManualZone z = oneFanManual();
    z.tmin = 41.5;  // Tstart 42, Tlow 38
    Points t0 = Plot_Manual_Response(z).traces[0];
    EXPECT_EQ(t0[38], (ChartPoint{38, 0}));
    EXPECT_EQ(t0[39], (ChartPoint{38, 25}));
    EXPECT_EQ(t0[43], (ChartPoint{42, 25}));
    z.tmin = 40.5;  // Tstart 40
    t0 = Plot_Manual_Response(z).traces[0];
    EXPECT_EQ(t0[37], (ChartPoint{36, 25}));
    z.tmin = -10;  // no off section; the minimum section starts at -14
    t0 = Plot_Manual_Response(z).traces[0];
    EXPECT_EQ(t0.front(), (ChartPoint{-14, 25}));
}

// ---- Best fit ----------------------------------------------------------------------------------

struct Line {
    int tlow, tstart, t100;
};

struct FitCase {
    const char* name;
    std::vector<int16_t> fans;  // minimum duty of fans 1.. on the zone
    double min, mid, pwmMid, max;
    bool useMax;
    FixPoint fix;
    std::vector<float> idealSlopes;  // 1000: left out
    const char* trangeText;
    const char* bits;
    std::vector<float> fanTmins;  // fit work of the fix-at-mid/max modes
    const char* tminText;
    std::vector<Line> lines;  // best-fit lines after the offset
    std::vector<Line> ideal;
};

FitZone zoneOf(const FitCase& c)
{
    FitZone z;
    z.minTemp = c.min;
    z.midTemp = c.mid;
    z.pwmMid = c.pwmMid;
    z.maxTemp = c.max;
    z.hyst = 4;
    z.useMax = c.useMax;
    z.fix = c.fix;
    for (size_t p = 0; p < c.fans.size(); ++p) {
        z.fanOnZone[p] = true;
        z.pmin[p] = c.fans[p];
    }
    z.markers.thermLimit = 128;
    return z;
}

// clang-format off
const FitCase kFitCases[] = {
    // name; fans; Min, Mid, PWM mid, Max; use max; fix; ideal slopes; Trange text, bits; fan Tmins;
    // Tmin text; best-fit lines; ideal lines
    {"one fan, max, fixed at min", {25}, 30, 60, 60, 90, true, FixPoint::Min,
     {1.25f}, "1.26", "1 1 1 0", {}, "30°C",
     {{26, 30, 89}}, {{26, 30, 90}}},
    {"one fan, mid, fixed at mid", {25}, 30, 60, 60, 90, false, FixPoint::Mid,
     {1.171875f}, "1.26", "1 1 1 0", {32}, "32°C",
     {{28, 32, 91}}, {{26, 30, 94}}},
    {"two fans, max, fixed at max", {20, 30}, 30, 60, 60, 90, true, FixPoint::Max,
     {80.0f / 60, 70.0f / 60}, "1.26", "1 1 1 0", {26, 34}, "30°C",
     {{26, 30, 94}, {26, 30, 86}}, {{26, 30, 90}, {26, 30, 90}}},
    {"mean exactly at a threshold", {25, 28}, 30, 60, 60, 80, true, FixPoint::Min,
     {1.5f, 1.44f}, "1.26", "1 1 1 0", {}, "30°C",
     {{26, 30, 89}, {26, 30, 87}}, {{26, 30, 80}, {26, 30, 80}}},
    {"zone Tmin is the mean rounded down", {20, 30}, 30, 60, 60, 50, true, FixPoint::Max,
     {4.0f, 3.5f}, "3.35", "1 0 1 0", {26, 29}, "27°C",
     {{23, 27, 51}, {23, 27, 48}}, {{26, 30, 50}, {26, 30, 50}}},
    {"a fan Tmin rounded towards minus infinity", {20}, 0, 10, 90, 90, false, FixPoint::Mid,
     {80.0f / 11}, "6.7", "0 1 1 1", {-1}, "-1°C",
     {{-5, -1, 11}}, {{-4, 0, 11}}},
    {"three fans, mid", {20, 25, 30}, 30, 60, 60, 90, false, FixPoint::Mid,
     {80.0f / 60, 1.171875f, 1.0f}, "1.26", "1 1 1 0", {28, 32, 36}, "32°C",
     {{28, 32, 95}, {28, 32, 91}, {28, 32, 87}}, {{26, 30, 90}, {26, 30, 94}, {26, 30, 100}}},
    {"mid equal to min leaves the fan out", {25}, 30, 30, 60, 90, false, FixPoint::Min,
     {1000}, ".84", "1 1 1 1", {}, "30°C",
     {{26, 30, 119}}, {{26, 30, 30}}},
    {"middle duty equal to the fan's minimum leaves the fan out", {60}, 30, 60, 60, 90, false, FixPoint::Min,
     {1000}, ".84", "1 1 1 1", {}, "30°C",
     {{26, 30, 77}}, {{26, 30, 30}}},
    {"no fan on the zone", {}, 30, 60, 60, 90, true, FixPoint::Max,
     {}, ".84", "1 1 1 1", {}, "0°C",
     {}, {}},
    {"three fans, max, fixed at min", {20, 25, 30}, 30, 60, 60, 90, true, FixPoint::Min,
     {80.0f / 60, 1.25f, 70.0f / 60}, "1.26", "1 1 1 0", {}, "30°C",
     {{26, 30, 93}, {26, 30, 89}, {26, 30, 85}}, {{26, 30, 90}, {26, 30, 90}, {26, 30, 90}}},
};
// clang-format on

TEST(BestFitTest, TableOfInputsAndResults)
{
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(c.name);
        const FitZone zone = zoneOf(c);
        const FitResult r = bestFit(zone);
        ASSERT_FALSE(r.refused);
        EXPECT_EQ(r.trangeText, c.trangeText);
        EXPECT_EQ(r.bitsText, c.bits);
        EXPECT_EQ(r.tminText, c.tminText);
        for (size_t p = 0; p < 3; ++p) {
            const float slope = p < c.idealSlopes.size() ? c.idealSlopes[p] : 1000.0f;
            EXPECT_EQ(r.fitWork[p][1], slope) << "fan " << p;
            const float tmin = p < c.fanTmins.size() ? c.fanTmins[p] : 1000.0f;
            EXPECT_EQ(r.fitWork[p][0], tmin) << "fan " << p;
        }
        // Each fan's lines are the single lines drawn from the written-out temperatures.
        for (size_t p = 0; p < 3; ++p) {
            ZoneChart fitted, ideal;
            if (p < c.lines.size()) {
                const Line& l = c.lines[p];
                Draw_Fan_Line(fitted, l.tlow, l.tstart, l.t100, c.fans[p], int(p), 0, zone.markers);
                const Line& i = c.ideal[p];
                Draw_Fan_Line(ideal, i.tlow, i.tstart, i.t100, c.fans[p], int(p) + 3, 0, zone.markers);
            }
            EXPECT_EQ(r.chart.traces[p], fitted.traces[p]) << "fan " << p;
            EXPECT_EQ(r.chart.traces[p + 3], ideal.traces[p + 3]) << "ideal " << p;
        }
        // The THERM marker is added again with each line drawn.
        EXPECT_EQ(r.chart.traces[kThermTrace].size(), 101 * 2 * c.fans.size());
    }
}

TEST(BestFitTest, HysteresisOfTheIdealLinesFollowsEachFansFlag)
{
    FitZone z = zoneOf(kFitCases[0]);
    z.hystOffByFan = {true, false, false};
    const FitResult r = bestFit(z);
    EXPECT_EQ(r.chart.traces[3].front(), (ChartPoint{0, 25}));  // ideal: no off section
    EXPECT_EQ(r.chart.traces[0].front(), (ChartPoint{0, 0}));   // best fit: the zone's box is shown
    z.zoneHystShown = false;
    EXPECT_EQ(bestFit(z).chart.traces[0].front(), (ChartPoint{0, 25}));
}

TEST(BestFitTest, TypedTemperaturesBeyond16BitsAreRefused)
{
    for (double typed : {99999.0, -40000.0}) {
        FitZone z = zoneOf(kFitCases[0]);
        z.minTemp = typed;
        const FitResult r = bestFit(z);
        EXPECT_TRUE(r.refused);
        EXPECT_TRUE(r.tminText.empty());
        for (const Points& t : r.chart.traces) EXPECT_TRUE(t.empty());
    }
    // A middle duty barely above the minimum puts 100 % far beyond 16 bits: the fan is left out.
    FitZone z = zoneOf(kFitCases[1]);
    z.pwmMid = 25.0001;
    z.fix = FixPoint::Min;
    const FitResult r = bestFit(z);
    EXPECT_FALSE(r.refused);
    EXPECT_EQ(r.fitWork[0][1], 1000.0f);
    EXPECT_EQ(r.trangeText, ".84");
}

}  // namespace
}  // namespace qx::app
