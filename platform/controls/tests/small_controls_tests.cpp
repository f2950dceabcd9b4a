// Panel, ribbon toggle button, progress bar, spin button and lamp.
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/controls/lamp.h"
#include "platform/controls/panel.h"
#include "platform/controls/progress_bar.h"
#include "platform/controls/ribbon_button.h"
#include "platform/controls/spin_button.h"
#include "platform/controls/tests/mouse.h"

namespace qx::controls {
namespace {

using testing::moveTo;
using testing::press;
using testing::release;

// --- Panel -------------------------------------------------------------------------------------

struct PanelGesture {
    // Shown by SCOPED_TRACE, so a failing case names its gesture.
    const char* name;
    QPoint pressAt;
    // Where the button goes up; {300, 10} lies right of the 100-pixel-wide panel, so that case
    // releases off it.
    QPoint releaseAt;
    Qt::MouseButton button;
    // How many Click signals the press and release must raise, here 1 or 0.
    int clicks;
};

TEST(Panel, ClickNeedsTheLeftButtonPressedAndReleasedOnThePanel)
{
    const PanelGesture gestures[] = {
        {"left press and release inside", {10, 10}, {40, 30}, Qt::LeftButton, 1},
        {"released outside", {10, 10}, {300, 10}, Qt::LeftButton, 0},
        {"right button", {10, 10}, {10, 10}, Qt::RightButton, 0},
    };
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.name);
        // A new panel for each gesture, so nothing left by one press carries into the next case.
        Panel panel;
        panel.resize(100, 60);
        int clicks = 0;
        QObject::connect(&panel, &Panel::Click, [&] { ++clicks; });
        press(&panel, g.pressAt, g.button);
        release(&panel, g.releaseAt, g.button);
        EXPECT_EQ(clicks, g.clicks);
    }
}

// Gestures over a control the panel holds belong to that control, also when Qt hands them on
// to the panel.
TEST(Panel, PointerAndClicksOverThePanelItselfOnly)
{
    Panel panel;
    panel.resize(100, 60);
    auto* held = new QLabel("100%", &panel);
    // The label covers x 50 to 89 and y 20 to 49: (60, 30) lies over it, while (20, 20) and (30,
    // 20) lie on the bare panel.
    held->setGeometry(50, 20, 40, 30);
    int moves = 0;
    int clicks = 0;
    QObject::connect(&panel, &Panel::MouseMove, [&] { ++moves; });
    QObject::connect(&panel, &Panel::Click, [&] { ++clicks; });

    moveTo(&panel, {20, 20}, Qt::NoButton);
    moveTo(&panel, {30, 20}, Qt::NoButton);
    moveTo(&panel, {60, 30}, Qt::NoButton);
    testing::click(&panel, {60, 30});
    // Only the two moves over the bare panel count; the move and the click over the label raise
    // nothing on the panel.
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(clicks, 0);
}

TEST(Panel, ControlsItHoldsSitBelowTheCaption)
{
    Panel panel;
    panel.Caption(" Fan 1 PWM");
    auto* layout = new QVBoxLayout(&panel);
    auto* held = new QLabel("100%");
    layout->addWidget(held);
    panel.resize(120, 80);
    panel.show();
    // activate() places the label now rather than on a later event, so its geometry can be read at
    // once.
    layout->activate();
    EXPECT_EQ(panel.Caption(), " Fan 1 PWM");
    // The label's top must lie at least one line of the panel's font down, leaving that room for
    // the caption.
    EXPECT_GE(held->geometry().top(), panel.fontMetrics().height());
}

// --- Ribbon toggle button ----------------------------------------------------------------------

TEST(RibbonButton, UserClickTogglesTheValueAndRaisesClickWithTheNewValue)
{
    RibbonButton ribbon;
    ribbon.resize(60, 24);
    std::vector<bool> seen;
    // Value is read inside the handler, so each recorded value is the one the click has already
    // toggled to.
    QObject::connect(&ribbon, &RibbonButton::Click, [&] { seen.push_back(ribbon.Value()); });

    // Starting from false, two clicks at the button's middle must give true, then false.
    testing::click(&ribbon, {30, 12});
    testing::click(&ribbon, {30, 12});
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(RibbonButton, ValueSetFromCodeRaisesNoClick)
{
    RibbonButton ribbon;
    int clicks = 0;
    QObject::connect(&ribbon, &RibbonButton::Click, [&] { ++clicks; });
    ribbon.Value(true);
    EXPECT_TRUE(ribbon.Value());
    ribbon.Value(false);
    EXPECT_FALSE(ribbon.Value());
    EXPECT_EQ(clicks, 0);
}

// --- Progress bar ------------------------------------------------------------------------------

TEST(ProgressBar, EightStepsOfTwelveAndAHalfFillIt)
{
    ProgressBar bar;
    // Eight adds of 12.5 reach exactly 100, because 12.5 and each of its sums are exact in binary
    // floating point.
    for (int i = 0; i < 8; ++i) bar.Value(bar.Value() + 12.5);
    EXPECT_EQ(bar.Value(), 100.0);
}

TEST(ProgressBar, ValueStaysWithinZeroAndTheMaximum)
{
    ProgressBar bar;
    bar.Max(33);
    // 40 is above the maximum 33 and is held at 33; the -1 below is held at 0.
    bar.Value(40);
    EXPECT_EQ(bar.Value(), 33.0);
    bar.Value(-1);
    EXPECT_EQ(bar.Value(), 0.0);

    bar.Max(66);
    bar.Value(48);
    bar.Max(0);  // nothing to search: an empty bar
    EXPECT_EQ(bar.Max(), 0.0);
    // Lowering the maximum under the held 48 pulls the value down to the new maximum of 0.
    EXPECT_EQ(bar.Value(), 0.0);
}

// --- Spin button -------------------------------------------------------------------------------

struct SpinCase {
    const char* text;
    int min, max, direction;
    const char* expected;
};

TEST(SpinButton, ArrowStepsTheNumberOfTheBoxWithinTheRange)
{
    const SpinCase cases[] = {
        {"45", 0, 255, +1, "46"},   {"45", 0, 255, -1, "44"},
        {"45°C", 0, 255, +1, "46"},                              // the number the text starts with
        {"", 0, 100, +1, "1"},                                   // no number counts as 0
        {"abc", 0, 100, -1, "0"},   {"100", 0, 100, +1, "100"},  // held at the maximum
        {"300", 0, 255, +1, "255"},                              // typed beyond the range
        {"0", 0, 15, -1, "0"},                                   // held at the minimum
        {"-7", 0, 15, +1, "0"},     {"7.5", 0, 15, +1, "9"},     // whole positions: 7.5 is 8 (halves to even)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + std::string(c.direction > 0 ? " up" : " down"));
        // fromUtf8 keeps the degree sign of "45°C" intact in the box's text.
        QLineEdit box(QString::fromUtf8(c.text));
        SpinButton spin;
        // Buddy ties both arrows to this box; the Min and Max set next bound the stepped number.
        spin.Buddy(&box);
        spin.Min(c.min);
        spin.Max(c.max);
        (c.direction > 0 ? spin.upArrow() : spin.downArrow())->click();
        EXPECT_EQ(box.text().toStdString(), c.expected);
    }
}

TEST(SpinButton, BoxRaisesItsChangeOnlyWhenTheTextChanges)
{
    QLineEdit box("99");
    SpinButton spin;
    spin.Buddy(&box);
    spin.Max(100);
    int changes = 0;
    // textChanged is counted on the box itself, to show whether the second click rewrites the same
    // text.
    QObject::connect(&box, &QLineEdit::textChanged, [&] { ++changes; });
    spin.upArrow()->click();
    spin.upArrow()->click();  // already at 100
    EXPECT_EQ(box.text(), "100");
    // Only 99 to 100 changes the text; the click held at 100 leaves it as it is and raises no
    // signal.
    EXPECT_EQ(changes, 1);
}

TEST(SpinButton, ArrowsWithoutABoxOrAfterTheBoxIsGoneDoNothing)
{
    SpinButton spin;
    // With no box tied yet, the up arrow has nothing to step and must not fail.
    spin.upArrow()->click();
    {
        QLineEdit box("5");
        // The box is destroyed at the closing brace, after which the spin button must no longer
        // reach it.
        spin.Buddy(&box);
    }
    spin.downArrow()->click();
    // Buddy reads back null once its box is gone, and the down arrow before this did nothing.
    EXPECT_EQ(spin.Buddy(), nullptr);
}

// --- Lamp --------------------------------------------------------------------------------------

TEST(Lamp, KeepsItsStateAndReportsThePointer)
{
    Lamp lamp;
    lamp.resize(16, 16);
    int moves = 0;
    QObject::connect(&lamp, &Lamp::MouseMove, [&] { ++moves; });
    EXPECT_FALSE(lamp.Value());
    lamp.Value(true);
    EXPECT_TRUE(lamp.Value());
    // A move with no button held is enough to raise MouseMove once.
    moveTo(&lamp, {8, 8}, Qt::NoButton);
    EXPECT_EQ(moves, 1);
}

}  // namespace
}  // namespace qx::controls
