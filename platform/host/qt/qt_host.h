// The Qt implementations of the host services, installed by the program at start.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QStringList>

#include "platform/host/host.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace qx::host {

// The message box the Qt service shows: the text, the title, the icon and an OK button, at least
// wide enough for the window frame to show the whole title beside its buttons.
std::unique_ptr<QMessageBox> makeMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                                            QWidget* parent);
// The width a window needs for its frame to show this title whole: the title in the frame's font
// and room for the frame's icon and buttons.
int widthForTitle(const QString& title);

// The file dialog the Qt service shows for a request: its title, the proposed name, open or save,
// and the request's filter ("Description|patterns|..." pairs, patterns separated by ';') as the
// dialog's name filters, each showing its patterns once ("Text Files (*.sav)").
std::unique_ptr<QFileDialog> makeFileDialog(const FileDialogRequest& request, QWidget* parent);
QStringList qtNameFilters(const std::string& filter);

// The window that owns a message box or file dialog shown now (it stays above that window); null
// when the program has none.
using OwnerWindow = std::function<QWidget*()>;

// Installs the Qt message loop turn, message box and file dialog into the process-wide services.
// A box or file dialog is owned by the window `owner` gives, else by Qt's active window, if any.
// Needs a QApplication.
void installQtServices(OwnerWindow owner = {});

}  // namespace qx::host
