// The handler boundary and the form timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <QPushButton>

#include "common/errors.h"
#include "evalapp/link/link_calls.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/form_timer.h"
#include "evalapp/ui/handler_boundary.h"
#include "platform/host/host.h"
#include "tests/support/fake_host.h"

namespace qx::app {
namespace {

TEST(HandlerBoundary, AnErrorInAHandlerIsShownOnceAndTheProgramGoesOn)
{
    host::ScopedHostServices host;
    LinkCalls calls;
    const Handlers handlers{calls};
    QPushButton button;
    int runs = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, handlers.handler([&] {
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
    EXPECT_FALSE(runHandler(calls, [] { throw std::out_of_range("vector"); }));
    EXPECT_EQ(host.boxes.shown.back().text, "Error: 51, vector");
    EXPECT_TRUE(runHandler(calls, [] {}));
}

TEST(HandlerBoundary, AFailingTickStopsItsTimer)
{
    host::ScopedHostServices host;
    FormTimer timer;
    timer.Interval(10);
    timer.Enabled(true);
    ASSERT_TRUE(timer.running());
    LinkCalls calls;
    runTick(calls, timer, [] { throw AutomationError(ErrorCode::Overflow); });
    EXPECT_FALSE(timer.Enabled());
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(host.boxes.shown, (std::vector<host::RecordedBox>{{"Error: 6, Overflow", "QX3350 Evaluation Software"}}));

    // A tick that goes well leaves the timer as it was.
    timer.Enabled(true);
    runTick(calls, timer, [] {});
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
    LinkCalls calls;
    calls.callBegins();
    runLinkTick(calls, timer, [&] { ++ticks; });
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(timer.Enabled());
    calls.callEnds();
    runLinkTick(calls, timer, [&] { ++ticks; });
    EXPECT_EQ(ticks, 1);
    runLinkTick(calls, timer, [] { throw AutomationError(ErrorCode::Overflow); });
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(host.boxes.shown.size(), 1u);
}

// Each program's link calls are its own: a call in progress on one program's link holds that
// program's handlers (and the check boxes of its windows), never another's.
TEST(HandlerBoundary, OnlyTheProgramWhoseLinkIsBusyWaits)
{
    host::ScopedHostServices host;
    LinkCalls busyCalls;
    LinkCalls freeCalls;
    struct Window : QWidget, Handlers {
        using Handlers::Handlers;
    };
    Window busyWindow{busyCalls};
    Window freeWindow{freeCalls};
    auto* busyBox = new CheckBox("busy", &busyWindow);
    auto* freeBox = new CheckBox("free", &freeWindow);
    std::vector<std::string> ran;
    QObject::connect(busyBox, &CheckBox::Click, busyBox, busyWindow.handler([&] { ran.push_back("busy box"); }));
    QObject::connect(freeBox, &CheckBox::Click, freeBox, freeWindow.handler([&] { ran.push_back("free box"); }));
    EXPECT_EQ(handlersOf(busyBox), &busyWindow);
    EXPECT_EQ(handlersOf(&freeWindow), &freeWindow);

    busyCalls.handlerBegins();
    busyCalls.callBegins();
    busyBox->Value(1);
    freeBox->Value(1);
    runHandler(busyCalls, [&] { ran.push_back("busy handler"); });
    runHandler(freeCalls, [&] { ran.push_back("free handler"); });
    EXPECT_EQ(ran, (std::vector<std::string>{"free box", "free handler"}));
    busyCalls.callEnds();
    busyCalls.handlerEnds();
    ASSERT_EQ(ran.size(), 4u);
    const std::vector<std::string> afterTheCall(ran.begin() + 2, ran.end());
    EXPECT_TRUE(std::is_permutation(afterTheCall.begin(), afterTheCall.end(),
                                    std::vector<std::string>{"busy box", "busy handler"}.begin()));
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
