// The "Fan Configuration" dialog: four tabs "Fan 1" .. "Fan 4" with the control arrays of every
// PWM output (indexes 0..2) and fan (0..3), and Apply, OK, Cancel. FanConfig holds the values,
// flags and register work; the widgets mirror it and pass the user's edits on.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QWidget>

#include "evalapp/fantools/fan_config.h"
#include "evalapp/link/window_registry.h"
#include "evalapp/ui/program_window.h"
#include "evalapp/ui/wait_cursor.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace qx::app {

class CheckBox;
class OptionButton;
class Program;

class frmFanConfig : public QtProgramWindow<QWidget> {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmFanConfig";

    explicit frmFanConfig(Program& program);

    // ProgramWindow
    void Form_Load() override;
    void Form_Unload() override;

    void SSTab3_Click();
    void cmdApply_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdAuto_Click(int index);

    FanConfig& model() { return model_; }
    // Run when the dialog is unloaded (the main window enables "Configure Temps..." again).
    std::function<void()> onUnload;

    QTabWidget* SSTab3 = nullptr;
    std::array<QComboBox*, kPwmOutputs> cmbControl{};
    std::array<CheckBox*, kPwmOutputs> chkActiveHigh{};
    std::array<QComboBox*, kPwmOutputs> cmbSpinUp{};
    std::array<QLineEdit*, kPwmOutputs> txtMinPWM{};
    std::array<QSpinBox*, kPwmOutputs> UpDownPWM{};
    std::array<CheckBox*, kPwmOutputs> chkHysteresis{};
    std::array<QComboBox*, kPwmOutputs> cmbFreq{};
    std::array<CheckBox*, kPwmOutputs> chkEnhanced{};
    std::array<QComboBox*, kPwmOutputs> cmbAcoustic{};
    std::array<QComboBox*, kFans> cmbFanType{};
    std::array<QLineEdit*, kFans> txtTach{};
    std::array<OptionButton*, kFans> optTwoWire{};
    std::array<OptionButton*, kFans> optThreeWire{};
    std::array<QComboBox*, kFans> cmbPulsesAct{};
    std::array<QComboBox*, kFans> cmbPulses{};
    std::array<QPushButton*, kFans> cmdAuto{};
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildTab(int index);
    void connectTab(int index);
    // The controls of one index, and Apply, set from the model without raising any change.
    void mirror(int index);
    void mirrorApply();
    // A user edit: the model takes the value and flags it.
    void edited(FanSetting setting, int index);
    // OK and Cancel: the dialog unloaded; during a detection only the detection is cancelled.
    void unloadOrCancel();
    void cancelDetection();
    void detectionEnded(int index, std::optional<int16_t> result);

    Program& program_;
    SwitchesTachWiring wiring_;
    FanConfig model_;
    bool mirroring_ = false;
    bool detecting() const { return busyCursor_.has_value(); }
    std::optional<WaitCursor> busyCursor_;  // while a detection runs
};

// "Configure Fans...": the dialog opened modeless, with "Configure Temps..." disabled while it is
// open.
void openFanConfig(Program& program, QPushButton& configureTemps);

}  // namespace qx::app
