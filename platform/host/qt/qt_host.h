// The Qt implementations of the host services, installed by the program at start.
#pragma once

namespace qx::host {

// Installs the Qt message loop turn, message box and file dialog into the process-wide services.
// Needs a QApplication.
void installQtServices();

}  // namespace qx::host
