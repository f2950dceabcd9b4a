#include "evalapp/link/link_calls.h"

#include <algorithm>

namespace qx::app {

void LinkCalls::callBegins()
{
    if (calls_++ == 0) callLevel_ = handlers_;
}

void LinkCalls::callEnds()
{
    if (--calls_ > 0) return;
    if (handlers_ == 0 && !waiting_.empty() && post_) post_();
}

void LinkCalls::handlerEnds()
{
    --handlers_;
    runDue(false);
}

// The level an action queued now waits for: the handler whose link call is in progress, else the
// same moment as the action queued before it, else the handler in progress.
int LinkCalls::waitLevel() const
{
    if (busy()) return callLevel_;
    if (!waiting_.empty()) return waiting_.back().level;
    return handlers_;
}

void LinkCalls::defer(std::function<void()> action, const void* key, Coalesce coalesce, Control control)
{
    if (key && coalesce != Coalesce::None) {
        const auto same = [key](const Waiting& w) { return w.key == key; };
        if (coalesce == Coalesce::Earliest && std::any_of(waiting_.begin(), waiting_.end(), same)) return;
        if (coalesce == Coalesce::Latest) waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), same), waiting_.end());
    }
    const int level = waitLevel();
    waiting_.push_back({std::move(action), key, level, true, std::move(control)});
    if (!busy() && handlers_ == 0 && post_) post_();
}

void LinkCalls::deferFirst(std::function<void()> action)
{
    const int level = busy() ? callLevel_ : handlers_;
    waiting_.push_front({std::move(action), nullptr, level, true, {}});
}

void LinkCalls::deferToHandlerEnd(std::function<void()> action)
{
    waiting_.push_back({std::move(action), nullptr, handlers_, false, {}});
    if (!busy() && handlers_ == 0 && post_) post_();
}

void LinkCalls::runWaiting()
{
    if (handlers_ == 0) runDue(false);
}

void LinkCalls::boxOpens()
{
    boxLevels_.push_back(handlers_);
    runDue(true);
}

void LinkCalls::boxCloses()
{
    if (!boxLevels_.empty()) boxLevels_.pop_back();
}

void LinkCalls::runDueNow()
{
    if (busy()) return;
    if (handlers_ == 0) runDue(false);
    else if (inBox()) runDue(true);
}

// An action is due once the handler whose link call it waited for has returned: its level is
// above the handlers still running (or every handler has returned); at an idle point of that
// handler, its level is the handlers' own. The actions run strictly in their order: one that is
// not due holds those behind it. An action of a control that cannot take input when its turn comes
// (a box or file dialog is open, or the control is disabled, hidden or blocked) is dropped.
void LinkCalls::runDue(bool atIdle)
{
    // A run that an action's own end would start again is left to the run in progress; an idle
    // point inside an action runs the queue on from where it is.
    if (running_ > 0 && !atIdle) return;
    ++running_;
    struct Count {
        int& n;
        ~Count() { --n; }
    } count{running_};
    while (!waiting_.empty() && !busy()) {
        const Waiting& front = waiting_.front();
        const bool due = front.level > handlers_ || handlers_ == 0 ||
                         (atIdle && front.atIdle && front.level == handlers_);
        if (!due) break;
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        if (next.control && (!boxLevels_.empty() || !next.control.takesInput())) {
            if (next.control.dropped) next.control.dropped();
            continue;
        }
        next.action();
    }
}

}  // namespace qx::app
