// Every control paints itself offscreen into an image of its own size, and the image shows its
// state where the control's layout puts it: the front page below the tab strip, a panel's raised
// bevel and caption, a ribbon button pressed in, the spin button's arrows, the progress bar's
// fill, the lamp's colour, the slider's thumb on its track, the gauge's bar, zone and pointers,
// and a strip chart's trace.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include "platform/controls/gauge.h"
#include "platform/controls/lamp.h"
#include "platform/controls/panel.h"
#include "platform/controls/progress_bar.h"
#include "platform/controls/ribbon_button.h"
#include "platform/controls/slider.h"
#include "platform/controls/spin_button.h"
#include "platform/controls/strip_chart.h"
#include "platform/controls/tab_control.h"

namespace qx::controls {
namespace {

const QColor kCyan(0, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kMagenta(255, 0, 255);

bool same(const QColor& a, const QColor& b) { return a.rgb() == b.rgb(); }

int pixelsOf(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (same(image.pixelColor(x, y), colour)) ++count;
    return count;
}

// Pixels of text and arrows: much darker than the light grey the controls are made of.
bool dark(const QColor& c) { return c.lightness() < 100; }

int darkPixelsIn(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (dark(image.pixelColor(x, y))) ++count;
    return count;
}

// The rows of one column whose pixel has a colour, top down.
std::vector<int> rowsOf(const QImage& image, int x, const QColor& colour)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (same(image.pixelColor(x, y), colour)) rows.push_back(y);
    return rows;
}

double meanRowOf(const QImage& image, const QColor& colour)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (same(image.pixelColor(x, y), colour)) sum += y, ++count;
    return count ? sum / count : -1;
}

QImage render(QWidget& widget)
{
    widget.show();
    return widget.grab().toImage();
}

QWidget* colourPage(const QColor& colour)
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, colour);
    page->setPalette(palette);
    return page;
}

struct RenderCase {
    const char* name;
    QSize size;
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<void(QWidget&, const QImage&)> check;
};

TEST(Render, EveryControlShowsItsStateInAnImageOfItsSize)
{
    const RenderCase cases[] = {
        {"tabs: the front page below the strip of captions",
         {320, 200},
         [] {
             auto tabs = std::make_unique<TabControl>();
             tabs->addTab(colourPage(kCyan), "Main");
             tabs->addTab(colourPage(kYellow), "Control ");
             return tabs;
         },
         [](QWidget& widget, const QImage& image) {
             EXPECT_TRUE(same(image.pixelColor(160, 120), kCyan));
             EXPECT_EQ(pixelsOf(image, kYellow), 0);
             const std::vector<int> pageRows = rowsOf(image, 160, kCyan);
             ASSERT_FALSE(pageRows.empty());
             const int pageTop = pageRows.front();
             EXPECT_GE(pageTop, 12);
             EXPECT_LE(pageTop, 60);
             // The two captions stand in the strip above the page, at its left end.
             EXPECT_GT(darkPixelsIn(image, QRect(0, 0, 160, pageTop)), 20);
             EXPECT_EQ(darkPixelsIn(image, QRect(220, 0, 100, pageTop)), 0);

             static_cast<TabControl&>(widget).Tab(1);
             const QImage behind = render(widget);
             EXPECT_TRUE(same(behind.pixelColor(160, 120), kYellow));
             EXPECT_EQ(pixelsOf(behind, kCyan), 0);
         }},
        {"panel: raised bevel, caption along the top",
         {140, 60},
         [] {
             auto panel = std::make_unique<Panel>();
             panel->Caption(" Fan 1 PWM");
             return panel;
         },
         [](QWidget& widget, const QImage& image) {
             // Light from the top left: the top and left edges are lighter than the bottom and right.
             EXPECT_GT(image.pixelColor(0, 30).lightness(), image.pixelColor(139, 30).lightness());
             EXPECT_GT(image.pixelColor(70, 0).lightness(), image.pixelColor(70, 59).lightness());
             // The caption is one line of text inside the bevel at the top, centred; below it
             // the panel is empty.
             const int captionBottom = 4 + widget.fontMetrics().height();
             const QRect caption(3, 3, 134, captionBottom - 3);
             EXPECT_GT(darkPixelsIn(image, caption), 15);
             EXPECT_GT(darkPixelsIn(image, caption.adjusted(0, 0, -70, 0)), 5);
             EXPECT_GT(darkPixelsIn(image, caption.adjusted(70, 0, 0, 0)), 5);
             EXPECT_EQ(darkPixelsIn(image, caption.adjusted(0, 0, -110, 0)), 0);
             EXPECT_EQ(darkPixelsIn(image, QRect(3, captionBottom + 1, 134, 56 - captionBottom)), 0);
         }},
        {"ribbon button pressed in",
         {90, 26},
         [] {
             auto ribbon = std::make_unique<RibbonButton>();
             ribbon->setText("On");
             ribbon->Value(true);
             return ribbon;
         },
         [](QWidget&, const QImage& in) {
             RibbonButton out;
             out.setText("On");
             out.resize(90, 26);
             const QImage outImage = render(out);
             // Pressed in, the face beside the text is darker than when out; the text is at the
             // centre either way.
             EXPECT_LT(in.pixelColor(12, 13).lightness(), outImage.pixelColor(12, 13).lightness());
             EXPECT_GT(darkPixelsIn(in, QRect(30, 4, 30, 18)), 5);
             EXPECT_GT(darkPixelsIn(outImage, QRect(30, 4, 30, 18)), 5);
         }},
        {"spin button: an up arrow above a down arrow",
         {18, 30},
         [] { return std::make_unique<SpinButton>(); },
         [](QWidget&, const QImage& image) {
             // Each arrow is a triangle: the row at its point is narrower than the row at its base.
             const auto arrowRows = [&](int top, int bottom) {
                 std::vector<int> widths;
                 for (int y = top; y < bottom; ++y) {
                     const int width = darkPixelsIn(image, QRect(2, y, 14, 1));
                     if (width > 0) widths.push_back(width);
                 }
                 return widths;
             };
             const std::vector<int> up = arrowRows(0, 15);
             const std::vector<int> down = arrowRows(15, 30);
             ASSERT_GE(up.size(), 2u);
             ASSERT_GE(down.size(), 2u);
             EXPECT_LT(up.front(), up.back());
             EXPECT_GT(down.front(), down.back());
         }},
        {"progress bar at a quarter",
         {202, 20},
         [] {
             auto bar = std::make_unique<ProgressBar>();
             bar->Max(66);
             bar->Value(16.5);
             return bar;
         },
         [](QWidget&, const QImage& image) {
             // Filled from the left over a quarter of the width (about 50 of 202 columns), in the
             // full height inside the frame; the rest is empty.
             for (int x : {2, 25, 46})
                 for (int y : {2, 10, 17})
                     EXPECT_TRUE(same(image.pixelColor(x, y), ProgressBar::kFillColour)) << x << "," << y;
             for (int x : {55, 100, 199})
                 for (int y : {2, 10, 17})
                     EXPECT_FALSE(same(image.pixelColor(x, y), ProgressBar::kFillColour)) << x << "," << y;
         }},
        {"lamp on",
         {16, 16},
         [] {
             auto lamp = std::make_unique<Lamp>();
             lamp->Value(true);
             return lamp;
         },
         [](QWidget&, const QImage& image) {
             // A round light: its colour at the centre and across the middle, not in the corners.
             for (QPoint p : {QPoint(8, 8), QPoint(4, 8), QPoint(12, 8), QPoint(8, 4), QPoint(8, 12)})
                 EXPECT_TRUE(same(image.pixelColor(p), Lamp::kOnColour)) << p.x() << "," << p.y();
             for (QPoint p : {QPoint(1, 1), QPoint(14, 1), QPoint(1, 14), QPoint(14, 14)})
                 EXPECT_FALSE(same(image.pixelColor(p), Lamp::kOnColour)) << p.x() << "," << p.y();
             EXPECT_EQ(pixelsOf(image, Lamp::kOffColour), 0);
         }},
        {"lamp off",
         {16, 16},
         [] { return std::make_unique<Lamp>(); },
         [](QWidget&, const QImage& image) {
             for (QPoint p : {QPoint(8, 8), QPoint(4, 8), QPoint(12, 8), QPoint(8, 4), QPoint(8, 12)})
                 EXPECT_TRUE(same(image.pixelColor(p), Lamp::kOffColour)) << p.x() << "," << p.y();
             for (QPoint p : {QPoint(1, 1), QPoint(14, 14)}) EXPECT_FALSE(same(image.pixelColor(p), Lamp::kOffColour));
             EXPECT_EQ(pixelsOf(image, Lamp::kOnColour), 0);
         }},
        {"slider: the thumb on the track at its value, the caption above",
         {48, 160},
         [] {
             auto slider = std::make_unique<Slider>();
             slider->Caption("Fan1");
             slider->Value(102);
             return slider;
         },
         [](QWidget& widget, const QImage& image) {
             // The track runs down the middle column; the thumb covers it at the value's height,
             // 102 of 0 (bottom) to 255 (top).
             const std::vector<int> track = rowsOf(image, 24, widget.palette().color(QPalette::Dark));
             ASSERT_GE(track.size(), 60u);
             const int top = track.front();
             const int bottom = track.back();
             std::vector<int> covered;
             for (size_t i = 1; i < track.size(); ++i)
                 if (track[i] - track[i - 1] > 1) covered = {track[i - 1] + 1, track[i] - 1};
             ASSERT_EQ(covered.size(), 2u) << "no thumb on the track";
             const double thumbCentre = (covered[0] + covered[1]) / 2.0;
             EXPECT_NEAR(thumbCentre, bottom - 102.0 / 255 * (bottom - top), 2.0);
             EXPECT_GE(covered[1] - covered[0], 6);
             // The thumb is wider than the track.
             EXPECT_FALSE(same(image.pixelColor(14, covered[0]), image.pixelColor(14, top - 1)));
             // The caption stands above the track.
             EXPECT_GT(darkPixelsIn(image, QRect(0, 0, 48, top - 2)), 10);
             EXPECT_EQ(darkPixelsIn(image, QRect(0, top + 2, 10, bottom - top - 4)), 0);
         }},
        {"gauge: bar from the bottom, a zone and the pointers beside the scale",
         {120, 260},
         [] {
             auto gauge = std::make_unique<Gauge>();
             gauge->Min(0);
             gauge->Max(8);
             gauge->Value(5.021);
             gauge->Caption("5.021 V");
             gauge->Element(Gauge::kZone0);
             gauge->ZoneStart(2);
             gauge->ZoneEnd(4);
             gauge->Element(Gauge::kHighPointer);
             gauge->PointerValue(6);
             return gauge;
         },
         [](QWidget& widget, const QImage& image) {
             // The bar: its columns, and in its middle column the frame's top and bottom rows.
             int barLeft = image.width(), barRight = -1;
             for (int y = 0; y < image.height(); ++y)
                 for (int x = 0; x < image.width(); ++x)
                     if (same(image.pixelColor(x, y), Gauge::kBarColour))
                         barLeft = std::min(barLeft, x), barRight = std::max(barRight, x);
             ASSERT_GT(barRight - barLeft, 5);
             const int middle = (barLeft + barRight) / 2;
             const std::vector<int> frame = rowsOf(image, middle, widget.palette().color(QPalette::Dark));
             ASSERT_GE(frame.size(), 2u);
             const int top = frame.front();
             const int bottom = frame.back();
             ASSERT_GT(bottom - top, 150);
             const auto rowOf = [&](double value) { return bottom - value / 8 * (bottom - top); };
             // Filled from the bottom to 5.021 of 8, empty above.
             const std::vector<int> filled = rowsOf(image, middle, Gauge::kBarColour);
             ASSERT_FALSE(filled.empty());
             EXPECT_NEAR(filled.front(), rowOf(5.021), 2.0);
             EXPECT_EQ(filled.back(), bottom - 1);
             EXPECT_EQ(int(filled.size()), filled.back() - filled.front() + 1);
             // The pointers right of the bar, their points at 0 (low, not set) and 6 (high).
             EXPECT_NEAR(meanRowOf(image, Gauge::kHighPointerColour), rowOf(6), 1.5);
             EXPECT_NEAR(meanRowOf(image, Gauge::kLowPointerColour), rowOf(0), 1.5);
             for (int x = 0; x <= barRight; ++x)
                 EXPECT_TRUE(rowsOf(image, x, Gauge::kHighPointerColour).empty()) << "pointer left of the bar at " << x;
             // Zone 0 is a band right of the bar from 2 to 4, in a colour of its own.
             const QColor background = widget.palette().color(QPalette::Window);
             const QColor frameColour = widget.palette().color(QPalette::Dark);
             int zoneColumn = -1;
             for (int x = barRight + 1; x < image.width() && zoneColumn < 0; ++x) {
                 const QColor c = image.pixelColor(x, int(rowOf(3)));
                 if (!same(c, background) && !same(c, frameColour)) zoneColumn = x;
             }
             ASSERT_GE(zoneColumn, 0);
             const QColor zone = image.pixelColor(zoneColumn, int(rowOf(3)));
             for (const QColor& other : {Gauge::kBarColour, Gauge::kLowPointerColour, Gauge::kHighPointerColour})
                 EXPECT_FALSE(same(zone, other));
             const auto at = [&](double v) { return image.pixelColor(zoneColumn, int(std::lround(rowOf(v)))); };
             for (double v : {2.1, 2.5, 3.5, 3.9}) EXPECT_TRUE(same(at(v), zone)) << v;
             for (double v : {0.5, 1.8, 4.2, 7.5}) EXPECT_TRUE(same(at(v), background)) << v;
         }},
        {"strip chart: a trace at its values across the plot",
         {400, 200},
         [] {
             auto chart = std::make_unique<StripChart>();
             chart->AddTrace(0, kMagenta);
             for (int i = 0; i < 500; ++i) chart->AddPoint(0, i < 250 ? 20 : 80);
             return chart;
         },
         [](QWidget& widget, const QImage& image) {
             // 500 steps fill the plot's width: the first half at 20, the second at 80, of 0..100.
             const QRect plot = static_cast<StripChart&>(widget).plot()->axisRect()->rect();
             const auto rowOf = [&](double value) { return plot.bottom() - value / 100 * plot.height(); };
             const auto expectTraceAt = [&](int x, double value) {
                 const std::vector<int> rows = rowsOf(image, x, kMagenta);
                 ASSERT_FALSE(rows.empty()) << "no trace at " << x;
                 for (int y : rows) EXPECT_NEAR(y, rowOf(value), 2.0) << "column " << x;
             };
             expectTraceAt(plot.left() + plot.width() / 8, 20);
             expectTraceAt(plot.left() + plot.width() * 3 / 8, 20);
             expectTraceAt(plot.left() + plot.width() * 5 / 8, 80);
             expectTraceAt(plot.left() + plot.width() * 7 / 8, 80);
             for (int x = 0; x < plot.left() - 1; ++x) EXPECT_TRUE(rowsOf(image, x, kMagenta).empty()) << x;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto widget = c.make();
        widget->resize(c.size);
        if (auto* chart = qobject_cast<StripChart*>(widget.get())) {
            chart->show();
            chart->plot()->replot();
        }
        const QImage image = render(*widget);
        ASSERT_EQ(image.size(), c.size);  // one device pixel per pixel offscreen
        c.check(*widget, image);
    }
}

TEST(Render, EmptyProgressBarAndBarAtTheBottomOfTheGaugeShowNoFill)
{
    ProgressBar bar;
    bar.resize(100, 20);
    bar.Max(0);
    EXPECT_EQ(pixelsOf(render(bar), ProgressBar::kFillColour), 0);

    Gauge gauge;
    gauge.resize(120, 260);
    gauge.Min(-55);
    gauge.Max(127);
    gauge.Value(-80);  // below the scale: drawn at its end
    const QImage image = render(gauge);
    // At most the bottom row of the bar keeps its colour.
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (same(image.pixelColor(x, y), Gauge::kBarColour)) top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_LE(bottom - top, 1);
    EXPECT_LE(pixelsOf(image, Gauge::kBarColour), 120);
}

}  // namespace
}  // namespace qx::controls
