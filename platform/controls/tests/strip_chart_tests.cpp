#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include "common/errors.h"
#include "platform/controls/strip_chart.h"
#include "platform/controls/tests/mouse.h"
#include "tests/support/error_of.h"

namespace qx::controls {
namespace {

using testing::moveTo;
using testing::press;
using testing::release;
using qx::testing::errorOf;

// Two traces, temperatures on axis 0 (-20..120) and fan speeds on axis 1 (0..20000), and a label
// beside each axis.
class StripChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(600, 300);
        chart.AddTrace(0, Qt::red);
        chart.AddTrace(1, Qt::blue);
        chart.AxisMin(0, -20);
        chart.AxisMax(0, 120);
        chart.AxisMin(1, 0);
        chart.AxisMax(1, 20000);
        chart.AddLabel("Temperature", 0, 60);
        chart.AddLabel("RPM", 1, 2500);
        chart.show();
        chart.plot()->replot();
        QObject::connect(&chart, &StripChart::RangeChanged, [this] { ++rangeChanges; });
    }

    static std::vector<std::pair<double, double>> points(const QCPGraph* graph)
    {
        std::vector<std::pair<double, double>> out;
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
            out.emplace_back(it->key, it->value);
        return out;
    }

    StripChart chart;
    int rangeChanges = 0;
};

TEST_F(StripChartTest, EachTraceTakesItsValuesAtItsOwnNextStep)
{
    chart.AddPoint(0, 25.5);
    chart.AddPoint(0, 26);
    chart.AddPoint(1, 1500);
    chart.AddPoint(0, 26.25);
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(points(chart.traceGraph(0)), (P{{0, 25.5}, {1, 26}, {2, 26.25}}));
    EXPECT_EQ(points(chart.traceGraph(1)), (P{{0, 1500}}));
    EXPECT_EQ(chart.traceGraph(1)->valueAxis(), chart.plot()->yAxis2);
}

TEST_F(StripChartTest, ViewScrollsToShowTheNewestSteps)
{
    chart.VisiblePoints(100);
    EXPECT_EQ(chart.plot()->xAxis->range(), QCPRange(0, 99));  // an empty strip fills from the left
    for (int i = 0; i < 250; ++i) chart.AddPoint(0, i);
    EXPECT_EQ(chart.plot()->xAxis->range(), QCPRange(150, 249));
}

TEST_F(StripChartTest, HistoryIsBoundedAndKeepsTheNewestPoints)
{
    const int added = StripChart::kHistoryPoints * 2 + 7;
    const auto* data = chart.traceGraph(0)->data().data();
    int fewest = added;
    int most = 0;
    for (int i = 0; i < added; ++i) {
        chart.AddPoint(0, i);
        if (i >= StripChart::kHistoryPoints) {
            fewest = std::min(fewest, data->size());
            most = std::max(most, data->size());
        }
    }
    EXPECT_EQ(fewest, StripChart::kHistoryPoints);
    EXPECT_LT(most, StripChart::kHistoryPoints * 5 / 4);
    EXPECT_EQ((data->constEnd() - 1)->key, added - 1);
    EXPECT_EQ((data->constEnd() - 1)->value, added - 1);
    EXPECT_EQ(data->constBegin()->key, added - data->size());  // no step is missing

    const auto* curve = chart.traceCurve(1)->data().data();
    for (int i = 0; i < added; ++i) chart.AddPoint(1, i, -i);
    EXPECT_GE(curve->size(), StripChart::kHistoryPoints);
    EXPECT_LT(curve->size(), StripChart::kHistoryPoints * 5 / 4);
    EXPECT_EQ((curve->constEnd() - 1)->key, added - 1);
    EXPECT_EQ(curve->constBegin()->key, added - curve->size());
}

TEST_F(StripChartTest, XyPointsAreJoinedInTheOrderTheyCome)
{
    chart.AddPoint(0, 5, 1);
    chart.AddPoint(0, 3, 2);
    chart.AddPoint(0, 3, 50);
    std::vector<std::pair<double, double>> joined;
    const auto* data = chart.traceCurve(0)->data().data();
    for (auto it = data->constBegin(); it != data->constEnd(); ++it) joined.emplace_back(it->key, it->value);
    EXPECT_EQ(joined, (std::vector<std::pair<double, double>>{{5, 1}, {3, 2}, {3, 50}}));
    EXPECT_EQ(chart.traceGraph(0)->dataCount(), 0);
}

TEST_F(StripChartTest, ClearAllEmptiesTheTracesAndKeepsVisibilityAndLabels)
{
    chart.AddPoint(0, 1);
    chart.AddPoint(0, 2);
    chart.AddPoint(1, 10, 20);
    chart.TraceVisible(1, false);
    chart.LabelText(0, "THERM%");
    chart.ClearAll();

    EXPECT_EQ(chart.traceGraph(0)->dataCount(), 0);
    EXPECT_EQ(chart.traceCurve(1)->dataCount(), 0);
    EXPECT_FALSE(chart.TraceVisible(1));
    EXPECT_TRUE(chart.TraceVisible(0));
    EXPECT_EQ(chart.LabelText(0), "THERM%");
    chart.AddPoint(0, 7);
    EXPECT_EQ(chart.traceGraph(0)->data()->constBegin()->key, 0.0);
}

TEST_F(StripChartTest, HiddenTraceHidesBothItsKindsOfPoints)
{
    chart.TraceVisible(0, false);
    EXPECT_FALSE(chart.traceGraph(0)->visible());
    EXPECT_FALSE(chart.traceCurve(0)->visible());
    chart.TraceVisible(0, true);
    EXPECT_TRUE(chart.TraceVisible(0));
    EXPECT_TRUE(chart.traceCurve(0)->visible());
}

TEST_F(StripChartTest, RangesSetFromCodeInEitherOrderRaiseNothing)
{
    chart.AxisMax(0, 300);
    chart.AxisMin(0, 200);  // from -20..120 up to 200..300
    chart.AxisMin(1, -50);
    chart.AxisMax(1, -10);  // from 0..20000 down to -50..-10
    EXPECT_EQ(chart.AxisMin(0), 200.0);
    EXPECT_EQ(chart.AxisMax(0), 300.0);
    EXPECT_EQ(chart.plot()->yAxis->range(), QCPRange(200, 300));
    EXPECT_EQ(chart.plot()->yAxis2->range(), QCPRange(-50, -10));
    EXPECT_EQ(rangeChanges, 0);
}

struct ZoomCase {
    int axis;
    bool upperEnd;
    double rowsAsShareOfHeight;  // positive: dragged down
    double min, max;             // the range after the drag
};

TEST_F(StripChartTest, DraggingAnArrowMovesThatEndOfItsAxis)
{
    const ZoomCase cases[] = {
        {0, true, 0.5, -20, 50},                                 // top arrow down: zoom in
        {0, true, -0.25, -20, 155},                              // top arrow up: zoom out
        {0, false, -0.5, 50, 120},                               // bottom arrow up
        {1, false, -0.25, 5000, 20000}, {1, true, 5.0, 0, 200},  // stops short of an empty range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.axis) + (c.upperEnd ? " upper" : " lower"));
        chart.AxisMin(0, -20);
        chart.AxisMax(0, 120);
        chart.AxisMin(1, 0);
        chart.AxisMax(1, 20000);
        rangeChanges = 0;
        const QPoint grab = chart.zoomArrowRect(c.axis, c.upperEnd).center();
        const int rows = static_cast<int>(c.rowsAsShareOfHeight * chart.plot()->axisRect()->rect().height());
        press(&chart, grab);
        moveTo(&chart, grab + QPoint(0, rows));
        release(&chart, grab + QPoint(0, rows));
        const double tolerance = (c.max - c.min) * 0.01 + 1e-9;
        EXPECT_NEAR(chart.AxisMin(c.axis), c.min, tolerance);
        EXPECT_NEAR(chart.AxisMax(c.axis), c.max, tolerance);
        EXPECT_EQ(chart.AxisMin(1 - c.axis), c.axis == 0 ? 0.0 : -20.0);
        const QCPAxis* axis = c.axis == 0 ? chart.plot()->yAxis : chart.plot()->yAxis2;
        EXPECT_EQ(axis->range(), QCPRange(chart.AxisMin(c.axis), chart.AxisMax(c.axis)));
        EXPECT_EQ(rangeChanges, 1);
    }
}

TEST_F(StripChartTest, LabelsStandAtAHeightOnTheirAxisOrAtAFractionOfTheChart)
{
    EXPECT_EQ(chart.LabelCount(), 2);
    EXPECT_EQ(chart.LabelPosition(0), 60.0);

    chart.LabelTopFraction(0, 0.25);
    EXPECT_DOUBLE_EQ(chart.LabelPosition(0), 120 - 0.25 * 140);
    chart.LabelPosition(0, 30);
    EXPECT_EQ(chart.LabelPosition(0), 30.0);
    chart.LabelLeftFraction(1, 0.545);
    chart.plot()->replot();

    auto* temperature = qobject_cast<QCPItemText*>(chart.plot()->item(0));
    auto* fans = qobject_cast<QCPItemText*>(chart.plot()->item(1));
    ASSERT_TRUE(temperature && fans);
    EXPECT_NEAR(temperature->position->pixelPosition().y(), chart.plot()->yAxis->coordToPixel(30), 0.5);
    EXPECT_NEAR(fans->position->pixelPosition().y(), chart.plot()->yAxis2->coordToPixel(2500), 0.5);
    EXPECT_NEAR(fans->position->pixelPosition().x(), 0.545 * chart.width(), 0.5);
}

TEST_F(StripChartTest, NumbersOutsideTheChartFail)
{
    auto expectSubscriptError = [](auto&& call) {
        const AutomationError e = errorOf(call);
        EXPECT_TRUE(e.is(ErrorCode::SubscriptOutOfRange)) << e.what();
    };
    expectSubscriptError([&] { chart.AddPoint(2, 1.0); });
    expectSubscriptError([&] { chart.AddPoint(-1, 1.0, 2.0); });
    expectSubscriptError([&] { chart.TraceVisible(9, true); });
    expectSubscriptError([&] { chart.LabelText(2, "x"); });
    expectSubscriptError([&] { (void)chart.AxisMax(2); });
    expectSubscriptError([&] { chart.AddTrace(2, Qt::black); });
}

TEST_F(StripChartTest, PointerOverTheChartRaisesMouseMove)
{
    int moves = 0;
    QObject::connect(&chart, &StripChart::MouseMove, [&] { ++moves; });
    moveTo(&chart, {300, 150}, Qt::NoButton);
    EXPECT_EQ(moves, 1);
}

}  // namespace
}  // namespace qx::controls
