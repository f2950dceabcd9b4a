// The "Easy Setup Log" window that lists the register steps of the "Easy Setup" command
// (evalapp/link/easy_setup_steps.h). Both read the same table, so the log always shows what the
// command does, in the order it does it.
#pragma once

#include <array>
#include <cstdint>

#include <QWidget>

#include "evalapp/link/easy_setup_steps.h"
#include "evalapp/link/window_registry.h"
#include "evalapp/ui/program_window.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace qx::app {

class Program;
class RowColumnsDelegate;

// The "Easy Setup Log" window: a heading, the thirteen steps as text, and "Close".
class frmEasySetup : public QtProgramWindow<QWidget> {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmEasySetup";
    static constexpr const char* kHeading = "     Register                              Action";

    explicit frmEasySetup(Program& program);

    // ProgramWindow

    void cmdClose_Click();

    QLineEdit* heading = nullptr;
    QListWidget* lstEasySetup = nullptr;
    QPushButton* cmdClose = nullptr;

    // Where the heading shows "Action", from the left of the list's rows.
    int headingActionX() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeActionColumn();

    Program& program_;
    RowColumnsDelegate* actions_ = nullptr;
};

}  // namespace qx::app
