// The "Control " tab: the command buttons of the program's other windows, the THERM# period,
// the board control (pin functions of the chip's two shared pins, the diode-sensor switches and
// the heaters), the VID bits, and the register files and the log.
//
// Board control works the evaluation board's switch devices and heaters by the rules of
// evalapp/link/board.h, through its BoardPanel:
//   "SMBAlert/PWM2"  kAlertPwm2Pin: U5 D closed = SMBALERT output, E closed = PWM2 output; Config3
//                    bit 0
//   "Sensors"        kDiodeSwitches: U4 A-C diode 1, D-F diode 2 (all three closed = enabled)
//   "Heaters"        heater 1 and 2 (parallel-port data lines 4 and 5)
//   "SMBAlert/2.5V"  kAlert25VPin: U4 G closed = SMBALERT output, H closed = 2.5V input; Config4
//                    bit 0
//   "VID Bits"       vidSwitch: U3 A-E = VID lines 0-4; a ticked box (closed switch) is a 0 on its
//                    line
// (optPROCHOT and optTach4 keep their names although they work the SMBAlert/2.5V pin.)
//
// Every handler runs when its control's value changes, by the user or by the program: an option
// when it becomes selected, a check box whose value changes. A check box counts as ticked only at
// value 1 (2, grey, counts as clear).
#pragma once

#include <array>
#include <cstdint>

#include <QWidget>

#include "evalapp/link/board.h"
#include "evalapp/ui/handler_boundary.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qx::app {

class CheckBox;
class ClickLabel;
class MainWindowParts;
class OptionButton;
class Program;

class ControlTab : public QWidget, public Handlers {
    Q_OBJECT
public:
    // The board panel shows the pin functions' consequences on display (the "Visual Display" tab).
    ControlTab(MainWindowParts& form, BoardDisplay& display);

    // Set-up when the tab comes to the front: the THERM# period into its box, then the board
    // controls refreshed from the devices.
    void Tab_SetUp();

    // Board control.
    void optSMBAlert_Click();
    void optPWM2_Click();
    void optPROCHOT_Click();
    void optTach4_Click();
    void chkSensor1_Click();
    void chkSensor2_Click();
    void chkVID_Click(int index);
    void chkHeat1_Click();
    void chkHeat2_Click();
    void Set_Up_Board_Switches();
    void SetUp_TH5V_Bit();
    void Show_Board_Panel();

    void txtProcTime_Change();
    // "Configure Temps...": the automatic fan-control window when a fan follows a temperature zone.
    void cmdAuto_Click();

    QPushButton* cmdPowerVariables = nullptr;
    QLineEdit* txtProcTime = nullptr;
    QPushButton* cmdOpPoint = nullptr;
    QPushButton* cmdAuto = nullptr;
    QPushButton* cmdManual = nullptr;
    QPushButton* cmdConfigFans = nullptr;
    OptionButton* optSMBAlert = nullptr;
    OptionButton* optPWM2 = nullptr;
    CheckBox* chkSensor1 = nullptr;
    CheckBox* chkSensor2 = nullptr;
    CheckBox* chkHeat1 = nullptr;
    CheckBox* chkHeat2 = nullptr;
    OptionButton* optPROCHOT = nullptr;
    OptionButton* optTach4 = nullptr;
    std::array<CheckBox*, 5> chkVID{};
    QPushButton* cmdSaveRegisters = nullptr;
    QPushButton* cmdRecall = nullptr;
    QPushButton* cmdLogStart = nullptr;
    QPushButton* MakeLog_CMD = nullptr;  // hidden
    CheckBox* Check3 = nullptr;
    QLineEdit* Text1 = nullptr;
    ClickLabel* Label1 = nullptr;   // "Logged:"
    ClickLabel* Label13 = nullptr;  // "Lines"
    ClickLabel* Label14 = nullptr;  // the row count
    ClickLabel* Label15 = nullptr;  // "Delay(Sec):"
    ClickLabel* Label17 = nullptr;  // "sec"

private:
    QWidget* buildBoardControl();
    QWidget* buildVidBits();
    QWidget* buildFileAccess();

    MainWindowParts& form_;
    Program& program_;
    BoardPanel board_;
};

}  // namespace qx::app
