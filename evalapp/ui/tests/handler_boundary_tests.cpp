// The handler boundary and the form timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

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

// A handler of a window that waits for a link call does not run once the window has gone; the
// handlers of other windows still run, in every way a handler can wait.
TEST(HandlerBoundary, AWaitingHandlerOfAWindowThatHasGoneDoesNotRun)
{
    host::ScopedHostServices host;
    struct Window : QWidget, Handlers {
        using Handlers::Handlers;
    };
    using Run = void (*)(const Handlers&, const std::function<void()>&);
    const struct {
        const char* name;
        Run run;
    } ways[] = {
        {"a handler", [](const Handlers& h, const std::function<void()>& f) { h.runHandler(f); }},
        {"an urgent handler", [](const Handlers& h, const std::function<void()>& f) { h.runUrgently(f); }},
        {"a handler after the handler",
         [](const Handlers& h, const std::function<void()>& f) { h.runAfterHandler(f); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        LinkCalls calls;
        auto* gone = new Window{calls};
        Window kept{calls};
        std::vector<std::string> ran;
        calls.handlerBegins();
        calls.callBegins();
        way.run(*gone, [&] { ran.push_back("gone"); });
        way.run(kept, [&] { ran.push_back("kept"); });
        delete gone;
        calls.callEnds();
        calls.handlerEnds();
        EXPECT_EQ(ran, std::vector<std::string>{"kept"});
        EXPECT_EQ(calls.waiting(), 0u);
    }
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

// Whether a control whose click waited could still take it when its turn comes.
TEST(HandlerBoundary, AControlTakesAWaitingClickOnlyWhileItCouldTakeItNow)
{
    struct Case {
        const char* name;
        std::function<void(QWidget& window, QPushButton& button, QTabWidget& tabs)> change;
        bool takes;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](QWidget&, QPushButton&, QTabWidget&) {}, true},
        {"disabled", [](QWidget&, QPushButton& b, QTabWidget&) { b.setEnabled(false); }, false},
        {"its panel disabled", [](QWidget&, QPushButton& b, QTabWidget&) { b.parentWidget()->setEnabled(false); },
         false},
        {"hidden", [](QWidget&, QPushButton& b, QTabWidget&) { b.hide(); }, false},
        {"its page behind another", [](QWidget&, QPushButton&, QTabWidget& t) { t.setCurrentIndex(1); }, true},
        {"deleted", [](QWidget&, QPushButton& b, QTabWidget&) { delete &b; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* tabs = new QTabWidget(&window);
        auto* page = new QWidget;
        auto* button = new QPushButton("Apply", page);
        tabs->addTab(page, "one");
        tabs->addTab(new QWidget, "two");
        window.show();
        const LinkCalls::Control control = controlOf(button);
        c.change(window, *button, *tabs);
        EXPECT_EQ(control.takesInput(), c.takes);
    }
}

// A modal dialog blocks the controls of every other window, not its own.
TEST(HandlerBoundary, AModalDialogBlocksTheClicksThatWaitedElsewhere)
{
    QWidget window;
    auto* button = new QPushButton("Apply", &window);
    window.show();
    QDialog dialog;
    auto* ok = new QPushButton("OK", &dialog);
    const LinkCalls::Control outside = controlOf(button);
    const LinkCalls::Control inside = controlOf(ok);
    dialog.setModal(true);
    dialog.show();
    EXPECT_FALSE(outside.takesInput());
    EXPECT_TRUE(inside.takesInput());
    dialog.hide();
    EXPECT_TRUE(outside.takesInput());
}

// A check box clicked while a link call runs and disabled before its turn: the click is dropped and
// the box shows its value from before it again.
TEST(HandlerBoundary, ADroppedCheckBoxClickPutsTheBoxBack)
{
    host::ScopedHostServices host;
    LinkCalls calls;
    struct Window : QWidget, Handlers {
        using Handlers::Handlers;
    };
    Window window{calls};
    auto* box = new CheckBox("Heater", &window);
    window.show();
    int clicks = 0;
    QObject::connect(box, &CheckBox::Click, &window, window.handler([&] { ++clicks; }));
    calls.handlerBegins();
    calls.callBegins();
    box->click();
    EXPECT_EQ(box->Value(), 1);
    box->setEnabled(false);
    calls.callEnds();
    calls.handlerEnds();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(box->Value(), 0);
    EXPECT_EQ(calls.waiting(), 0u);
}

}  // namespace
}  // namespace qx::app
