// The About dialog: what the program is for, with the maker's logo and an "OK" that closes it.
#pragma once

#include <QWidget>

#include "evalapp/link/window_registry.h"
#include "evalapp/ui/program_window.h"

class QLabel;
class QPushButton;

namespace qx::app {

class Program;

class frmAbout : public QtProgramWindow<QWidget> {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmAbout";

    explicit frmAbout(Program& program);

    // ProgramWindow

    void cmdOk_Click();

    QLabel* Image1 = nullptr;  // the logo
    QLabel* lblDescription = nullptr;
    QLabel* lblWarning = nullptr;
    QPushButton* cmdOK = nullptr;

private:
    Program& program_;
};

}  // namespace qx::app
