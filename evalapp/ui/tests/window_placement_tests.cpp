// Where a window opens: over the main window, wholly inside the screen's free area, frame included.
#include <gtest/gtest.h>

#include <string>

#include <QPoint>
#include <QRect>
#include <QSize>

#include "evalapp/ui/window_placement.h"

namespace qx::app {
namespace {

std::string text(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

TEST(OpeningPosition, OverTheMainWindowAndWhollyInsideItsScreensFreeArea)
{
    // A 1600 x 1000 screen whose bottom 40 pixels hold a panel, and a second screen to its right.
    const QRect screen(0, 0, 1600, 960);
    const QRect second(1600, 0, 1280, 1024);
    const struct {
        const char* what;
        QSize frame;
        QRect over;
        QRect area;
        QPoint at;
    } cases[] = {
        // clang-format off
        {"in the middle of the main window",      {400, 300},  {200, 100, 1000, 700}, screen, {499, 299}},
        {"main window low right: edges stop it",  {764, 590},  {900, 500, 690, 450},  screen, {836, 370}},
        {"main window high left: edges stop it",  {764, 590},  {-20, -10, 600, 400},  screen, {0, 0}},
        {"main window past the right edge",       {764, 590},  {1300, 100, 600, 500}, screen, {836, 54}},
        {"as tall as the free area",              {500, 960},  {0, 0, 900, 600},      screen, {199, 0}},
        {"taller than the free area: its top",    {500, 1100}, {0, 500, 900, 400},    screen, {199, 0}},
        {"wider than the free area: its left",    {1700, 500}, {800, 200, 700, 500},  screen, {0, 199}},
        {"on the second screen, with the main",   {764, 590},  {2500, 600, 400, 400}, second, {2116, 434}},
        {"no main window: the screen's middle",   {604, 384},  screen,                screen, {497, 287}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = openingPosition(c.frame, c.over, c.area);
        EXPECT_EQ(text(at), text(c.at));
        EXPECT_TRUE(c.area.contains(QRect(at, c.frame)) || c.frame.width() > c.area.width() ||
                    c.frame.height() > c.area.height());
    }
}

}  // namespace
}  // namespace qx::app
