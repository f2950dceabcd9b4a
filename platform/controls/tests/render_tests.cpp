// Every control paints itself offscreen into an image of its own size, showing its state.
#include <functional>
#include <memory>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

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

int pixelsOf(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb()) ++count;
    return count;
}

QImage render(QWidget& widget)
{
    widget.show();
    return widget.grab().toImage();
}

struct RenderCase {
    const char* name;
    QSize size;
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<void(QWidget&, const QImage&)> check;
};

TEST(Render, EveryControlPaintsAnImageOfItsSize)
{
    const RenderCase cases[] = {
        {"tabs", {320, 200},
         [] {
             auto tabs = std::make_unique<TabControl>();
             tabs->addTab(new QLabel("page"), "Main");
             tabs->addTab(new QLabel("page"), "Control ");
             return tabs;
         },
         nullptr},
        {"panel", {140, 60},
         [] {
             auto panel = std::make_unique<Panel>();
             panel->Caption(" Fan 1 PWM");
             return panel;
         },
         nullptr},
        {"ribbon button", {90, 26},
         [] {
             auto ribbon = std::make_unique<RibbonButton>();
             ribbon->setText("On");
             ribbon->Value(true);
             return ribbon;
         },
         nullptr},
        {"spin button", {18, 30}, [] { return std::make_unique<SpinButton>(); }, nullptr},
        {"progress bar at a quarter", {202, 20},
         [] {
             auto bar = std::make_unique<ProgressBar>();
             bar->Max(66);
             bar->Value(16.5);
             return bar;
         },
         [](QWidget&, const QImage& image) {
             EXPECT_EQ(image.pixelColor(40, 10), ProgressBar::kFillColour);
             EXPECT_NE(image.pixelColor(60, 10), ProgressBar::kFillColour);
         }},
        {"lamp on", {16, 16},
         [] {
             auto lamp = std::make_unique<Lamp>();
             lamp->Value(true);
             return lamp;
         },
         [](QWidget&, const QImage& image) { EXPECT_EQ(image.pixelColor(8, 8), Lamp::kOnColour); }},
        {"lamp off", {16, 16}, [] { return std::make_unique<Lamp>(); },
         [](QWidget&, const QImage& image) { EXPECT_EQ(image.pixelColor(8, 8), Lamp::kOffColour); }},
        {"slider", {48, 160},
         [] {
             auto slider = std::make_unique<Slider>();
             slider->Caption("Fan1");
             slider->Value(102);
             return slider;
         },
         nullptr},
        {"gauge", {120, 260},
         [] {
             auto gauge = std::make_unique<Gauge>();
             gauge->Min(0);
             gauge->Max(8);
             gauge->Value(5.021);
             gauge->Caption("5.021 V");
             gauge->Element(Gauge::kHighPointer);
             gauge->PointerValue(6);
             return gauge;
         },
         [](QWidget& widget, const QImage& image) {
             auto& gauge = static_cast<Gauge&>(widget);
             const int barRows = gauge.positionOf(0) - gauge.positionOf(5.021);
             const int barPixels = pixelsOf(image, Gauge::kBarColour);
             EXPECT_GT(barPixels, barRows * 5);
             EXPECT_GT(pixelsOf(image, Gauge::kHighPointerColour), 0);
         }},
        {"strip chart", {400, 200},
         [] {
             auto chart = std::make_unique<StripChart>();
             chart->AddTrace(0, QColor(255, 0, 255));
             chart->AddLabel("Temperature", 0, 50);
             for (int i = 0; i < 300; ++i) chart->AddPoint(0, 50 + (i % 20));
             return chart;
         },
         [](QWidget&, const QImage& image) { EXPECT_GT(pixelsOf(image, QColor(255, 0, 255)), 100); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto widget = c.make();
        widget->resize(c.size);
        if (auto* chart = qobject_cast<StripChart*>(widget.get())) {
            chart->show();
            chart->replot();
        }
        const QImage image = render(*widget);
        EXPECT_EQ(image.size(), c.size * widget->devicePixelRatioF());
        if (c.check) c.check(*widget, image);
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
    EXPECT_LE(pixelsOf(render(gauge), Gauge::kBarColour), 120);
}

}  // namespace
}  // namespace qx::controls
