/*
 * Tests the TabControl through its tab strip with the test mouse helpers. Each test starts from
 * four captioned tabs shown at 500 by 300 with tab 0 in front, and records every Click argument in
 * order. The tests cover user choices, tabs set from code, disabled tabs, exact captions,
 * out-of-range tab numbers and pointer movement.
 */
#include <vector>

#include <QLabel>
#include <QTabBar>
#include <gtest/gtest.h>

#include "common/errors.h"
#include "platform/controls/tab_control.h"
#include "platform/controls/tests/mouse.h"
#include "tests/support/error_of.h"

namespace qx::controls {
namespace {

using testing::click;
using testing::moveTo;
using qx::testing::errorOf;

class TabControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* caption : {"Main", "Read/Write", "Visual Display", "Control "})
            tabs.addTab(new QLabel(caption), caption);
        tabs.resize(500, 300);
        tabs.show();
        // Click carries the tab that was in front before the user's choice, so the recorded
        // sequence shows where each click came from.
        QObject::connect(&tabs, &TabControl::Click, [this](int previous) { clicks.push_back(previous); });
    }

    // Clicks the centre of the tab's rectangle on the tab bar, going through the mouse path rather
    // than setting the tab from code.
    void clickTab(int index) { click(tabs.tabBar(), tabs.tabBar()->tabRect(index).center()); }

    TabControl tabs;
    std::vector<int> clicks;
};

TEST_F(TabControlTest, ChoosingAnotherTabRaisesClickWithTheTabShownBefore)
{
    clickTab(2);
    clickTab(3);
    EXPECT_EQ(tabs.Tab(), 3);
    // The first click leaves tab 0 and the second leaves tab 2, giving {0, 2}.
    EXPECT_EQ(clicks, (std::vector<int>{0, 2}));

    clickTab(3);  // the tab already in front
    EXPECT_EQ(clicks, (std::vector<int>{0, 2}));
}

TEST_F(TabControlTest, TabSetFromCodeRaisesNoClick)
{
    tabs.Tab(2);
    EXPECT_EQ(tabs.Tab(), 2);
    EXPECT_EQ(tabs.currentWidget(), tabs.widget(2));
    clickTab(0);
    // Setting tab 2 raised nothing, but it still counts as the tab shown before the later user
    // click.
    EXPECT_EQ(clicks, (std::vector<int>{2}));
}

TEST_F(TabControlTest, DisabledTabCannotBeChosenButStaysInFrontWhenDisabledThere)
{
    tabs.TabEnabled(1, false);
    clickTab(1);
    EXPECT_EQ(tabs.Tab(), 0);
    EXPECT_FALSE(tabs.TabEnabled(1));

    tabs.Tab(2);
    tabs.TabEnabled(2, false);
    // Disabling the tab in front does not move the front away from it.
    EXPECT_EQ(tabs.Tab(), 2);
    tabs.Tab(1);  // code may bring a disabled tab to the front
    EXPECT_EQ(tabs.Tab(), 1);
    EXPECT_TRUE(clicks.empty());

    tabs.TabEnabled(1, true);
    clickTab(3);
    // Once tab 1 is enabled again, the click from it to tab 3 reports 1.
    EXPECT_EQ(clicks, (std::vector<int>{1}));
}

TEST_F(TabControlTest, CaptionsAreKeptExactly)
{
    tabs.TabCaption(0, "  CPU ");
    EXPECT_EQ(tabs.TabCaption(0), "  CPU ");
    EXPECT_EQ(tabs.TabCaption(3), "Control ");
}

TEST_F(TabControlTest, TabNumbersOutsideTheTabsFail)
{
    for (int bad : {-1, 4}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(errorOf([&] { tabs.Tab(bad); }).is(ErrorCode::SubscriptOutOfRange));
        EXPECT_THROW(tabs.TabCaption(bad), AutomationError);
        EXPECT_THROW(tabs.TabEnabled(bad, true), AutomationError);
    }
    // None of the failing calls moved the front tab away from 0.
    EXPECT_EQ(tabs.Tab(), 0);
}

TEST_F(TabControlTest, PointerOverTheTabStripRaisesMouseMove)
{
    int moves = 0;
    QObject::connect(&tabs, &TabControl::MouseMove, [&] { ++moves; });
    moveTo(tabs.tabBar(), tabs.tabBar()->tabRect(1).center(), Qt::NoButton);
    EXPECT_EQ(moves, 1);
}

}  // namespace
}  // namespace qx::controls
