// Where a program window opens: over the main window, on the main window's screen and wholly
// inside the part of that screen that windows may take, frame and title bar included, whatever
// place the window manager would have chosen. Before the main window is shown (the device-search
// wizard, the main window itself) windows open in the middle of the primary screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace qx::app {

// The top left corner of a window frame of size `frame`: its middle on the middle of `over`, then
// moved into `area` as far as needed; a frame wider (taller) than the area starts at the area's
// left (top) edge.
QPoint openingPosition(QSize frame, QRect over, QRect area);

// The window the others open over.
void markAsMainWindow(QWidget& window);
// The window marked as the main window while it is shown, else null.
QWidget* shownMainWindow();

// Gives a window that is about to be shown its size and its place.
void placeForOpening(QWidget& window);

}  // namespace qx::app
