#include "evalapp/ui/handler_boundary.h"

#include <string>

#include <QCoreApplication>
#include <QMetaObject>

#include "common/errors.h"
#include "evalapp/link/link_calls.h"
#include "platform/host/host.h"

namespace qx::app {

namespace {
// Failures that are not the program's own errors (a fault in the program itself) carry the
// number of an internal error.
constexpr int32_t kInternalError = 51;
}  // namespace

void showHandlerError(std::exception_ptr error, const char* caption)
{
    std::string text;
    try {
        std::rethrow_exception(error);
    } catch (const AutomationError& e) {
        text = errorBoxText(e);
    } catch (const std::exception& e) {
        text = errorBoxText(kInternalError, e.what());
    } catch (...) {
        text = errorBoxText(kInternalError, "Internal error");
    }
    host::messageBox(text, host::MsgIcon::None, caption ? caption : host::kProgramTitle);
}

namespace {
// Counts a handler or tick for its own life; its end runs the actions that waited for it.
class HandlerScope {
public:
    HandlerScope() { LinkCalls::instance().handlerBegins(); }
    ~HandlerScope() { LinkCalls::instance().handlerEnds(); }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};
}  // namespace

namespace {
// Actions that waited on a link call made outside every handler run from the event loop; a box or
// a file dialog inside a handler runs the actions that waited for that handler's own calls.
void connectQueue(LinkCalls& calls)
{
    static const bool connected = [&calls] {
        calls.setPoster([] {
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [] { LinkCalls::instance().runWaiting(); }, Qt::QueuedConnection);
        });
        host::setIdleHooks([] { LinkCalls::instance().boxOpens(); }, [] { LinkCalls::instance().boxCloses(); });
        return true;
    }();
    (void)connected;
}

bool runNow(const std::function<void()>& handler)
{
    HandlerScope scope;
    try {
        handler();
        return true;
    } catch (...) {
        showHandlerError(std::current_exception());
        return false;
    }
}
}  // namespace

bool runHandler(const std::function<void()>& handler, const void* key, LinkCalls::Coalesce coalesce)
{
    LinkCalls& calls = LinkCalls::instance();
    connectQueue(calls);
    if (calls.mustWait()) {
        calls.defer([handler] { runNow(handler); }, key, key ? coalesce : LinkCalls::Coalesce::None);
        calls.runDueNow();
        return true;
    }
    return runNow(handler);
}

void runUrgently(const std::function<void()>& handler)
{
    LinkCalls& calls = LinkCalls::instance();
    connectQueue(calls);
    if (calls.busy()) {
        calls.deferFirst([handler] { runNow(handler); });
        return;
    }
    runNow(handler);
}

void runAfterHandler(const std::function<void()>& handler)
{
    LinkCalls& calls = LinkCalls::instance();
    connectQueue(calls);
    if (calls.handlers() > 0 || calls.mustWait()) {
        calls.deferToHandlerEnd([handler] { runNow(handler); });
        return;
    }
    runNow(handler);
}

void runTick(FormTimer& timer, const std::function<void()>& tick)
{
    HandlerScope scope;
    try {
        tick();
    } catch (...) {
        // Stopped before the box: the box runs a message loop in which the timer would tick again.
        timer.Enabled(false);
        showHandlerError(std::current_exception());
    }
}

void runLinkTick(FormTimer& timer, const std::function<void()>& tick)
{
    if (LinkCalls::instance().mustWait()) return;
    runTick(timer, tick);
}

}  // namespace qx::app
