// The link calls in progress on the program's thread, and the user actions that wait for them.
//
// A motherboard transfer runs the message loop while it waits, so a click, a tab change or a
// drag can arrive in the middle of a link call. Such an action never starts a second transfer:
// the handler boundary hands it here, and it runs, in the order the actions came, exactly once,
// when the handler (or timer tick) that made the link call has returned. Actions that arrive
// while a link call runs outside every handler run from the event loop once the call is over.
//
// Handlers and ticks nest (a handler may run another synchronously; a message box runs the loop);
// an action waits for the handler level at which the link call in progress began, so it never
// runs in the middle of the handler whose call it waited for.
//
// An operation that needs the chip to itself for seconds, between link calls of its own (the
// minimum-duty detection drives a fan by hand and runs the loop while it waits), holds the link
// (LinkHold): while it is held, user actions wait as they wait for a link call, and run once the
// hold has ended and the handler that took it has returned; timer ticks, which only read, go on.
// A hold can be asked to stop (the program is ending); it stops at its next wait.
#pragma once

#include <deque>
#include <functional>
#include <vector>

namespace qx::app {

class LinkCalls {
public:
    // The program's thread's one instance.
    static LinkCalls& instance();

    LinkCalls() = default;
    LinkCalls(const LinkCalls&) = delete;
    LinkCalls& operator=(const LinkCalls&) = delete;

    // True while a link call is in progress.
    bool busy() const { return calls_ > 0; }
    // A link call begins and ends; calls nest (the hooks of a write make calls of their own).
    void callBegins();
    void callEnds();

    // A handler or timer tick begins and ends. The end runs the actions that waited for it.
    void handlerBegins() { ++handlers_; }
    void handlerEnds();

    // An operation holds the link and releases it; cancel asks it to stop at its next wait.
    void holdBegins(std::function<void()> cancel);
    void holdEnds();
    bool held() const { return !holds_.empty(); }
    // Asks every operation holding the link to stop.
    void cancelHolds();

    // True when an action must wait: a link call is in progress or an operation holds the link.
    bool mustWait() const { return busy() || held(); }
    // Queues an action. With a key, an action that comes while one with the same key already
    // waits is dropped: the waiting one reads the control's latest state when it runs (the last
    // position of a drag or slider reaches the chip once).
    void defer(std::function<void()> action, const void* key = nullptr);
    size_t waiting() const { return waiting_.size(); }
    // The program ends: the waiting actions are dropped.
    void dropWaiting() { waiting_.clear(); }

    // How the host gets runWaiting() called from its event loop, for actions that waited on a
    // link call made outside every handler. Without a poster they wait for the next handler's end.
    void setPoster(std::function<void()> post) { post_ = std::move(post); }
    // Runs the waiting actions once no link call and no handler is in progress.
    void runWaiting();
    // The handler in progress has come to a point where it waits on the user, turning the loop
    // (the monitoring log between rows): the actions that waited for its own link calls run now,
    // rather than when it returns.
    void runWaitingAtIdle();

private:
    struct Waiting {
        std::function<void()> action;
        const void* key;
        int level;  // the handler level at which the link call it waited for began
    };
    void runDue(bool atIdle = false);

    int calls_ = 0;
    int handlers_ = 0;
    int callLevel_ = 0;
    int holdLevel_ = 0;  // the handler level at which the outermost hold began
    std::vector<std::function<void()>> holds_;
    bool running_ = false;
    std::deque<Waiting> waiting_;
    std::function<void()> post_;
};

// Holds the link for its life.
class LinkHold {
public:
    explicit LinkHold(std::function<void()> cancel, LinkCalls& calls = LinkCalls::instance()) : calls_(calls)
    {
        calls_.holdBegins(std::move(cancel));
    }
    ~LinkHold() { calls_.holdEnds(); }
    LinkHold(const LinkHold&) = delete;
    LinkHold& operator=(const LinkHold&) = delete;

private:
    LinkCalls& calls_;
};

}  // namespace qx::app
