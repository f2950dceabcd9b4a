// What the main window's pieces (its four tabs, the gauge's limits, the PWM panel and the log's
// controls) ask of the window that composes them: the program, the pointer's shape over the window,
// the window's two timers (the poll and the continuous register read), the board's default switch
// set-up and the PWM panel's duty read again.
// MainForm implements it and is the only file that knows every piece; a piece never includes the
// whole window or another tab, and a test can hand a piece a small fake of this.
#pragma once

#include <Qt>

namespace qx::app {

class Program;

class MainWindowParts {
public:
    virtual Program& program() = 0;
    // The pointer over the window takes this shape.
    virtual void windowCursor(Qt::CursorShape shape) = 0;
    // The arrow pointer over the window again, once the pointer has left a control that showed its
    // own.
    void move_mouse_away() { windowCursor(Qt::ArrowCursor); }

    // The poll (the window's visual_timer): running or not, stopped or run again, its period.
    virtual bool pollRunning() const = 0;
    virtual void pollTimer(bool enabled) = 0;
    virtual void pollInterval(int milliseconds) = 0;
    // The continuous register read of the "Read/Write" tab (the window's Timer3): stopped or run
    // again, its period.
    virtual void readTimer(bool enabled) = 0;
    virtual void readTimerInterval(int milliseconds) = 0;

    // The board's switches to their default set-up (the "Control " tab's board panel), as Easy
    // Setup leaves them.
    virtual void Set_Up_Board_Switches() = 0;
    // The PWM panel of the "Visual Display" tab reads its output's duty again (the log, once it has
    // written its header).
    virtual void Get_PWM_Values() = 0;

protected:
    ~MainWindowParts() = default;
};

}  // namespace qx::app
