#include <cmath>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "platform/controls/slider.h"
#include "platform/controls/tests/mouse.h"

namespace qx::controls {
namespace {

using testing::moveTo;
using testing::press;
using testing::release;

// The tests read the track's geometry from the painted slider, not from its own arithmetic: the
// rows where the thumb is drawn at 255 and at 0 are the ends of the track, and a value lies on
// the straight line between them (0 at the bottom, 255 at the top).
class SliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        slider.resize(48, 220);
        slider.show();
        top = paintedThumbRow(255);
        bottom = paintedThumbRow(0);
        ASSERT_GT(bottom - top, 100);
        slider.Value(0);
        QObject::connect(&slider, &Slider::MouseDown, [this] { events.push_back("down"); });
        QObject::connect(&slider, &Slider::Scroll, [this] { events.push_back("scroll"); });
        QObject::connect(&slider, &Slider::Change, [this] { events.push_back("change"); });
        QObject::connect(&slider, &Slider::MouseUp, [this] { events.push_back("up"); });
    }

    // The thumb is the one thing drawn in a column beside the track (the track is a few pixels
    // wide down the middle, the thumb much wider). It is an even number of rows high; the row it
    // stands on is the first of its lower half.
    int paintedThumbRow(double value)
    {
        slider.Value(value);
        const QImage image = slider.grab().toImage();
        const int x = slider.width() / 2 - 10;
        const QColor background = image.pixelColor(x, image.height() - 1);
        int first = -1, last = -1;
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) == background) continue;
            if (first < 0) first = y;
            last = y;
        }
        EXPECT_GE(first, 0) << "no thumb at " << value;
        EXPECT_EQ((last - first + 1) % 2, 0) << "thumb rows " << first << ".." << last;
        return (first + last + 1) / 2;
    }

    // Where a value lies on the track, and the value at a row (held within 0..255).
    double rowOf(double value) const { return bottom - value / 255 * (bottom - top); }
    double valueAtRow(double row) const { return std::clamp(255 * (bottom - row) / (bottom - top), 0.0, 255.0); }
    QPoint at(double value) const { return {slider.width() / 2, static_cast<int>(std::lround(rowOf(value)))}; }
    // One row of the track in value units.
    double pixel() const { return 255.0 / (bottom - top) + 1e-9; }

    Slider slider;
    int top = 0;
    int bottom = 0;
    std::vector<std::string> events;
};

TEST_F(SliderTest, TheControlPlacesValuesWhereItPaintsThem)
{
    for (double value : {0.0, 51.0, 102.0, 127.5, 204.0, 255.0}) {
        EXPECT_NEAR(slider.positionOf(value), rowOf(value), 0.5) << value;
        EXPECT_EQ(paintedThumbRow(value), slider.positionOf(value)) << value;
    }
}

TEST_F(SliderTest, DraggingTheThumbScrollsThenChangesOnceBeforeMouseUp)
{
    press(&slider, at(0));
    moveTo(&slider, at(100));
    moveTo(&slider, at(200));
    release(&slider, at(200));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "scroll", "scroll", "change", "up"}));
    EXPECT_NEAR(slider.Value(), 200, pixel());
}

TEST_F(SliderTest, PressOnTheTrackMovesTheThumbThere)
{
    press(&slider, at(128));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "scroll"}));
    EXPECT_NEAR(slider.Value(), 128, pixel());
    release(&slider, at(128));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "scroll", "change", "up"}));
}

TEST_F(SliderTest, ValueFollowsThePointerRowWithFractionsAndStopsAtTheEnds)
{
    press(&slider, at(0));
    const int between = at(60).y() + 1;
    const struct {
        int row;
        double value;
    } cases[] = {
        {top - 30, 255},                                  // above the track
        {top, 255},      {between, valueAtRow(between)},  // a row's value, with its fraction
        {bottom, 0},     {bottom + 30, 0},                // below the track
    };
    for (const auto& c : cases) {
        moveTo(&slider, {slider.width() / 2, c.row});
        EXPECT_NEAR(slider.Value(), c.value, 1e-9) << "row " << c.row;
    }
    release(&slider, at(0));
    const double fraction = valueAtRow(between) - std::floor(valueAtRow(between));
    EXPECT_GT(fraction, 0.001);  // the row's value is not a whole number, and none was made of it
    EXPECT_LT(fraction, 0.999);
}

TEST_F(SliderTest, PressAndReleaseOnTheThumbWithoutMovingRaisesNoChange)
{
    slider.Value(102);
    for (int offset : {-4, 0, 4}) {
        events.clear();
        const QPoint onThumb = at(102) + QPoint(0, offset);
        press(&slider, onThumb);
        release(&slider, onThumb);
        EXPECT_EQ(events, (std::vector<std::string>{"down", "up"})) << offset;
        EXPECT_EQ(slider.Value(), 102.0) << offset;
    }
}

TEST_F(SliderTest, OtherButtonsOnlyPressAndRelease)
{
    slider.Value(50);
    press(&slider, at(200), Qt::RightButton);
    moveTo(&slider, at(220), Qt::RightButton);
    release(&slider, at(220), Qt::RightButton);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(slider.Value(), 50.0);
}

TEST_F(SliderTest, ValueFromCodeRaisesNothingAndIsHeldWithinTheRange)
{
    const std::pair<double, double> cases[] = {{127.5, 127.5}, {255, 255}, {300, 255}, {-4, 0}};
    for (const auto& [set, expected] : cases) {
        slider.Value(set);
        EXPECT_EQ(slider.Value(), expected) << set;
    }
    slider.Caption("Fan3");
    EXPECT_EQ(slider.Caption(), "Fan3");
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace qx::controls
