// The link calls in progress and the user actions that wait for them, without windows: a handler
// that comes during a link call runs once, in order, after the handler that made the call.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "evalapp/link/link_calls.h"
#include "evalapp/link/register_link.h"

namespace qx::app {
namespace {

// A handler or tick of the program, as the handler boundary counts it.
struct Handler {
    explicit Handler(LinkCalls& c) : calls(c) { calls.handlerBegins(); }
    ~Handler() { calls.handlerEnds(); }
    LinkCalls& calls;
};

TEST(LinkCalls, AnActionDuringALinkCallRunsAfterTheHandlerThatMadeTheCall)
{
    LinkCalls calls;
    std::vector<std::string> log;
    {
        Handler tick(calls);
        calls.callBegins();
        EXPECT_TRUE(calls.mustWait());
        calls.defer([&] { log.push_back("click 1"); });
        calls.defer([&] { log.push_back("click 2"); });
        calls.callEnds();
        EXPECT_TRUE(log.empty());  // the tick goes on with its next call first
        {
            Handler nested(calls);  // a handler the tick runs itself
        }
        EXPECT_TRUE(log.empty());
        log.push_back("tick ends");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"tick ends", "click 1", "click 2"}));
    EXPECT_EQ(calls.waiting(), 0u);
}

// Actions that come during a waiting action's own link call run after it, still in order.
TEST(LinkCalls, ActionsThatComeWhileOthersRunKeepTheirOrder)
{
    LinkCalls calls;
    std::vector<std::string> log;
    auto asHandler = [&](std::string name, bool callsLink) {
        return [&, name, callsLink] {
            Handler h(calls);
            if (callsLink) {
                calls.callBegins();
                calls.defer([&] { log.push_back("late"); });
                calls.callEnds();
            }
            log.push_back(name);
        };
    };
    {
        Handler tick(calls);
        calls.callBegins();
        calls.defer(asHandler("first", true));
        calls.defer(asHandler("second", false));
        calls.callEnds();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "late"}));
}

// Tab changes (or selection changes of one control) that wait: only the last runs, in its own
// place; other actions each run once, in order.
TEST(LinkCalls, WaitingTabChangesCoalesceToTheLast)
{
    LinkCalls calls;
    std::vector<std::string> log;
    const int tabs = 0;
    {
        Handler tick(calls);
        calls.callBegins();
        for (const char* tab : {"Control", "Main", "Read/Write"})
            calls.defer([&log, tab] { log.push_back(tab); }, &tabs, LinkCalls::Coalesce::Latest);
        calls.defer([&] { log.push_back("heater"); });
        calls.defer([&] { log.push_back("Control"); }, &tabs, LinkCalls::Coalesce::Latest);
        EXPECT_EQ(calls.waiting(), 2u);
        calls.callEnds();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"heater", "Control"}));
}

TEST(LinkCalls, TheStepsOfADragWaitOnceAndTheProgramEndDropsWhatWaits)
{
    LinkCalls calls;
    int drags = 0;
    int clicks = 0;
    const int dragKey = 0;
    {
        Handler tick(calls);
        calls.callBegins();
        for (int i = 0; i < 3; ++i) calls.defer([&] { ++drags; }, &dragKey, LinkCalls::Coalesce::Earliest);
        calls.defer([&] { ++clicks; });
        calls.defer([&] { ++drags; }, &dragKey, LinkCalls::Coalesce::Earliest);
        EXPECT_EQ(calls.waiting(), 2u);
        calls.callEnds();
    }
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(clicks, 1);

    {
        Handler tick(calls);
        calls.callBegins();
        calls.defer([&] { ++clicks; });
        calls.callEnds();
        calls.dropWaiting();
    }
    EXPECT_EQ(clicks, 1);
}

// A link call made outside every handler has the event loop run the waiting actions.
TEST(LinkCalls, ACallOutsideEveryHandlerPostsItsWaitingActions)
{
    LinkCalls calls;
    int posts = 0;
    int runs = 0;
    calls.setPoster([&] { ++posts; });
    calls.callBegins();
    calls.defer([&] { ++runs; });
    calls.callEnds();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(runs, 0);
    calls.runWaiting();
    EXPECT_EQ(runs, 1);
}

// The order of the actions holds whatever they do: one made inside a waiting action's message box
// (an idle point) runs after those queued before it; what ends the program goes first; a window's
// unload waits for the handler in progress to return, not for its box.
TEST(LinkCalls, NoActionRunsAheadOfOneQueuedBeforeIt)
{
    LinkCalls calls;
    std::vector<std::string> log;
    auto box = [&](const std::string& name) {
        return [&, name] {
            Handler h(calls);
            log.push_back(name);
            calls.boxOpens();  // the box shows: what waits runs first
            EXPECT_FALSE(calls.mustWait());
            log.push_back("made in the box");  // runs at once: nothing waits any more
            calls.boxCloses();
        };
    };
    {
        Handler tick(calls);
        calls.callBegins();
        calls.defer(box("first shows a box"));
        calls.defer([&] { log.push_back("second"); });
        calls.callEnds();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"first shows a box", "second", "made in the box"}));

    log.clear();
    {
        Handler apply(calls);
        calls.callBegins();
        calls.defer([&] { log.push_back("click"); });
        calls.deferFirst([&] { log.push_back("close"); });
        calls.callEnds();
        calls.deferToHandlerEnd([&] { log.push_back("unload"); });
        calls.defer([&] { log.push_back("after the unload"); });
        calls.boxOpens();  // a box of the handler
        EXPECT_EQ(log, (std::vector<std::string>{"close", "click"}));
        EXPECT_TRUE(calls.mustWait());  // behind the unload
        calls.boxCloses();
        log.push_back("apply ends");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"close", "click", "apply ends", "unload", "after the unload"}));
}

// A handler that waits on the user (a message box) runs there the actions that waited for its own
// link calls, and those queued behind them, in order; not while a call is in progress.
TEST(LinkCalls, AnIdlePointOfAHandlerRunsWhatWaitedForItsOwnCalls)
{
    LinkCalls calls;
    std::vector<std::string> log;
    Handler apply(calls);
    calls.callBegins();
    calls.defer([&] { log.push_back("untick"); });
    calls.callEnds();
    {
        Handler tick(calls);
        calls.callBegins();
        calls.defer([&] { log.push_back("drag"); });
        calls.boxOpens();
        EXPECT_TRUE(log.empty());
        calls.boxCloses();
        calls.callEnds();
    }
    EXPECT_TRUE(log.empty());  // the tick's end does not run what waits for Apply
    calls.boxOpens();
    EXPECT_EQ(log, (std::vector<std::string>{"untick", "drag"}));
    calls.boxCloses();
}

// An action of a control runs only if the control still takes input when its turn comes; an open
// box or file dialog of the program blocks every control. Actions without a control run as before.
TEST(LinkCalls, AWaitingActionOfAControlThatCanNoLongerTakeItIsDropped)
{
    LinkCalls calls;
    std::vector<std::string> log;
    bool enabled = true;
    int dropped = 0;
    const LinkCalls::Control apply{[&] { return enabled; }, [&] { ++dropped; }};
    const auto click = [&](std::string name) {
        calls.defer([&log, name] { log.push_back(name); }, nullptr, LinkCalls::Coalesce::None, apply);
    };
    {
        Handler tick(calls);
        calls.callBegins();
        calls.defer([&] { log.push_back("apply 1"); enabled = false; }, nullptr, LinkCalls::Coalesce::None, apply);
        click("apply 2");
        calls.defer([&] { log.push_back("no control"); });
        click("apply 3");
        calls.callEnds();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"apply 1", "no control"}));
    EXPECT_EQ(dropped, 2);
    EXPECT_EQ(calls.waiting(), 0u);

    // At the idle point of a handler's box the controls' actions that waited for it are dropped.
    enabled = true;
    log.clear();
    dropped = 0;
    {
        Handler handler(calls);
        calls.callBegins();
        click("click");
        calls.defer([&] { log.push_back("step"); });
        calls.callEnds();
        calls.boxOpens();
        EXPECT_EQ(log, (std::vector<std::string>{"step"}));
        EXPECT_EQ(dropped, 1);
        calls.boxCloses();
    }
    // Once the box has closed, a control's action runs again.
    {
        Handler tick(calls);
        calls.callBegins();
        click("after the box");
        calls.callEnds();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"step", "after the box"}));
}

// A link call that fails leaves the link free; the busy mark of an outer call is kept.
TEST(LinkCalls, AFailedLinkCallLeavesTheLinkFree)
{
    LinkCalls calls;
    try {
        LinkBusyScope outer{calls};
        try {
            LinkBusyScope inner{calls};
            throw std::runtime_error("transfer");
        } catch (const std::runtime_error&) {
        }
        EXPECT_TRUE(calls.busy());
        throw std::runtime_error("transfer");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(calls.busy());
}

}  // namespace
}  // namespace qx::app
