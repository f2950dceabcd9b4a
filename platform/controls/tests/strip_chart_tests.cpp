#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QWheelEvent>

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

// Appending point after point, both kinds of trace keep exactly the newest points of their
// history: the oldest batch goes at the append that fills the history and a batch, no sooner and
// no later, and the points kept are the right ones in order, however often the oldest went,
// before ClearAll and after it.
TEST_F(StripChartTest, OldestPointsGoABatchAtATimeAndTheNewestStayInOrder)
{
    constexpr int kHistory = StripChart::kHistoryPoints;
    constexpr int kBatch = StripChart::kHistoryBatch;
    static_assert(kHistory % kBatch == 0);
    const struct {
        int appended;  // points appended since the trace was empty
        int oldest;    // the oldest point kept (its step, or its place in the order of (x, y) points)
        int kept;
    } cases[] = {
        {1, 0, 1},
        {kHistory, 0, kHistory},
        {kHistory + kBatch - 1, 0, kHistory + kBatch - 1},
        {kHistory + kBatch, kBatch, kHistory},
        {kHistory + kBatch + 1, kBatch, kHistory + 1},
        {kHistory + 2 * kBatch - 1, kBatch, kHistory + kBatch - 1},
        {kHistory + 2 * kBatch, 2 * kBatch, kHistory},
        {3 * kHistory + 5, 2 * kHistory, kHistory + 5},
    };
    const auto yOf = [](int n) { return 1000.0 - n; };
    const auto xOf = [](int n) { return n * 0.5 - 20; };
    for (const char* pass : {"new chart", "after ClearAll"}) {
        int appended = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(pass) + ", " + ::testing::PrintToString(c.appended) + " appended");
            for (; appended < c.appended; ++appended) {
                chart.AddPoint(0, yOf(appended));
                chart.AddPoint(1, xOf(appended), yOf(appended));
            }
            const QCPGraphDataContainer& steps = *chart.traceGraph(0)->data();
            const QCPCurveDataContainer& xy = *chart.traceCurve(1)->data();
            ASSERT_EQ(steps.size(), c.kept);
            ASSERT_EQ(xy.size(), c.kept);
            int wrong = 0;
            for (int i = 0; i < c.kept; ++i) {
                const int n = c.oldest + i;
                const QCPGraphData& step = *steps.at(i);
                const QCPCurveData& point = *xy.at(i);
                if (step.key != n || step.value != yOf(n) || point.t != n || point.key != xOf(n) ||
                    point.value != yOf(n))
                    ++wrong;
            }
            EXPECT_EQ(wrong, 0);
        }
        chart.ClearAll();
    }
}

// The points stay in the memory their trace took at its first point: neither the appends nor
// the dropping of the oldest points move them to a new block, which would leave the old one
// behind on the heap, and ClearAll keeps the block for the points to come.
TEST_F(StripChartTest, AHistoryStaysInTheBlockItsTraceTookAtItsFirstPoint)
{
    const int appended = StripChart::kHistoryPoints * 3 + 11;
    chart.AddPoint(0, 1.0);
    chart.AddPoint(1, 1.0, 2.0);
    const QCPGraphData* steps = &*chart.traceGraph(0)->data()->constBegin();
    const QCPCurveData* xy = &*chart.traceCurve(1)->data()->constBegin();
    int movedSteps = 0;
    int movedXy = 0;
    for (const char* pass : {"new chart", "after ClearAll"}) {
        SCOPED_TRACE(pass);
        for (int i = 0; i < appended; ++i) {
            chart.AddPoint(0, i);
            chart.AddPoint(1, i, i);
            if (&*chart.traceGraph(0)->data()->constBegin() != steps) ++movedSteps;
            if (&*chart.traceCurve(1)->data()->constBegin() != xy) ++movedXy;
        }
        EXPECT_EQ(movedSteps, 0);
        EXPECT_EQ(movedXy, 0);
        chart.ClearAll();
    }
}

// Zoomed out with the wheel to the whole history, a chart whose oldest points went batch after
// batch shows the newest history's steps across its width, and draws exactly the picture of
// those points (and of the one before them, whose line enters at the left edge, while the chart
// still holds it) given to its plot as they were fed.
TEST_F(StripChartTest, ZoomedOutToTheWholeHistoryItDrawsTheNewestPoints)
{
    constexpr int kHistory = StripChart::kHistoryPoints;
    constexpr int kBatch = StripChart::kHistoryBatch;
    // Waves with a spike every 997 steps, so that a point out of place shows.
    const auto valueOf = [](int n) { return n % 997 == 0 ? 115.0 : 50 + 40 * std::sin(n * 0.003); };
    const auto image = [](StripChart& c) {
        c.plot()->replot();
        return c.grab().toImage();
    };
    const struct {
        int appended;
        bool pointBefore;  // a point left of the view
    } cases[] = {
        {kHistory + 2 * kBatch - 1, true},  // just before a batch goes
        {kHistory + 2 * kBatch, false},     // at the append that drops it
        {kHistory + 2 * kBatch + 123, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.appended) + " appended");
        StripChart fed;
        fed.resize(600, 300);
        fed.AddTrace(0, Qt::red);
        fed.AxisMin(0, -20);
        fed.AxisMax(0, 120);
        fed.VisiblePoints(6000);
        fed.show();
        for (int n = 0; n < c.appended; ++n) fed.AddPoint(0, valueOf(n));
        while (fed.VisiblePoints() < kHistory) {
            QWheelEvent wheel(QPointF(300, 150), fed.mapToGlobal(QPointF(300, 150)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&fed, &wheel);
        }
        const int first = c.appended - kHistory;  // the first step in view
        EXPECT_EQ(fed.plot()->xAxis->range(), QCPRange(first, c.appended - 1));
        std::vector<std::pair<double, double>> inView;
        for (const auto& [key, value] : points(fed.traceGraph(0)))
            if (key >= first - 1) inView.emplace_back(key, value);
        ASSERT_EQ(inView.size(), static_cast<size_t>(kHistory + (c.pointBefore ? 1 : 0)));
        const int oldestDrawn = c.pointBefore ? first - 1 : first;
        int wrong = 0;
        for (size_t i = 0; i < inView.size(); ++i) {
            const int n = oldestDrawn + static_cast<int>(i);
            if (inView[i] != std::pair<double, double>(n, valueOf(n))) ++wrong;
        }
        EXPECT_EQ(wrong, 0);

        const QImage shown = image(fed);
        auto asFed = QSharedPointer<QCPGraphDataContainer>::create();
        for (int n = oldestDrawn; n < c.appended; ++n) asFed->add(QCPGraphData(n, valueOf(n)));
        fed.traceGraph(0)->setData(asFed);
        const QImage expected = image(fed);
        ASSERT_EQ(shown.size(), expected.size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != expected.pixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0);
    }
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

// A label shows while it has text: one added blank appears once given text, and one blanked later
// leaves no empty box over the traces.
TEST_F(StripChartTest, ALabelShowsWhileItHasText)
{
    const struct {
        const char* first;
        const char* then;
        bool shown;
    } cases[] = {
        {"", "Op Point", true}, {" ", "Temp", true}, {"Temp", " ", false}, {"Power", "", false}, {"Temp", "Hi", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " -> " + c.then);
        StripChart chart;
        chart.AddLabel(c.first, 0, 50);
        chart.LabelText(0, c.then);
        auto* item = qobject_cast<QCPItemText*>(chart.plot()->item(0));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->visible(), c.shown);
        EXPECT_EQ(chart.LabelText(0), c.then);
    }
}

// A label stands on a box of the chart's background: a trace passes behind it, never through its
// text, whether the trace runs across it or up through it, the label on either axis or placed by
// fractions of the chart. A blank label hides nothing.
TEST_F(StripChartTest, TracesPassBehindLabelsNeverThroughThem)
{
    const struct Case {
        const char* name;
        const char* text;
        int axis;  // of the label and the trace
        bool placedByFractions;
        bool vertical;  // the trace runs up through the label, else across it
        bool hidden;    // the trace is hidden where the label stands
    } cases[] = {
        {"a temperature across its label", "Current Temp = 68\u00B0C", 0, false, false, true},
        {"a fan speed across its label", "RPM", 1, false, false, true},
        {"a marker line up through a label placed by fractions", "Lo Limit", 0, true, true, true},
        {"a trace across a blank label", " ", 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StripChart chart;
        chart.resize(600, 300);
        const QColor line(200, 0, 0);
        chart.AddTrace(c.axis, line);
        chart.AxisMin(0, -20);
        chart.AxisMax(0, 120);
        chart.AxisMin(1, 0);
        chart.AxisMax(1, 20000);
        const double height = c.axis == 0 ? 60 : 2500;
        chart.AddLabel(QString::fromUtf8(c.text), c.axis, height);
        chart.show();
        chart.plot()->replot();
        const double x = 300;  // in steps: inside the 500 shown
        if (c.placedByFractions) {
            chart.LabelTopFraction(0, (120 - height) / 140);
            chart.LabelLeftFraction(0, chart.plot()->xAxis->coordToPixel(x) / chart.width());
        }
        if (c.vertical) {
            chart.AddPoint(0, x, -20);
            chart.AddPoint(0, x, 120);
        } else {
            for (int i = 0; i < 500; ++i) chart.AddPoint(0, height);
        }
        chart.redraw();
        chart.plot()->replot();
        const QImage image = chart.grab().toImage();

        auto* item = qobject_cast<QCPItemText*>(chart.plot()->item(0));
        ASSERT_NE(item, nullptr);
        const QRect box = QRectF(item->topLeft->pixelPosition(), item->bottomRight->pixelPosition())
                              .normalized()
                              .toRect()
                              .adjusted(1, 1, -1, -1);
        ASSERT_TRUE(chart.plot()->axisRect()->rect().contains(box));
        int inBox = 0, outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int px = 0; px < image.width(); ++px) {
                if (image.pixelColor(px, y) != line) continue;
                ++(box.contains(px, y) ? inBox : outside);
            }
        EXPECT_GT(outside, 20) << "the trace is drawn";
        if (c.hidden) EXPECT_EQ(inBox, 0) << "pixels of the trace inside the label's box";
        else EXPECT_GT(inBox, 0) << "the blank label hides the trace";
    }
}

// Each zoom arrow stands on its axis line, and the ticks of the value axes stay out of the plot:
// none stands beside an arrow, however the axes' ranges put ticks at their ends.
TEST_F(StripChartTest, ZoomArrowsStandOnTheirAxisLinesWithNoTickInsideThePlotBesideThem)
{
    chart.AxisMin(0, 0);
    chart.AxisMax(0, 100);
    chart.AxisMin(1, 0);
    chart.AxisMax(1, 10000);
    chart.redraw();
    chart.plot()->replot();
    const QImage image = chart.grab().toImage();
    const QRect plot = chart.plot()->axisRect()->rect();
    auto black = [&image](int x, int y) { return image.pixelColor(x, y).lightness() < 60; };
    for (int axis : {0, 1})
        for (bool upper : {true, false}) {
            SCOPED_TRACE(std::string(axis == 0 ? "left" : "right") +
                         (upper ? " axis, upper arrow" : " axis, lower arrow"));
            const QRect arrow = chart.zoomArrowRect(axis, upper);
            // The axis line: near the arrow's middle, the column black all along the plot's middle.
            int line = -1;
            for (int x = arrow.left(); x <= arrow.right() && line < 0; ++x) {
                bool all = true;
                for (int y = plot.center().y() - 20; y <= plot.center().y() + 20; ++y) all = all && black(x, y);
                if (all) line = x;
            }
            ASSERT_GE(line, 0);
            EXPECT_EQ(arrow.center().x(), line);
            // Inside the plot beside the arrow: its rows and the rows over it (where the tick at the
            // axis's end stands), up to the x axis at the bottom.
            const int from = axis == 0 ? line + 1 : arrow.left() - 3;
            const int to = axis == 0 ? arrow.right() + 3 : line - 1;
            const int top = arrow.top() - 2, bottom = arrow.bottom() - (upper ? 0 : 1);
            int marks = 0;
            for (int y = top; y <= bottom; ++y)
                for (int x = from; x <= to; ++x) marks += black(x, y) ? 1 : 0;
            EXPECT_EQ(marks, 0);
        }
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
