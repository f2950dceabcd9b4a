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

TEST(LinkCalls, TheStepsOfADragWaitOnceAndTheProgramEndDropsWhatWaits)
{
    LinkCalls calls;
    int drags = 0;
    int clicks = 0;
    const int dragKey = 0;
    {
        Handler tick(calls);
        calls.callBegins();
        for (int i = 0; i < 3; ++i) calls.defer([&] { ++drags; }, &dragKey);
        calls.defer([&] { ++clicks; });
        calls.defer([&] { ++drags; }, &dragKey);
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

// An operation that holds the link between calls of its own (a detection driving a fan): user
// actions wait until the hold has ended and the handler that took it has returned, ticks are not
// held up, a cancel reaches the holder, and a hold outside every handler posts what waited.
TEST(LinkCalls, AHoldKeepsActionsWaitingUntilItAndItsHandlerAreOver)
{
    LinkCalls calls;
    int posts = 0;
    calls.setPoster([&] { ++posts; });
    std::vector<std::string> log;
    bool cancelled = false;
    {
        Handler autoDetect(calls);
        {
            LinkHold hold([&] { cancelled = true; }, calls);
            EXPECT_TRUE(calls.mustWait());
            EXPECT_FALSE(calls.busy());  // a tick runs between the holder's own calls
            calls.defer([&] { log.push_back("slider"); });
            {
                Handler tick(calls);
                calls.callBegins();
                calls.callEnds();
            }
            EXPECT_TRUE(log.empty());
            calls.cancelHolds();
            EXPECT_TRUE(cancelled);
        }
        EXPECT_FALSE(calls.mustWait());
        {
            Handler nested(calls);  // the hold is over, the handler that took it is not
        }
        EXPECT_TRUE(log.empty());
        log.push_back("detection ends");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"detection ends", "slider"}));
    EXPECT_EQ(posts, 0);

    {
        LinkHold hold(nullptr, calls);
        calls.defer([&] { log.push_back("click"); });
        calls.callBegins();
        calls.callEnds();
        EXPECT_EQ(posts, 0);  // still held
    }
    EXPECT_EQ(posts, 1);
    calls.runWaiting();
    EXPECT_EQ(log.back(), "click");
}

// A link call that fails leaves the link free; the busy mark of an outer call is kept.
// A handler that waits on the user between rows (the monitoring log) runs there the actions that
// waited for its own link calls, and those queued behind them, in order; not while a call is in
// progress.
TEST(LinkCalls, AnIdlePointOfAHandlerRunsWhatWaitedForItsOwnCalls)
{
    LinkCalls calls;
    std::vector<std::string> log;
    Handler logLoop(calls);
    calls.callBegins();
    calls.defer([&] { log.push_back("untick"); });
    calls.callEnds();
    {
        Handler tick(calls);
        calls.callBegins();
        calls.defer([&] { log.push_back("drag"); });
        calls.runWaitingAtIdle();
        EXPECT_TRUE(log.empty());
        calls.callEnds();
    }
    EXPECT_TRUE(log.empty());  // the tick's end does not run what waits for the log's handler
    calls.runWaitingAtIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"untick", "drag"}));
}

TEST(LinkCalls, AFailedLinkCallLeavesTheLinkFree)
{
    bool busy = false;
    LinkCalls& calls = LinkCalls::instance();
    try {
        LinkBusyScope outer(busy);
        try {
            LinkBusyScope inner(busy);
            throw std::runtime_error("transfer");
        } catch (const std::runtime_error&) {
        }
        EXPECT_TRUE(busy);
        EXPECT_TRUE(calls.busy());
        throw std::runtime_error("transfer");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(busy);
    EXPECT_FALSE(calls.busy());
}

}  // namespace
}  // namespace qx::app
