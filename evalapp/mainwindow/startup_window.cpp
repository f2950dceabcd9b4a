/*
 * Shows one label saying whether the program runs on real hardware or on the simulated board, in a
 * 420 by 120 window titled with the program title.
 */
#include "evalapp/mainwindow/startup_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/host/host.h"

namespace qx::app {

StartupWindow::StartupWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName("StartupWindow");
    setWindowTitle(host::kProgramTitle);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(
        host::hardwareMode() ? "QX3350 evaluation suite: real hardware" : "QX3350 evaluation suite: simulated board",
        this);
    label->setObjectName("lblBoard");
    layout->addWidget(label);
    resize(420, 120);
}

}  // namespace qx::app
