// Mouse gestures for widget tests, delivered straight to the widget's event handlers.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace qx::controls::testing {

// Builds one event with the local position and the matching global one. sendEvent delivers it at
// once to the widget's event handler, without the window system, so the real pointer need not be
// over the widget.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    // During a press the button just pressed is also among the held ones.
    sendMouse(widget, QEvent::MouseButtonPress, at, button, button);
}

inline void moveTo(QWidget* widget, QPoint at, Qt::MouseButtons held = Qt::LeftButton)
{
    // A move reports no button of its own, only those held.
    sendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, held);
}

inline void release(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    // After a release the button is no longer held.
    sendMouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

inline void click(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    press(widget, at, button);
    release(widget, at, button);
}

}  // namespace qx::controls::testing
