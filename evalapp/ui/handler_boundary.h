// The handler boundary: an error that reaches an event or timer handler with no trap of its own
// is shown once in a message box ("Error:", the error number as number text, ", ", the
// description; the program's title) and the program goes on. A timer whose tick fails is
// disabled, so a broken link gives one box, not one every tick.
#pragma once

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "evalapp/ui/form_timer.h"

namespace qx::app {

// Shows the box for the error in flight (call from a catch block), under the program's title
// unless a caption is given.
void showHandlerError(std::exception_ptr error, const char* caption = nullptr);

// Runs a handler inside the boundary; false when it failed.
bool runHandler(const std::function<void()>& handler);

// Runs a timer's tick inside the boundary; a failing tick disables the timer.
void runTick(FormTimer& timer, const std::function<void()>& tick);
// The same for a tick that uses the register link: while a link call is in progress (the link's
// busy mark, ProgramState::linkBusy) the tick is skipped, so it never changes the link's
// variables under that call.
void runLinkTick(FormTimer& timer, const bool& linkBusy, const std::function<void()>& tick);

// A handler for connect(): the callable wrapped in the boundary. It takes the signal's
// arguments when it can, and none otherwise.
template <class F>
auto handler(F&& f)
{
    return [f = std::forward<F>(f)](auto&&... args) mutable {
        runHandler([&] {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>) f(std::forward<decltype(args)>(args)...);
            else f();
        });
    };
}

}  // namespace qx::app
