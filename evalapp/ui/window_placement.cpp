/*
 * Places program windows as they open. placeForOpening measures the window's outer size, frame
 * included. It centres on the shown main window's frame, or on the whole free area of the primary
 * screen when there is none. openingPosition then clamps the top left corner into the screen's
 * available area, one axis at a time. The main window is recognised by the dynamic property that
 * markAsMainWindow sets.
 */
#include "evalapp/ui/window_placement.h"

#include <algorithm>

#include <QApplication>
#include <QLayout>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace qx::app {

namespace {

constexpr const char* kMainWindowProperty = "qxMainWindow";

// Bounds are inclusive. With low 0, high 1599, middle 449 and size 500 it gives 449-250=199,
// inside [0, 1100]. With size 960 over 0..959 it fits exactly and gives 0. Only a larger size
// returns low.
int along(int middle, int size, int low, int high)
{
    if (size > high - low + 1) return low;
    return std::clamp(middle - size / 2, low, high - size + 1);
}

QWidget* shownMainWindow(const QWidget& except)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &except && w->isVisible() && w->property(kMainWindowProperty).toBool()) return w;
    return nullptr;
}

QMargins frameOf(const QWidget& window)
{
    const QRect inner = window.geometry(), outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

}  // namespace

QPoint openingPosition(QSize frame, QRect over, QRect area)
{
    const QPoint middle = over.center();
    return {along(middle.x(), frame.width(), area.left(), area.right()),
            along(middle.y(), frame.height(), area.top(), area.bottom())};
}

void markAsMainWindow(QWidget& window) { window.setProperty(kMainWindowProperty, true); }

QWidget* shownMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->property(kMainWindowProperty).toBool()) return w;
    return nullptr;
}

void placeForOpening(QWidget& window)
{
    const QWidget* main = shownMainWindow(window);
    QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();

    // The size the window would take as it is shown.
    window.ensurePolished();
    if (window.layout()) window.layout()->activate();
    // adjustSize runs only for a window that was never resized, so a size set earlier, such as by
    // resize in a constructor, is kept.
    if (!window.testAttribute(Qt::WA_Resized)) window.adjustSize();
    // Its frame: the platform's, once it knows it; else as wide as the main window's (the same
    // window manager draws both).
    window.winId();
    QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    // Null margins count as an unknown frame, and the shown main window's margins are used
    // instead.
    if (frame.isNull() && main) frame = frameOf(*main);
    const QSize outer = window.size().grownBy(frame);

    window.move(openingPosition(outer, main ? main->frameGeometry() : area, area));
}

}  // namespace qx::app
