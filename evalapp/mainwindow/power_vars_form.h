// The "Power Conversion Parameters" dialog: the scale and offset of the processor power
// (evalapp/link/power_conversion.h). Any change enables Apply; Apply stores both factors or
// refuses them with a box; Close leaves them as they are.
#pragma once

#include <QWidget>

#include "evalapp/link/window_registry.h"
#include "evalapp/ui/program_window.h"

class QLineEdit;
class QPushButton;

namespace qx::app {

class Program;

class frmPowerVars : public QtProgramWindow<QWidget> {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmPowerVars";

    explicit frmPowerVars(Program& program);

    // ProgramWindow
    void Form_Load() override;

    void cmdApply_Click();
    void cmdCancel_Click();
    void txtScale_Change();
    void txtOffSet_Change();

    QLineEdit* txtScale = nullptr;
    QLineEdit* txtOffSet = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    Program& program_;
};

}  // namespace qx::app
