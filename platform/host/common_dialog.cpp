/*
 * Shows a file dialog built from the control's fields, then either stores the chosen name or
 * handles the cancellation as CancelError asks.
 */
#include "platform/host/common_dialog.h"

#include "common/errors.h"

namespace qx::host {

bool CommonDialog::show(FileDialogRequest::Kind kind)
{
    const FileDialogResult r = fileDialog({kind, FileName, Filter, DialogTitle});
    if (r.cancelled) {
        if (CancelError) throw AutomationError(ErrorCode::CancelSelected);
        return false;
    }
    FileName = r.fileName;
    return true;
}

}  // namespace qx::host
