// The window the device-search wizard's Finish hands the start-up over to (the main window): the
// steps of the start-up continuation it takes part in. The program gives the wizard where to
// find it, so the wizard does not depend on that window.
#pragma once

#include <functional>

namespace qx::app {

class Program;

class StartUpWindow {
public:
    virtual ~StartUpWindow() = default;
    // The default switch set-up of the board, and the Configuration 4 fix-up of the start-up.
    virtual void Set_Up_Board_Switches() = 0;
    virtual void SetUp_TH5V_Bit() = 0;
    // Shows the window modeless and brings it in front.
    virtual void showModeless() = 0;
};

// The program's start-up window, created and loaded at its first reference.
using StartUpWindowSource = std::function<StartUpWindow&(Program&)>;

}  // namespace qx::app
