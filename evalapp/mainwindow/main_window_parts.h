// What the main window's pieces (the Main tab, the gauge's limits, the PWM panel, the poll) ask of
// the window that composes them: the program, the pointer's shape over the window, the poll's timer
// on and off and the THERM# period the poll measures over. MainForm implements it; a piece never includes the whole window.
#pragma once

#include <string>

#include <Qt>

namespace qx::app {

class LinkCalls;
class Program;

class MainWindowParts {
public:
    virtual Program& program() = 0;
    virtual LinkCalls& linkCalls() const = 0;
    // The arrow pointer over the window again, once the pointer has left a control that showed its
    // own.
    virtual void move_mouse_away() = 0;
    // The pointer over the window takes this shape.
    virtual void windowCursor(Qt::CursorShape shape) = 0;
    // The poll (the window's visual_timer) stops or runs again.
    virtual void pollTimer(bool enabled) = 0;
    // The THERM# measuring period as the user typed it (the "Control " tab's box), read by the poll
    // on every tick.
    virtual std::string thermPeriodText() const = 0;

protected:
    ~MainWindowParts() = default;
};

}  // namespace qx::app
