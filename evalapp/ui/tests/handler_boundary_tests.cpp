// The handler boundary and the form timer.
#include <gtest/gtest.h>

#include <stdexcept>

#include <QPushButton>

#include "common/errors.h"
#include "evalapp/link/link_calls.h"
#include "evalapp/ui/form_timer.h"
#include "evalapp/ui/handler_boundary.h"
#include "platform/host/host.h"
#include "tests/support/fake_host.h"

namespace qx::app {
namespace {

TEST(HandlerBoundary, AnErrorInAHandlerIsShownOnceAndTheProgramGoesOn)
{
    host::ScopedHostServices host;
    QPushButton button;
    int runs = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, handler([&] {
        ++runs;
        throw AutomationError(ErrorCode::SubscriptOutOfRange);
    }));
    button.click();
    button.click();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(host.boxes.shown,
              (std::vector<host::RecordedBox>{{"Error: 9, Subscript out of range", "QX3350 Evaluation Software"},
                                              {"Error: 9, Subscript out of range", "QX3350 Evaluation Software"}}));

    // A fault of the program itself is shown the same way instead of ending the program.
    EXPECT_FALSE(runHandler([] { throw std::out_of_range("vector"); }));
    EXPECT_EQ(host.boxes.shown.back().text, "Error: 51, vector");
    EXPECT_TRUE(runHandler([] {}));
}

TEST(HandlerBoundary, AFailingTickStopsItsTimer)
{
    host::ScopedHostServices host;
    FormTimer timer;
    timer.Interval(10);
    timer.Enabled(true);
    ASSERT_TRUE(timer.running());
    runTick(timer, [] { throw AutomationError(ErrorCode::Overflow); });
    EXPECT_FALSE(timer.Enabled());
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(host.boxes.shown, (std::vector<host::RecordedBox>{{"Error: 6, Overflow", "QX3350 Evaluation Software"}}));

    // A tick that goes well leaves the timer as it was.
    timer.Enabled(true);
    runTick(timer, [] {});
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(host.boxes.shown.size(), 1u);
}

TEST(HandlerBoundary, ALinkTickWaitsWhileTheLinkIsBusy)
{
    host::ScopedHostServices host;
    FormTimer timer;
    timer.Interval(10);
    timer.Enabled(true);
    int ticks = 0;
    LinkCalls::instance().callBegins();
    runLinkTick(timer, [&] { ++ticks; });
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(timer.Enabled());
    LinkCalls::instance().callEnds();
    runLinkTick(timer, [&] { ++ticks; });
    EXPECT_EQ(ticks, 1);
    runLinkTick(timer, [] { throw AutomationError(ErrorCode::Overflow); });
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(host.boxes.shown.size(), 1u);
}

// A form timer ticks only while it is enabled with an interval above 0; its enabled flag is its
// state either way.
TEST(FormTimer, TicksOnlyWhenEnabledWithAnInterval)
{
    struct Case {
        bool enabled;
        int interval;
        bool running;
    } cases[] = {{true, 50, true}, {true, 0, false}, {false, 50, false}, {false, 0, false}, {true, -5, false}};
    for (const Case& c : cases) {
        FormTimer timer;
        timer.Enabled(c.enabled);
        timer.Interval(c.interval);
        EXPECT_EQ(timer.running(), c.running) << c.enabled << " " << c.interval;
        EXPECT_EQ(timer.Enabled(), c.enabled);
        EXPECT_EQ(timer.Interval(), c.interval < 0 ? 0 : c.interval);  // a negative interval reads as 0
    }
}

}  // namespace
}  // namespace qx::app
