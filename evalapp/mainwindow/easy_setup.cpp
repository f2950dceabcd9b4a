#include "evalapp/mainwindow/easy_setup.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "evalapp/link/program.h"
#include "evalapp/ui/handler_boundary.h"

namespace qx::app {

frmEasySetup::frmEasySetup(Program& program) : program_(program)
{
    setObjectName(kName);
    setWindowTitle("Easy Setup Log");

    heading = new QLineEdit(kHeading, this);
    heading->setObjectName("heading");
    heading->setReadOnly(true);
    lstEasySetup = new QListWidget(this);
    lstEasySetup->setObjectName("lstEasySetup");
    for (const EasySetupStep& step : kEasySetupSteps)
        lstEasySetup->addItem(QString::fromUtf8(step.registerText) + QString::fromUtf8(step.separator) +
                              QString::fromUtf8(step.actionText));
    cmdClose = new QPushButton("Close", this);
    cmdClose->setObjectName("cmdClose");
    connect(cmdClose, &QPushButton::clicked, this, handler([this] { cmdClose_Click(); }));

    // Tabs in the lines stop every eight blanks' width, as the heading's blanks count.
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    heading->setFont(fixed);
    lstEasySetup->setFont(fixed);
    lstEasySetup->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(64, 'M')));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(lstEasySetup, 1);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
    resize(sizeHint().width(), 330);
}

void frmEasySetup::showModeless()
{
    show();
    raise();
    activateWindow();
}

void frmEasySetup::hideWindow() { hide(); }

void frmEasySetup::disposeLater() { deleteLater(); }

void frmEasySetup::cmdClose_Click() { program_.windows.unload(kName); }

void frmEasySetup::closeEvent(QCloseEvent* event)
{
    event->accept();
    runHandler([this] { program_.windows.unload(kName); });
}

}  // namespace qx::app
