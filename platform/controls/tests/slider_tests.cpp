#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/controls/slider.h"
#include "platform/controls/tests/mouse.h"

namespace qx::controls {
namespace {

using testing::moveTo;
using testing::press;
using testing::release;

class SliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        slider.resize(48, 220);
        slider.show();
        QObject::connect(&slider, &Slider::MouseDown, [this] { events.push_back("down"); });
        QObject::connect(&slider, &Slider::Scroll, [this] { events.push_back("scroll"); });
        QObject::connect(&slider, &Slider::Change, [this] { events.push_back("change"); });
        QObject::connect(&slider, &Slider::MouseUp, [this] { events.push_back("up"); });
    }

    QPoint at(double value) const { return {slider.width() / 2, slider.positionOf(value)}; }
    // One row of the track in value units.
    double pixel() const
    {
        const int row = slider.positionOf(100);
        return slider.valueAt(row) - slider.valueAt(row + 1) + 1e-9;
    }

    Slider slider;
    std::vector<std::string> events;
};

TEST_F(SliderTest, DraggingTheThumbScrollsThenChangesOnceBeforeMouseUp)
{
    slider.Value(0);
    press(&slider, at(0));
    moveTo(&slider, at(100));
    moveTo(&slider, at(200));
    release(&slider, at(200));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "scroll", "scroll", "change", "up"}));
    EXPECT_NEAR(slider.Value(), 200, pixel());
}

TEST_F(SliderTest, PressOnTheTrackMovesTheThumbThere)
{
    slider.Value(0);
    press(&slider, at(128));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "scroll"}));
    EXPECT_NEAR(slider.Value(), 128, pixel());
    release(&slider, at(128));
    EXPECT_EQ(events.back(), "up");
    EXPECT_EQ(events.at(2), "change");
}

TEST_F(SliderTest, ValueFollowsThePointerRowWithFractionsAndStopsAtTheEnds)
{
    press(&slider, at(0));
    const int rows[] = {slider.positionOf(255) - 30, slider.positionOf(60) + 1, slider.positionOf(0) + 30};
    const double expected[] = {255, slider.valueAt(rows[1]), 0};
    for (int i = 0; i < 3; ++i) {
        moveTo(&slider, {24, rows[i]});
        EXPECT_DOUBLE_EQ(slider.Value(), expected[i]) << "row " << rows[i];
    }
    release(&slider, at(0));
    EXPECT_NE(expected[1], static_cast<int>(expected[1]));  // a value between whole numbers
}

TEST_F(SliderTest, PressAndReleaseOnTheThumbWithoutMovingRaisesNoChange)
{
    slider.Value(102);
    press(&slider, at(102));
    release(&slider, at(102));
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(slider.Value(), 102.0);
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
