#include "evalapp/mainwindow/save_registers_form.h"

#include <algorithm>
#include <vector>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "evalapp/link/program.h"
#include "evalapp/ui/handler_boundary.h"
#include "evalapp/ui/row_columns.h"
#include "evalapp/ui/wait_cursor.h"
#include "evalapp/ui/whole_rows_list.h"

namespace qx::app {

frmSaveReg::frmSaveReg(Program& program)
    : QtProgramWindow(program.calls), program_(program), save_(program.state, program.link)
{
    setObjectName(kName);
    setWindowTitle("Register Contents");

    txtHeading = new QLineEdit(kHeading, this);
    txtHeading->setObjectName("txtHeading");
    txtHeading->setReadOnly(true);
    lstRegisters = new WholeRowsList(this);
    lstRegisters->setObjectName("lstRegisters");
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    cmdSetPath = button("cmdSetPath", "Set File Path");
    cmdSave = button("cmdSave", "Save");
    cmdSave->hide();
    cmdUpdate = button("cmdUpdate", "Update");
    cmdCancel = button("cmdCancel", "Cancel");
    connect(cmdSetPath, &QPushButton::clicked, this, handler([this] { cmdSetPath_Click(); }));
    connect(cmdSave, &QPushButton::clicked, this, handler([this] { cmdSave_Click(); }));
    connect(cmdUpdate, &QPushButton::clicked, this, handler([this] { cmdUpdate_Click(); }));
    connect(cmdCancel, &QPushButton::clicked, this, handler([this] { cmdCancel_Click(); }));

    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    txtHeading->setFont(fixed);
    lstRegisters->setFont(fixed);
    // Measured in the list's own font: the fixed-pitch family at the program's font size.
    lstRegisters->setMinimumWidth(lstRegisters->fontMetrics().horizontalAdvance(QString(70, 'M')));
    // The lines' TABs were made for another list's tab stops (a long name has one TAB less): each
    // line is drawn as its name, address and value, the last two under their headings (placed
    // once the window is laid out).
    columns_ = new RowColumnsDelegate(lstRegisters, std::vector<int>{0, 0});
    lstRegisters->setItemDelegate(columns_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSetPath);
    buttons->addWidget(cmdSave);
    buttons->addStretch();
    buttons->addWidget(cmdUpdate);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtHeading);
    layout->addWidget(lstRegisters, 1);
    layout->addLayout(buttons);
    resize(sizeHint().width(), 360);
}

// Fills the list with the changed registers, read afresh; Save stays hidden until a path has
// been chosen.
void frmSaveReg::Form_Load()
{
    lstRegisters->clear();
    cmdSave->setVisible(save_.pathChosen());
    const WaitCursor wait;
    for (const std::string& line : save_.load()) lstRegisters->addItem(QString::fromStdString(line));
}

void frmSaveReg::cmdCancel_Click() { program_.windows.unload(kName); }

void frmSaveReg::cmdSetPath_Click()
{
    if (save_.choosePath()) cmdSave->show();
}

// The dialog stays open when the file could not be written.
void frmSaveReg::cmdSave_Click()
{
    if (save_.save()) program_.windows.unload(kName);
}

void frmSaveReg::placeColumns()
{
    const QString heading(kHeading);
    const QWidget& rows = *lstRegisters->viewport();
    columns_->setColumnXs({std::max(0, headingTextX(*txtHeading, static_cast<int>(heading.indexOf("Address")), rows)),
                           std::max(0, headingTextX(*txtHeading, static_cast<int>(heading.indexOf("Value")), rows))});
    lstRegisters->viewport()->update();
}

void frmSaveReg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeColumns();
}

void frmSaveReg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeColumns();
}

}  // namespace qx::app
