// What the fan tools ask of the window that opens them (the main window, from its Control tab):
// the operating-point demo's heater-1 box and pin handler, and the "Configure Fans" button the
// automatic fan control gives back when it closes. The main window implements it; a tool finds
// it among the program's loaded windows, so the fan tools never depend on the main window.
#pragma once

#include <string>

#include "evalapp/fantools/op_point_demo.h"
#include "evalapp/link/window_registry.h"

namespace qx::app {

class FanToolsHost : public OpPointMainWindow {
public:
    // Enables the "Configure Fans" button again.
    virtual void enableConfigFans() = 0;
};

// The loaded window that hosts the fan tools, else null.
inline FanToolsHost* findFanToolsHost(const WindowRegistry& windows)
{
    for (const std::string& name : windows.loaded())
        if (auto* host = dynamic_cast<FanToolsHost*>(windows.find(name))) return host;
    return nullptr;
}

}  // namespace qx::app
