// What the controls draw again when the poll sets their values: nothing when nothing they show
// has changed, and no more than the part that did change.
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/controls/gauge.h"
#include "platform/controls/lamp.h"
#include "platform/controls/strip_chart.h"

namespace qx::controls {
namespace {

// The region each paint of the watched widgets covered, in the order the message loop painted.
class PaintLog final : public QObject {
public:
    explicit PaintLog(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) painted.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    QRegion all() const
    {
        QRegion r;
        for (const QRegion& p : painted) r += p;
        return r;
    }
    std::vector<QRegion> painted;
};

// Lets the message loop paint what is due.
void paintDue()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A gauge on -55..127 inside a window, showing 50 under the caption "Local".
class GaugeRedrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(200, 320);
        gauge.setGeometry(10, 10, 120, 300);
        gauge.Min(-55);
        gauge.Max(127);
        gauge.Value(50);
        gauge.Caption("Local");
        window.show();
        paintDue();
        log.painted.clear();
    }

    QWidget window;
    Gauge gauge{&window};
    PaintLog log{gauge};
};

TEST_F(GaugeRedrawTest, SettingWhatItAlreadyShowsPaintsNothing)
{
    // A value so close to 50 that the bar's top stays on its pixel row.
    const double sameRow = 50.001;
    ASSERT_EQ(gauge.positionOf(sameRow), gauge.positionOf(50));
    const struct {
        const char* what;
        std::function<void()> set;
    } cases[] = {
        {"the same value", [&] { gauge.Value(50); }},
        {"a value on the same row", [&] { gauge.Value(sameRow); }},
        {"the same caption", [&] { gauge.Caption("Local"); }},
        {"the same scale",
         [&] {
             gauge.Min(-55);
             gauge.Max(127);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        paintDue();
        EXPECT_TRUE(log.painted.empty());
        log.painted.clear();
    }
}

TEST_F(GaugeRedrawTest, ANewValuePaintsTheBarAndANewCaptionItsLine)
{
    const int captionBottom = gauge.fontMetrics().height() + 2;
    const int pointerColumn = gauge.elementPoint(Gauge::kHighPointer).x();

    gauge.Value(100);
    paintDue();
    ASSERT_FALSE(log.painted.empty());
    const QRect bar = log.all().boundingRect();
    EXPECT_TRUE(bar.contains(bar.center().x(), gauge.positionOf(100)));
    EXPECT_GT(bar.top(), captionBottom);    // not the caption
    EXPECT_LT(bar.right(), pointerColumn);  // not the pointers

    log.painted.clear();
    gauge.Caption("Remote 1");
    paintDue();
    ASSERT_FALSE(log.painted.empty());
    const QRect caption = log.all().boundingRect();
    EXPECT_LE(caption.top(), 2);
    EXPECT_LT(caption.bottom(), gauge.positionOf(127));  // above the scale
}

TEST(LampRedraw, SettingItsStateAgainPaintsNothing)
{
    QWidget window;
    window.resize(40, 40);
    Lamp lamp(&window);
    lamp.setGeometry(5, 5, 20, 20);
    window.show();
    paintDue();
    PaintLog log(lamp);
    lamp.Value(false);
    paintDue();
    EXPECT_TRUE(log.painted.empty());
    lamp.Value(true);
    paintDue();
    EXPECT_FALSE(log.painted.empty());
}

// The wheel shows more or fewer of the chart's steps: each notch towards the user doubles them,
// up to the whole history; each notch away halves them.
TEST(StripChartWheel, ZoomsTheStepsShownWithinTheHistory)
{
    StripChart chart;
    chart.resize(600, 300);
    chart.AddTrace(0, Qt::red);
    chart.VisiblePoints(6000);
    chart.show();
    const auto turn = [&](int notches) {
        QWheelEvent wheel(QPointF(300, 150), chart.mapToGlobal(QPointF(300, 150)), QPoint(), QPoint(0, notches * 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &wheel);
    };
    const struct {
        int notches;
        int visible;
    } steps[] = {{-1, 12000}, {-2, 48000}, {-1, 60000}, {-3, 60000}, {1, 30000}, {4, 1875}, {-40, 60000}};
    for (const auto& s : steps) {
        turn(s.notches);
        EXPECT_EQ(chart.VisiblePoints(), s.visible) << s.notches;
    }
}

}  // namespace
}  // namespace qx::controls
