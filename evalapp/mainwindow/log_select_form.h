// The "Log Data" dialog: the columns of the monitoring log in four frames, with Select All and
// Deselect All for the first three, and Apply, which stores the choice and starts the log
// (evalapp/link/monitoring_log.h holds the logic).
#pragma once

#include <array>

#include <QWidget>

#include "evalapp/link/monitoring_log.h"
#include "evalapp/link/window_registry.h"
#include "evalapp/ui/program_window.h"

class QCheckBox;
class QPushButton;

namespace qx::app {

class Program;

class frmLogSelect : public QtProgramWindow<QWidget> {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmLogSelect";

    explicit frmLogSelect(Program& program);

    // ProgramWindow
    void Form_Load() override;

    void cmdSelAll_Click(int Index);
    void cmdDeSelAll_Click(int Index);
    void cmdApply_Click();
    void cmdCancel_Click();

    std::array<QCheckBox*, kLogColumns> chkLogVar{};
    QCheckBox* chkLogMicro = nullptr;
    std::array<QPushButton*, 3> cmdSelAll{};
    std::array<QPushButton*, 3> cmdDeSelAll{};
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    LogSelection selection() const;
    void showSelection(const LogSelection& selection);

    Program& program_;
};

}  // namespace qx::app
