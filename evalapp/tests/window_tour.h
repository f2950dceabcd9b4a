// Every window and tab of the program, opened the way a user opens it on the simulated board and
// left at its default size: the wizard's pages, the main window's tabs and every dialog with each
// of its tabs. The views are the busy ones a user meets: the automatic control window with the
// three fans following every zone and all its marker labels shown, and with a zone's best fit, the
// operating-point demo after a minute of running with its heater on (on the fake clock) and with
// the temperature at the operating point, the rails' chart after a minute of monitoring, the
// detection window while it detects.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace qx::app::testing {

class AppTest;

// Calls visit(window, name) for each view in turn, the window shown and laid out; name is the
// view's file name ("main-2-read-write", "switch-access-3-vid-spare"). Starts a fresh program.
using WindowVisit = std::function<void(QWidget& window, const std::string& name)>;
void tourEveryWindow(AppTest& test, const WindowVisit& visit);

}  // namespace qx::app::testing
