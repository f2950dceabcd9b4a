// The handler boundary: an error that reaches an event or timer handler with no trap of its own
// is shown once in a message box ("Error:", the error number as number text, ", ", the
// description; the program's title) and the program goes on. A timer whose tick fails is
// disabled, so a broken link gives one box, not one every tick.
//
// A handler that comes while a link call is in progress (a motherboard transfer runs the message
// loop) does not run then: it waits and runs, in order, exactly once, when the handler or tick
// that made the call has returned (evalapp/link/link_calls.h). So a user action never meets a
// transfer in progress and is never half done.
//
// A handler or tick runs for the window it belongs to (the window of the widget that wires it, or
// of the timer that ticks): while it runs, the boxes and file dialogs it shows are that window's
// (window_owner.h).
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <QPointer>

class QObject;

#include "evalapp/link/link_calls.h"
#include "evalapp/ui/form_timer.h"

namespace qx::app {

// Shows the box for the error in flight (call from a catch block), under the program's title
// unless a caption is given.
void showHandlerError(std::exception_ptr error, const char* caption = nullptr);

// Runs a handler inside the boundary; false when it failed. While a link call of calls is in
// progress, or while earlier actions still wait, the handler waits (see above) and the result is
// true. With a key, a handler that comes while one with the same key waits is coalesced with it.
// With the control the user acted on, a handler that waited runs only if that control could take
// the input when its turn comes (LinkCalls::Control).
bool runHandler(LinkCalls& calls, const std::function<void()>& handler, const void* key = nullptr,
                LinkCalls::Coalesce coalesce = LinkCalls::Coalesce::Earliest, const QObject* control = nullptr);

// The queue's view of a control whose input comes now, with what to do when its action is
// dropped. When the action's turn comes, the control takes it if it still exists and, when it is
// a widget, is enabled, still visible in its window if it is now (a tab page behind another counts
// as visible), and its window is loaded and not blocked by a modal window of the toolkit.
LinkCalls::Control controlOf(const QObject* control, std::function<void()> dropped = nullptr);
// The object whose signal is being delivered to receiver now; null outside such a delivery.
const QObject* signalSender(const QObject* receiver);
// Runs a handler inside the boundary at once, ahead of every waiting action; while a link call is
// in progress it runs as soon as the handler that made the call returns or comes to an idle point.
// For what ends the program (the main window's close, a termination signal) and the close actions
// it runs on its way.
void runUrgently(LinkCalls& calls, const std::function<void()>& handler);
// Runs a handler inside the boundary once the handler in progress has returned (at once when none
// runs): a window closed in the middle of one of the program's handlers (a box inside its Apply)
// is unloaded then, never under that handler.
void runAfterHandler(LinkCalls& calls, const std::function<void()>& handler);

// Runs a timer's tick inside the boundary; a failing tick disables the timer.
void runTick(LinkCalls& calls, FormTimer& timer, const std::function<void()>& tick);
// The same for a tick that uses the register link: while a link call is in progress or user
// actions wait, the tick is skipped, so it never changes the link's variables under that call
// and never runs ahead of the user.
void runLinkTick(LinkCalls& calls, FormTimer& timer, const std::function<void()>& tick);

namespace detail {
// The boundary's functions for a handler that comes from origin (a window, a tab or a piece of
// one): while it runs, it counts as a handler of origin's window; one that waited does not run
// once origin has gone. With the control the user acted on, a handler that waits runs only if
// that control could take the input when its turn comes; otherwise dropped runs (when given).
bool runHandlerFrom(const QObject* origin, LinkCalls& calls, const std::function<void()>& handler,
                    const void* key = nullptr, LinkCalls::Coalesce coalesce = LinkCalls::Coalesce::Earliest,
                    const QObject* control = nullptr, std::function<void()> dropped = nullptr);
void runUrgentlyFrom(const QObject* origin, LinkCalls& calls, const std::function<void()>& handler);
void runAfterHandlerFrom(const QObject* origin, LinkCalls& calls, const std::function<void()>& handler);

template <class F>
auto boundaryHandler(const QObject* origin, LinkCalls& calls, F&& f, LinkCalls::Coalesce coalesce,
                     const void* key = nullptr)
{
    using Fn = std::decay_t<F>;
    auto shared = std::make_shared<Fn>(std::forward<F>(f));
    return [origin = QPointer<const QObject>(origin), &calls, shared, coalesce, key](auto&&... args) {
        // The signal's arguments are kept with the call, which may run later.
        auto call = [shared, saved = std::make_tuple(std::decay_t<decltype(args)>(args)...)]() mutable {
            std::apply(
                [&](auto&... a) {
                    if constexpr (std::is_invocable_v<Fn&, decltype(a)...>) (*shared)(a...);
                    else (*shared)();
                },
                saved);
        };
        // The control the user acted on: the sender of the signal being delivered to origin, the
        // context the handler was connected with. The steps of a drag or slider move carry none:
        // the position the user left reaches the chip even when the control has been hidden or
        // disabled meanwhile, or a box is open when the step's turn comes.
        const QObject* control = coalesce == LinkCalls::Coalesce::Earliest ? nullptr : signalSender(origin.data());
        if (coalesce == LinkCalls::Coalesce::None) runHandlerFrom(origin, calls, call, nullptr, coalesce, control);
        else runHandlerFrom(origin, calls, call, key ? key : shared.get(), coalesce, control);
    };
}
class WindowHandlerScope;
}  // namespace detail

// What a window or a tab wires its handlers with: the boundary over the program's link calls.
// The handlers it makes are for connect() with the window or tab itself as the context: the
// callable wrapped in the boundary, taking the signal's arguments when it can, and none otherwise.
class Handlers {
public:
    explicit Handlers(LinkCalls& calls) : calls_(calls) {}
    virtual ~Handlers() = default;
    Handlers(const Handlers&) = delete;
    Handlers& operator=(const Handlers&) = delete;

    LinkCalls& linkCalls() const { return calls_; }

    // A plain handler: each signal runs it once.
    template <class F>
    auto handler(F&& f) const
    {
        return detail::boundaryHandler(origin(), calls_, std::forward<F>(f), LinkCalls::Coalesce::None);
    }
    // The steps of a drag or slider move: while one step waits for a link call, later steps are
    // dropped, and the waiting step sends the position the control has when it runs, whatever
    // the control can take by then (the last position always reaches the chip).
    template <class F>
    auto dragHandler(F&& f) const
    {
        return detail::boundaryHandler(origin(), calls_, std::forward<F>(f), LinkCalls::Coalesce::Earliest);
    }
    // A tab change or a selection change of one control (key: the control): while one waits for a
    // link call, a later one replaces it, so only the last one runs.
    template <class F>
    auto selectionHandler(const void* control, F&& f) const
    {
        return detail::boundaryHandler(origin(), calls_, std::forward<F>(f), LinkCalls::Coalesce::Latest, control);
    }

    bool runHandler(const std::function<void()>& handler) const
    {
        return detail::runHandlerFrom(origin(), calls_, handler);
    }
    // A click that a control of this window hands to the boundary itself (a check box, whose value
    // changes at once): while it waits, it runs only if the control could still take it when its
    // turn comes; otherwise it is dropped and dropped runs.
    bool runClick(const QObject* control, const std::function<void()>& click, std::function<void()> dropped) const
    {
        return detail::runHandlerFrom(origin(), calls_, click, nullptr, LinkCalls::Coalesce::None, control,
                                      std::move(dropped));
    }
    void runUrgently(const std::function<void()>& handler) const { detail::runUrgentlyFrom(origin(), calls_, handler); }
    void runAfterHandler(const std::function<void()>& handler) const
    {
        detail::runAfterHandlerFrom(origin(), calls_, handler);
    }
    void runTick(FormTimer& timer, const std::function<void()>& tick) const { app::runTick(calls_, timer, tick); }
    void runLinkTick(FormTimer& timer, const std::function<void()>& tick) const
    {
        app::runLinkTick(calls_, timer, tick);
    }

    // When this is a window's: the handler level (LinkCalls::handlers()) of the innermost of the
    // window's handlers and ticks that runs, 0 while none runs.
    int runningLevel() const { return running_.empty() ? 0 : running_.back(); }

private:
    friend class detail::WindowHandlerScope;
    // The object these handlers are wired on, when they are a window's, a tab's or a piece's.
    const QObject* origin() const { return dynamic_cast<const QObject*>(this); }

    LinkCalls& calls_;
    // The levels of its window's handlers and ticks that run, innermost last.
    mutable std::vector<int> running_;
};

// The handlers of the widget w belongs to: its nearest ancestor (or itself) that wires its
// handlers through the boundary; null when none does.
const Handlers* handlersOf(const QObject* w);

}  // namespace qx::app
