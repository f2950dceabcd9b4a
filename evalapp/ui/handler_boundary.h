// The handler boundary: an error that reaches an event or timer handler with no trap of its own
// is shown once in a message box ("Error:", the error number as number text, ", ", the
// description; the program's title) and the program goes on. A timer whose tick fails is
// disabled, so a broken link gives one box, not one every tick.
//
// A handler that comes while a link call is in progress (a motherboard transfer runs the message
// loop) does not run then: it waits and runs, in order, exactly once, when the handler or tick
// that made the call has returned (evalapp/link/link_calls.h). So a user action never meets a
// transfer in progress and is never half done.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "evalapp/ui/form_timer.h"

namespace qx::app {

// Shows the box for the error in flight (call from a catch block), under the program's title
// unless a caption is given.
void showHandlerError(std::exception_ptr error, const char* caption = nullptr);

// Runs a handler inside the boundary; false when it failed. While a link call is in progress the
// handler waits (see above) and the result is true. With a key, a handler that comes while one
// with the same key waits is dropped (the waiting one reads the control's latest state).
bool runHandler(const std::function<void()>& handler, const void* key = nullptr);

// Runs a timer's tick inside the boundary; a failing tick disables the timer.
void runTick(FormTimer& timer, const std::function<void()>& tick);
// The same for a tick that uses the register link: while a link call is in progress (the link's
// busy mark, ProgramState::linkBusy) the tick is skipped, so it never changes the link's
// variables under that call.
void runLinkTick(FormTimer& timer, const bool& linkBusy, const std::function<void()>& tick);

namespace detail {
template <class F>
auto boundaryHandler(F&& f, bool latestOnly)
{
    using Fn = std::decay_t<F>;
    auto shared = std::make_shared<Fn>(std::forward<F>(f));
    return [shared, latestOnly](auto&&... args) {
        // The signal's arguments are kept with the call, which may run later.
        auto call = [shared, saved = std::make_tuple(std::decay_t<decltype(args)>(args)...)]() mutable {
            std::apply(
                [&](auto&... a) {
                    if constexpr (std::is_invocable_v<Fn&, decltype(a)...>) (*shared)(a...);
                    else (*shared)();
                },
                saved);
        };
        runHandler(call, latestOnly ? shared.get() : nullptr);
    };
}
}  // namespace detail

// A handler for connect(): the callable wrapped in the boundary. It takes the signal's
// arguments when it can, and none otherwise.
template <class F>
auto handler(F&& f)
{
    return detail::boundaryHandler(std::forward<F>(f), false);
}

// The same for the steps of a drag or slider move: while one step waits for a link call, later
// steps are dropped, and the waiting step sends the position the control has when it runs.
template <class F>
auto dragHandler(F&& f)
{
    return detail::boundaryHandler(std::forward<F>(f), true);
}

}  // namespace qx::app
