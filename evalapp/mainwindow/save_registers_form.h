// The "Register Contents" dialog: the registers whose values differ from their power-on defaults,
// the choice of the file and the save (evalapp/link/register_file.h holds the logic). "Save"
// shows once a path has been chosen; Save and Cancel close the dialog. Each line's address and
// value stand under the heading's "Address" and "Value", whatever the blanks and TABs between
// them, and the list shows whole lines.
#pragma once

#include <QWidget>

#include "evalapp/link/register_file.h"
#include "evalapp/link/window_registry.h"
#include "evalapp/ui/program_window.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace qx::app {

class Program;
class RowColumnsDelegate;

class frmSaveReg : public QtProgramWindow<QWidget> {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmSaveReg";
    static constexpr const char* kHeading = "    Register                            Address              Value";

    explicit frmSaveReg(Program& program);

    // ProgramWindow
    void Form_Load() override;

    void cmdUpdate_Click() { Form_Load(); }
    void cmdCancel_Click();
    void cmdSetPath_Click();
    void cmdSave_Click();

    QLineEdit* txtHeading = nullptr;
    QListWidget* lstRegisters = nullptr;
    QPushButton* cmdSetPath = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The rows' addresses and values under the heading's "Address" and "Value".
    void placeColumns();

    Program& program_;
    RegisterFileSave save_;
    RowColumnsDelegate* columns_ = nullptr;
};

}  // namespace qx::app
