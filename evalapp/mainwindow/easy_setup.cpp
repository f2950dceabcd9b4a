#include "evalapp/mainwindow/easy_setup.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "evalapp/link/program.h"
#include "evalapp/ui/handler_boundary.h"
#include "evalapp/ui/row_columns.h"

namespace qx::app {

frmEasySetup::frmEasySetup(Program& program) : QtProgramWindow(program.calls), program_(program)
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

    // The lines' separators were made for one font's blanks and tabs; no font lines them all up.
    // So each line is drawn in two columns split at its separator, the action under the
    // heading's "Action" (placed once the window is laid out). In a fixed-pitch font the
    // heading's blanks put "Action" clear of the longest register text.
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    heading->setFont(fixed);
    lstEasySetup->setFont(fixed);
    actions_ = new RowColumnsDelegate(lstEasySetup, 0);
    lstEasySetup->setItemDelegate(actions_);
    lstEasySetup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QFontMetrics fm(fixed);
    int widestAction = 0;
    for (const EasySetupStep& step : kEasySetupSteps)
        widestAction = std::max(widestAction, fm.horizontalAdvance(QString::fromUtf8(step.actionText)));
    lstEasySetup->setMinimumWidth(fm.horizontalAdvance(QString(kHeading)) + widestAction + 40);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(lstEasySetup, 1);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
    resize(sizeHint().width(), 330);
}

int frmEasySetup::headingActionX() const
{
    // "Action" where the heading draws it, in the list's coordinates.
    return headingTextX(*heading, static_cast<int>(QString(kHeading).indexOf("Action")), *lstEasySetup->viewport());
}

void frmEasySetup::placeActionColumn()
{
    actions_->setSecondColumnX(std::max(0, headingActionX()));
    lstEasySetup->viewport()->update();
}

void frmEasySetup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeActionColumn();
}

void frmEasySetup::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeActionColumn();
}

void frmEasySetup::cmdClose_Click() { program_.windows.unload(kName); }

}  // namespace qx::app
