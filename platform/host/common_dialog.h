// The file dialog control of a window: keeps its file name, filter and settings between uses and
// shows an open or save dialog through the host's file dialog service.
#pragma once

#include <string>

#include "platform/host/host.h"

namespace qx::host {

class CommonDialog {
public:
    std::string FileName;
    std::string Filter;
    std::string DialogTitle;
    // When set, a cancelled dialog raises AutomationError CancelSelected; otherwise a cancelled
    // dialog returns false and leaves FileName as it was.
    bool CancelError = false;

    // True when the user chose a file (FileName then holds it).
    bool ShowOpen() { return show(FileDialogRequest::Kind::Open); }
    bool ShowSave() { return show(FileDialogRequest::Kind::Save); }

private:
    bool show(FileDialogRequest::Kind kind);
};

}  // namespace qx::host
