/*
 * Keeps program windows and boxes in front of the window they belong to. ownByMainWindow makes a
 * window a dialog transient for the shown main window. boxOwner walks the registry's loaded
 * windows: it prefers the window with the highest handler running level while that window is
 * visible, then the shown main window, then the last visible window found.
 */
#include "evalapp/ui/window_owner.h"

#include <string>

#include <QWidget>
#include <QWindow>

#include "evalapp/link/window_registry.h"
#include "evalapp/ui/handler_boundary.h"
#include "evalapp/ui/window_placement.h"

namespace qx::app {

void ownByMainWindow(QWidget& window)
{
    QWidget* main = shownMainWindow();
    if (!main || main == &window) return;
    // Window managers keep a transient window above its owner only when it is a dialog (only then
    // does Qt name the owner in WM_TRANSIENT_FOR).
    if (window.windowType() != Qt::Dialog)
        window.setWindowFlags((window.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    // winId creates the native windows of both widgets, so each windowHandle is a QWindow when the
    // transient parent is set. The flag change must come first, because setWindowFlags can
    // recreate the native window.
    window.winId();
    main->winId();
    window.windowHandle()->setTransientParent(main->windowHandle());
}

QWidget* boxOwner(const WindowRegistry& windows)
{
    QWidget* handlerWindow = nullptr;
    QWidget* newestShown = nullptr;
    int level = 0;
    for (const std::string& name : windows.loaded()) {
        ProgramWindow* window = windows.find(name);
        auto* widget = dynamic_cast<QWidget*>(window);
        const auto* handlers = dynamic_cast<const Handlers*>(window);
        if (!widget || !handlers) continue;
        // Strict greater-than keeps the first window that has the highest level, and a level of 0
        // never picks a window.
        if (handlers->runningLevel() > level) {
            level = handlers->runningLevel();
            handlerWindow = widget;
        }
        if (widget->isVisible()) newestShown = widget;
    }
    if (handlerWindow && handlerWindow->isVisible()) return handlerWindow;
    if (QWidget* main = shownMainWindow()) return main;
    return newestShown;
}

}  // namespace qx::app
