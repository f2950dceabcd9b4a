#include "evalapp/ui/handler_boundary.h"

#include <memory>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include "common/errors.h"
#include "evalapp/link/link_calls.h"
#include "evalapp/link/window_registry.h"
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

namespace detail {
// Counts a handler from origin as running for the window it belongs to, from begin to end.
class WindowHandlerScope {
public:
    WindowHandlerScope() = default;
    ~WindowHandlerScope() { end(); }
    WindowHandlerScope(const WindowHandlerScope&) = delete;
    WindowHandlerScope& operator=(const WindowHandlerScope&) = delete;

    void begin(const QObject* origin, int level)
    {
        for (const QObject* o = origin; o; o = o->parent()) {
            if (!o->isWidgetType()) continue;
            const QWidget* window = static_cast<const QWidget*>(o)->window();
            handlers_ = dynamic_cast<const Handlers*>(window);
            if (!handlers_) return;
            window_ = window;
            handlers_->running_.push_back(level);
            return;
        }
    }
    void end()
    {
        if (window_) handlers_->running_.pop_back();
        window_ = nullptr;
    }

private:
    const Handlers* handlers_ = nullptr;
    QPointer<const QWidget> window_;
};
}  // namespace detail

namespace {
// Counts a handler or tick for its own life, for the program and for the window it comes from; its
// end runs the actions that waited for it.
class HandlerScope {
public:
    HandlerScope(LinkCalls& calls, const QObject* origin) : calls_(calls)
    {
        calls_.handlerBegins();
        window_.begin(origin, calls_.handlers());
    }
    ~HandlerScope()
    {
        // The window's count ends first: what waited runs at the handler's end, as its own window's.
        window_.end();
        calls_.handlerEnds();
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    LinkCalls& calls_;
    detail::WindowHandlerScope window_;
};

// Actions that waited on a link call made outside every handler run from the event loop; a box or
// a file dialog inside a handler runs the actions that waited for that handler's own calls. The
// host's box hooks follow the link calls that were connected last (the program's: one at a time).
void connectQueue(LinkCalls& calls)
{
    if (calls.hasPoster()) return;
    const std::weak_ptr<const void> life = calls.life();
    calls.setPoster([&calls, life] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [&calls, life] {
                    if (!life.expired()) calls.runWaiting();
                },
                Qt::QueuedConnection);
    });
    host::setIdleHooks(
        [&calls, life] {
            if (!life.expired()) calls.boxOpens();
        },
        [&calls, life] {
            if (!life.expired()) calls.boxCloses();
        });
}

bool runNow(const QObject* origin, LinkCalls& calls, const std::function<void()>& handler)
{
    HandlerScope scope{calls, origin};
    try {
        handler();
        return true;
    } catch (...) {
        showHandlerError(std::current_exception());
        return false;
    }
}

// A handler from origin that waits: it runs later, for origin, unless origin (a window, a tab or
// a piece of one) has gone by then.
std::function<void()> runLater(const QObject* origin, LinkCalls& calls, const std::function<void()>& handler)
{
    return [from = QPointer<const QObject>(origin), given = origin != nullptr, &calls, handler] {
        if (given && !from) return;
        runNow(from, calls, handler);
    };
}
}  // namespace

namespace {
// Visible in its window: neither it nor a widget between it and its window is hidden. A page of a
// tab control behind another counts as visible: the tab change that put another page in front is
// a user action of its own, which waits behind this one.
bool visibleInItsWindow(const QWidget* widget)
{
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (!w->isHidden()) continue;
        if (!qobject_cast<const QStackedWidget*>(w->parentWidget())) return false;
    }
    return true;
}

bool visibleNow(const QObject* control)
{
    const auto* widget = qobject_cast<const QWidget*>(control);
    return widget && visibleInItsWindow(widget);
}

// A program window is loaded while its registry holds it and the program has not ended.
bool loaded(const QWidget* window)
{
    const auto* programWindow = dynamic_cast<const ProgramWindow*>(window);
    return !programWindow || programWindow->loaded();
}

// Whether the control could take the user's input now: it still exists and, when it is a widget,
// is enabled, still visible in its window when it was, its window is loaded and not blocked by a
// modal window of the toolkit.
bool takesInputNow(const QObject* control, bool wasVisible)
{
    if (!control) return false;
    const auto* widget = qobject_cast<const QWidget*>(control);
    if (!widget) return true;
    const QWidget* window = widget->window();
    if (!widget->isEnabled() || (wasVisible && !visibleInItsWindow(widget)) || !loaded(window)) return false;
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == window || modal->isAncestorOf(widget);
}
}  // namespace

LinkCalls::Control controlOf(const QObject* control, std::function<void()> dropped)
{
    if (!control) return {};
    return {[control = QPointer<const QObject>(control), wasVisible = visibleNow(control)] {
                return takesInputNow(control.data(), wasVisible);
            },
            std::move(dropped)};
}

namespace {
// QObject keeps the sender of the signal being delivered for its receiver, behind a protected
// member; a pointer to that member, taken through a class of our own, reads it for any receiver.
struct SenderOf : QObject {
    static const QObject* of(const QObject* receiver) { return (receiver->*&SenderOf::sender)(); }
};
}  // namespace

const QObject* signalSender(const QObject* receiver) { return receiver ? SenderOf::of(receiver) : nullptr; }

bool runHandler(LinkCalls& calls, const std::function<void()>& handler, const void* key, LinkCalls::Coalesce coalesce,
                const QObject* control)
{
    return detail::runHandlerFrom(nullptr, calls, handler, key, coalesce, control);
}

void runUrgently(LinkCalls& calls, const std::function<void()>& handler)
{
    detail::runUrgentlyFrom(nullptr, calls, handler);
}

void runAfterHandler(LinkCalls& calls, const std::function<void()>& handler)
{
    detail::runAfterHandlerFrom(nullptr, calls, handler);
}

namespace detail {

bool runHandlerFrom(const QObject* origin, LinkCalls& calls, const std::function<void()>& handler, const void* key,
                    LinkCalls::Coalesce coalesce, const QObject* control, std::function<void()> dropped)
{
    connectQueue(calls);
    if (calls.mustWait()) {
        calls.defer(runLater(origin, calls, handler), key, key ? coalesce : LinkCalls::Coalesce::None,
                    controlOf(control, std::move(dropped)));
        calls.runDueNow();
        return true;
    }
    return runNow(origin, calls, handler);
}

void runUrgentlyFrom(const QObject* origin, LinkCalls& calls, const std::function<void()>& handler)
{
    connectQueue(calls);
    if (calls.busy()) {
        calls.deferFirst(runLater(origin, calls, handler));
        return;
    }
    runNow(origin, calls, handler);
}

void runAfterHandlerFrom(const QObject* origin, LinkCalls& calls, const std::function<void()>& handler)
{
    connectQueue(calls);
    if (calls.handlers() > 0 || calls.mustWait()) {
        calls.deferToHandlerEnd(runLater(origin, calls, handler));
        return;
    }
    runNow(origin, calls, handler);
}

}  // namespace detail

void runTick(LinkCalls& calls, FormTimer& timer, const std::function<void()>& tick)
{
    HandlerScope scope{calls, &timer};
    try {
        tick();
    } catch (...) {
        // Stopped before the box: the box runs a message loop in which the timer would tick again.
        timer.Enabled(false);
        showHandlerError(std::current_exception());
    }
}

void runLinkTick(LinkCalls& calls, FormTimer& timer, const std::function<void()>& tick)
{
    if (calls.mustWait()) return;
    runTick(calls, timer, tick);
}

const Handlers* handlersOf(const QObject* w)
{
    for (; w; w = w->parent())
        if (const auto* h = dynamic_cast<const Handlers*>(w)) return h;
    return nullptr;
}

}  // namespace qx::app
