// A program window on a Qt widget class: the registry shows it modeless and in front (a window
// that opens goes over the main window, wholly on its screen: window_placement.h, and a dialog
// stays above the main window: window_owner.h), hides it, and
// destroys it once the handler that is running has returned (a window may be closed from inside
// one of its own handlers, or while a link call runs the message loop).
#pragma once

#include <utility>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>

#include "evalapp/link/window_registry.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/form_timer.h"
#include "evalapp/ui/handler_boundary.h"
#include "evalapp/ui/window_owner.h"
#include "evalapp/ui/window_placement.h"

namespace qx::app {

template <class Widget>
class QtProgramWindow : public Widget, public ProgramWindow, public Handlers {
public:
    // Its handlers run in the boundary over calls, the program's link calls.
    template <class... Args>
    explicit QtProgramWindow(LinkCalls& calls, Args&&... args) : Widget(std::forward<Args>(args)...), Handlers(calls)
    {
    }

    void showModeless() override
    {
        if (!this->isVisible()) {
            ownByMainWindow(*this);
            placeForOpening(*this);
        }
        this->show();
        this->raise();
        this->activateWindow();
    }
    void hideWindow() override { this->hide(); }
    void disposeLater() override { this->deleteLater(); }
    void stopTimers() override
    {
        for (FormTimer* timer : this->template findChildren<FormTimer*>()) timer->retire();
    }

protected:
    // Enter and Return press the focused command button, as Space does.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!pressFocusedButton(*this, *event)) Widget::keyPressEvent(event);
    }

    // A close by the user unloads the window, once the handler in progress (if any: a box inside
    // one of its own handlers) has returned.
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        runAfterHandler([this, self = QPointer<QObject>(this)] {
            if (self) unloadSelf();
        });
    }
};

}  // namespace qx::app
