// Who owns what the program shows, so that nothing can hide behind the window it belongs to. Every
// dialog (each program window but the main window and the device-search wizard before it) is a
// transient window of the main window: the window manager keeps it above the main window. Every
// message box and file dialog is owned by the window whose handler or tick shows it, or by the main
// window when that window is off the screen or no window's handler runs; before the main window is
// shown, by the program window on the screen (the wizard).
#pragma once

class QWidget;

namespace qx::app {

class WindowRegistry;

// Makes a program window that is about to be shown a dialog of the main window, when the main window
// is on the screen (else nothing changes). It keeps its title bar's buttons, and stays a window of
// its own for Qt (no parent widget): the registry alone decides when it goes.
void ownByMainWindow(QWidget& window);

// The owner of a message box or file dialog shown now; null while no program window is on the screen.
QWidget* boxOwner(const WindowRegistry& windows);

}  // namespace qx::app
