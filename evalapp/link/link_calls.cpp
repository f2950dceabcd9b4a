#include "evalapp/link/link_calls.h"

#include <algorithm>

namespace qx::app {

LinkCalls& LinkCalls::instance()
{
    static LinkCalls calls;
    return calls;
}

void LinkCalls::callBegins()
{
    if (calls_++ == 0) callLevel_ = handlers_;
}

void LinkCalls::callEnds()
{
    if (--calls_ > 0 || held()) return;
    if (handlers_ == 0 && !waiting_.empty() && post_) post_();
}

void LinkCalls::holdBegins(std::function<void()> cancel)
{
    if (holds_.empty()) holdLevel_ = handlers_;
    holds_.push_back(std::move(cancel));
}

void LinkCalls::holdEnds()
{
    holds_.pop_back();
    if (held() || busy()) return;
    if (handlers_ == 0 && !waiting_.empty() && post_) post_();
}

void LinkCalls::cancelHolds()
{
    // A copy: a cancel may end its hold at once.
    const auto holds = holds_;
    for (const auto& cancel : holds)
        if (cancel) cancel();
}

void LinkCalls::handlerEnds()
{
    --handlers_;
    runDue();
}

void LinkCalls::defer(std::function<void()> action, const void* key)
{
    if (key && std::any_of(waiting_.begin(), waiting_.end(), [key](const Waiting& w) { return w.key == key; })) return;
    // A call made inside a hold began no lower than the hold did.
    waiting_.push_back({std::move(action), key, held() ? holdLevel_ : callLevel_});
}

void LinkCalls::runWaiting()
{
    if (handlers_ == 0) runDue();
}

void LinkCalls::runWaitingAtIdle() { runDue(true); }

// An action is due once the handler whose link call it waited for has returned: its level is
// above the handlers still running (or every handler has returned); at an idle point of that
// handler, its level is the handlers' own.
void LinkCalls::runDue(bool atIdle)
{
    if (running_) return;
    running_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{running_};
    while (!waiting_.empty() && !mustWait() &&
           (waiting_.front().level > handlers_ || handlers_ == 0 || (atIdle && waiting_.front().level == handlers_))) {
        std::function<void()> action = std::move(waiting_.front().action);
        waiting_.pop_front();
        action();
    }
}

}  // namespace qx::app
