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
// runs in the middle of the handler whose call it waited for. A handler that stops to wait on
// the user (a message box, a file dialog) is at an idle point: the actions that waited for its
// own link calls run there, so a box never holds them.
//
// Operations that last longer than a handler (the monitoring log, the minimum-duty detection)
// are not handlers: they step from the event loop between their own link calls, so nothing here
// ever waits for their end.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace qx::app {

// The program object owns one and hands it to the link and to the windows' handler boundary.
class LinkCalls {
public:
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
    int handlers() const { return handlers_; }

    // True when a user action must wait: a link call is in progress, or actions that came before
    // it from the event loop still wait (an action never runs ahead of one queued before it). A
    // handler that a handler runs itself (a box set from code) runs at once.
    bool mustWait() const { return busy() || (!waiting_.empty() && (handlers_ == 0 || inBox())); }

    // How a waiting action meets a later one with the same key.
    enum class Coalesce {
        None,      // each runs
        Earliest,  // the later one is dropped: the waiting one reads the control's latest state
        Latest,    // the earlier one is dropped: only the last one runs, in the later one's place
    };
    // The control a user action came from, as the queue asks it when the action's turn comes.
    // A click that waited never gets past what the click itself could not: its action runs only
    // if the control could take that input now (enabled and visible, its window loaded, that
    // window not blocked by a modal box or dialog) and no box or file dialog of the program is
    // open; otherwise it is dropped and the control told. The steps of a drag or slider move come
    // without a control: the last position always reaches the chip.
    struct Control {
        std::function<bool()> takesInput;
        std::function<void()> dropped;  // may be empty
        explicit operator bool() const { return static_cast<bool>(takesInput); }
    };
    // Queues a user action behind the link call in progress and the actions already waiting; an
    // action of a control (see Control) runs only if the control can take it when its turn comes.
    void defer(std::function<void()> action, const void* key = nullptr, Coalesce coalesce = Coalesce::None,
               Control control = {});
    // Queues an action that ends the program or closes a window at the user's request: it runs
    // ahead of every waiting action, as soon as the handler whose link call is in progress has
    // returned or comes to an idle point.
    void deferFirst(std::function<void()> action);
    // Queues an action for the moment the handler in progress has returned (not at its idle
    // points): a window closed during its own handler is unloaded then.
    void deferToHandlerEnd(std::function<void()> action);
    size_t waiting() const { return waiting_.size(); }
    // The program ends: the waiting actions are dropped.
    void dropWaiting() { waiting_.clear(); }

    // How the host gets runWaiting() called from its event loop, for actions that waited on a
    // link call made outside every handler. Without a poster they wait for the next handler's end.
    void setPoster(std::function<void()> post) { post_ = std::move(post); }
    bool hasPoster() const { return static_cast<bool>(post_); }
    // Expires when this object goes: what the event loop runs later for it checks it first.
    std::weak_ptr<const void> life() const { return life_; }
    // Runs the waiting actions once no link call and no handler is in progress.
    void runWaiting();
    // A message box or file dialog of the handler in progress opens and closes: the handler waits
    // on the user there, so the actions that waited for its own link calls run when it opens, and
    // actions made while it is up keep their place behind those still waiting.
    void boxOpens();
    void boxCloses();
    // Runs what is due now, after an action was queued behind others outside a link call.
    void runDueNow();

private:
    struct Waiting {
        std::function<void()> action;
        const void* key;
        int level;    // the handler level at which the link call it waited for began
        bool atIdle;  // may run at an idle point of that handler
        Control control;
    };
    void runDue(bool atIdle);
    int waitLevel() const;
    bool inBox() const { return !boxLevels_.empty() && boxLevels_.back() == handlers_; }

    int calls_ = 0;
    int handlers_ = 0;
    int callLevel_ = 0;
    int running_ = 0;
    std::deque<Waiting> waiting_;
    std::vector<int> boxLevels_;  // the handler level of each box that is open
    std::function<void()> post_;
    std::shared_ptr<const void> life_ = std::make_shared<int>(0);
};

}  // namespace qx::app
