/*
 * Builds the main window's control tab in three columns: power and read-time settings with the fan
 * tools, board control with VID bits, and file access with logging. Clicks go through handler() to
 * other windows via the registry, or to board_, which works on the link and the four switch
 * devices U3..U6. Tab_SetUp fills the read time and calls Show_Board_Panel. Show_Board_Panel reads
 * the switches and sets each control from what the devices hold. The build helpers must run before
 * the connects in the constructor, because they create the controls being connected.
 */
#include "evalapp/mainwindow/control_tab.h"

#include <algorithm>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/number_text.h"
#include "evalapp/fantools/auto_wiz.h"
#include "evalapp/fantools/fan_config_form.h"
#include "evalapp/fantools/op_point_form.h"
#include "evalapp/link/program.h"
#include "evalapp/link/register_file.h"
#include "evalapp/mainwindow/log_controls.h"
#include "evalapp/mainwindow/main_window_parts.h"
#include "evalapp/mainwindow/power_vars_form.h"
#include "evalapp/mainwindow/save_registers_form.h"
#include "evalapp/mainwindow/switch_access.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"

namespace qx::app {

namespace {

// Gives each button the control name used for it on the form.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

// board_ is built from the link, the four switch objects and the display. Every board-control
// click below goes through it.
ControlTab::ControlTab(MainWindowParts& form, BoardDisplay& display)
    : Handlers(form.program().calls),
      form_(form),
      program_(form.program()),
      board_(program_.link, program_.Switch_U3, program_.Switch_U4, program_.Switch_U5, program_.Switch_U6, display)
{
    setObjectName("ControlTab");

    cmdPowerVariables = makeButton(this, "cmdPowerVariables", "Power Conversion Variables");
    auto* thermFrame = new QGroupBox("Set THERM# Read Time", this);
    {
        // The "1" is only a starting text; Tab_SetUp replaces it with Therm_Read_Time.
        txtProcTime = new QLineEdit("1", thermFrame);
        txtProcTime->setObjectName("txtProcTime");
        txtProcTime->setFixedWidth(60);
        Label17 = new ClickLabel("sec", thermFrame);
        Label17->setObjectName("Label17");
        auto* row = new QHBoxLayout(thermFrame);
        row->addWidget(txtProcTime);
        row->addWidget(Label17);
        row->addStretch();
    }
    cmdOpPoint = makeButton(this, "cmdOpPoint", "Operating Point Demo");
    auto* fanFrame = new QGroupBox("Fan Configuration", this);
    {
        cmdAuto = makeButton(fanFrame, "cmdAuto", "Configure Temps...");
        cmdManual = makeButton(fanFrame, "cmdManual", "Switch Access...");
        cmdConfigFans = makeButton(fanFrame, "cmdConfigFans", "Configure Fans...");
        auto* col = new QVBoxLayout(fanFrame);
        col->addWidget(cmdAuto);
        col->addWidget(cmdManual);
        col->addWidget(cmdConfigFans);
    }

    auto* col1 = new QVBoxLayout;
    col1->addWidget(cmdPowerVariables);
    col1->addWidget(thermFrame);
    col1->addWidget(cmdOpPoint);
    col1->addWidget(fanFrame);
    col1->addStretch();

    auto* col2 = new QVBoxLayout;
    // The build helpers are called here, before the connects, because the connects use the
    // pointers they set (optSMBAlert, chkVID, cmdSaveRegisters, ...).
    col2->addWidget(buildBoardControl());
    col2->addWidget(buildVidBits());
    col2->addStretch();

    auto* col3 = new QVBoxLayout;
    col3->addWidget(buildFileAccess());
    col3->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(col1);
    layout->addLayout(col2);
    layout->addLayout(col3);

    connect(cmdOpPoint, &QPushButton::clicked, this, handler([this] { program_.windows.open<frmOpPoint>(); }));
    connect(cmdManual, &QPushButton::clicked, this, handler([this] { cmdManual_Click(program_); }));
    // Fires on every text change, including the setText in Tab_SetUp, so each edit writes
    // Therm_Read_Time at once.
    connect(txtProcTime, &QLineEdit::textChanged, this, handler([this] { txtProcTime_Change(); }));
    connect(cmdConfigFans, &QPushButton::clicked, this, handler([this] { openFanConfig(program_, *cmdAuto); }));
    connect(cmdAuto, &QPushButton::clicked, this, handler([this] { cmdAuto_Click(); }));
    connect(optSMBAlert, &OptionButton::Click, this, handler([this] { optSMBAlert_Click(); }));
    connect(optPWM2, &OptionButton::Click, this, handler([this] { optPWM2_Click(); }));
    connect(optPROCHOT, &OptionButton::Click, this, handler([this] { optPROCHOT_Click(); }));
    connect(optTach4, &OptionButton::Click, this, handler([this] { optTach4_Click(); }));
    connect(chkSensor1, &CheckBox::Click, this, handler([this] { chkSensor1_Click(); }));
    connect(chkSensor2, &CheckBox::Click, this, handler([this] { chkSensor2_Click(); }));
    connect(chkHeat1, &CheckBox::Click, this, handler([this] { chkHeat1_Click(); }));
    connect(chkHeat2, &CheckBox::Click, this, handler([this] { chkHeat2_Click(); }));
    // Each VID box captures its own bit index i by value, so the handler knows which switch to
    // change.
    for (int i = 0; i < static_cast<int>(chkVID.size()); ++i)
        connect(chkVID[static_cast<size_t>(i)], &CheckBox::Click, this, handler([this, i] { chkVID_Click(i); }));
    // Mouse moves over these labels call move_mouse_away directly rather than through handler().
    for (ClickLabel* l : {Label1, Label13, Label14, Label15, Label17})
        connect(l, &ClickLabel::MouseMove, this, [this] { form_.move_mouse_away(); });
    connect(cmdSaveRegisters, &QPushButton::clicked, this, handler([this] { program_.windows.open<frmSaveReg>(); }));
    connect(cmdRecall, &QPushButton::clicked, this,
            handler([this] { recallRegisterFile(program_.state, program_.link); }));
    connect(cmdPowerVariables, &QPushButton::clicked, this, handler([this] { program_.windows.open<frmPowerVars>(); }));
    // "Make New Log", Check3 and the delay box.
    new LogControlsView(LogControlWidgets{.cmdLogStart = cmdLogStart,
                                          .MakeLog_CMD = MakeLog_CMD,
                                          .Check3 = Check3,
                                          .Text1 = Text1,
                                          .Label1 = Label1,
                                          .Label13 = Label13,
                                          .Label14 = Label14},
                        form_, this);
}

// Builds four frames in a 2x2 grid: SMBAlert/PWM2 top left, Sensors top right, Heaters bottom
// right and SMBAlert/2.5V bottom left.
QWidget* ControlTab::buildBoardControl()
{
    auto* board = new QGroupBox("Board Control", this);
    auto frame = [board](const QString& caption) { return new QGroupBox(caption, board); };

    QGroupBox* alertPwm2 = frame("SMBAlert/PWM2");
    optSMBAlert = new OptionButton("SMBAlert Enabled", alertPwm2);
    optSMBAlert->setObjectName("optSMBAlert");
    optPWM2 = new OptionButton("PWM2 Enabled", alertPwm2);
    optPWM2->setObjectName("optPWM2");
    // The two options of one pin are grouped together; the second pair below is grouped the same
    // way.
    OptionButton::group({optSMBAlert, optPWM2});

    QGroupBox* sensors = frame("Sensors");
    chkSensor1 = new CheckBox("Diode1 Enabled", sensors);
    chkSensor1->setObjectName("chkSensor1");
    chkSensor2 = new CheckBox("Diode2 Enabled", sensors);
    chkSensor2->setObjectName("chkSensor2");

    QGroupBox* heaters = frame("Heaters");
    chkHeat1 = new CheckBox("Heater1 Enabled", heaters);
    chkHeat1->setObjectName("chkHeat1");
    chkHeat2 = new CheckBox("Heater2 Enabled", heaters);
    chkHeat2->setObjectName("chkHeat2");

    QGroupBox* alert25 = frame("SMBAlert/2.5V");
    optPROCHOT = new OptionButton("SMBAlert Enabled", alert25);
    optPROCHOT->setObjectName("optPROCHOT");
    optTach4 = new OptionButton("2.5V Enabled", alert25);
    optTach4->setObjectName("optTach4");
    OptionButton::group({optPROCHOT, optTach4});

    auto fill = [](QGroupBox* box, QWidget* a, QWidget* b) {
        auto* col = new QVBoxLayout(box);
        col->addWidget(a);
        col->addWidget(b);
    };
    fill(alertPwm2, optSMBAlert, optPWM2);
    fill(sensors, chkSensor1, chkSensor2);
    fill(heaters, chkHeat1, chkHeat2);
    fill(alert25, optPROCHOT, optTach4);

    auto* grid = new QGridLayout(board);
    grid->addWidget(alertPwm2, 0, 0);
    grid->addWidget(sensors, 0, 1);
    grid->addWidget(heaters, 1, 1);
    grid->addWidget(alert25, 1, 0);
    return board;
}

QWidget* ControlTab::buildVidBits()
{
    auto* vid = new QGroupBox("VID Bits", this);
    auto* grid = new QGridLayout(vid);
    // Each box has its bit number above it (4 at the left), centred in the same column.
    for (int i = 4; i >= 0; --i) {
        auto* number = new QLabel(QString::number(i), vid);
        number->setObjectName(indexed("lblVID", i));
        number->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        grid->addWidget(number, 0, 4 - i, Qt::AlignHCenter);
        auto* box = new CheckBox(QString(), vid);
        box->setObjectName(indexed("chkVID", i));
        chkVID[static_cast<size_t>(i)] = box;
        grid->addWidget(box, 1, 4 - i, Qt::AlignHCenter);
    }
    // The legend spans the five box columns. Column 5 takes the spare width, so the boxes stay
    // packed at the left.
    grid->addWidget(new QLabel("Checked=0,  Unchecked=1", vid), 2, 0, 1, 5);
    grid->setColumnStretch(5, 1);
    return vid;
}

QWidget* ControlTab::buildFileAccess()
{
    auto* files = new QGroupBox("File Access", this);

    auto* saveRecall = new QGroupBox("Save/Recall", files);
    cmdSaveRegisters = makeButton(saveRecall, "cmdSaveRegisters", "Save Register Values...");
    cmdRecall = makeButton(saveRecall, "cmdRecall", "Recall Previous Setup...");
    {
        auto* col = new QVBoxLayout(saveRecall);
        col->addWidget(cmdSaveRegisters);
        col->addWidget(cmdRecall);
    }

    auto* log = new QGroupBox("Log Data To File", files);
    cmdLogStart = makeButton(log, "cmdLogStart", "Make New Log");
    MakeLog_CMD = makeButton(log, "MakeLog_CMD", "Make New Log");
    // This hidden button shares cmdLogStart's caption and grid cell.
    MakeLog_CMD->hide();
    Check3 = new CheckBox("Not Logging to File", log);
    Check3->setObjectName("Check3");
    Check3->Value(2);
    Check3->setEnabled(false);
    // These labels are ClickLabels so that the constructor can connect their MouseMove signals.
    auto label = [log](const char* name, const QString& text) {
        auto* l = new ClickLabel(text, log);
        l->setObjectName(name);
        return l;
    };
    Label15 = label("Label15", "Delay(Sec):");
    Text1 = new QLineEdit(".1", log);
    Text1->setObjectName("Text1");
    Text1->setFixedWidth(60);
    Label1 = label("Label1", "Logged:");
    Label1->setEnabled(false);
    Label14 = label("Label14", "0");
    Label13 = label("Label13", "Lines");
    Label13->setEnabled(false);
    {
        auto* grid = new QGridLayout(log);
        grid->addWidget(cmdLogStart, 0, 0, 1, 3);
        grid->addWidget(MakeLog_CMD, 0, 0, 1, 3);
        grid->addWidget(Check3, 1, 0, 1, 3);
        grid->addWidget(Label15, 2, 0);
        grid->addWidget(Text1, 2, 1);
        grid->addWidget(Label1, 3, 0);
        grid->addWidget(Label14, 3, 1);
        grid->addWidget(Label13, 3, 2);
    }

    auto* col = new QVBoxLayout(files);
    col->addWidget(saveRecall);
    col->addWidget(log);
    return files;
}

// ---- Tab set-up --------------------------------------------------------------------------------

void ControlTab::Tab_SetUp()
{
    // setText fires textChanged, so txtProcTime_Change writes the value shown back into
    // Therm_Read_Time.
    txtProcTime->setText(QString::fromStdString(numberText(program_.state.Therm_Read_Time)));
    Show_Board_Panel();
}

void ControlTab::txtProcTime_Change()
{
    // The box text is parsed with numberOf and narrowed to float.
    program_.state.Therm_Read_Time = static_cast<float>(numberOf(txtProcTime->text().toStdString()));
}

// ---- Automatic fan control --------------------------------------------------------------------

void ControlTab::cmdAuto_Click()
{
    // get creates and loads the wizard if it is not already loaded. If no zone has fans, the
    // wizard is unloaded again so it does not stay loaded.
    frmAutoWiz& wizard = program_.windows.get<frmAutoWiz>();
    const auto& zones = program_.state.Zone_Has_Fans;
    // Opens the wizard when at least one entry of Zone_Has_Fans is true. Fan configuration is
    // disabled while the wizard is shown, and the wizard plots its response after it appears.
    if (std::find(zones.begin(), zones.end(), true) != zones.end()) {
        cmdConfigFans->setEnabled(false);
        wizard.showModeless();
        wizard.Plot_Fan_Response();
        return;
    }
    host::messageBox("There are no Fans under Auto Control");
    program_.windows.unload(frmAutoWiz::kName);
}

// ---- Board control -----------------------------------------------------------------------------

void ControlTab::optSMBAlert_Click() { board_.choosePinFunction(kAlertPwm2Pin, true, optSMBAlert->Value()); }

// The bool picks which of the pin's two functions the option stands for: true for the SMBAlert
// options, false for PWM2 and 2.5V. Show_Board_Panel reads the same pairs back through routes.
void ControlTab::optPWM2_Click() { board_.choosePinFunction(kAlertPwm2Pin, false, optPWM2->Value()); }

void ControlTab::optPROCHOT_Click() { board_.choosePinFunction(kAlert25VPin, true, optPROCHOT->Value()); }

void ControlTab::optTach4_Click() { board_.choosePinFunction(kAlert25VPin, false, optTach4->Value()); }

// A value of 1 means the box is checked, and setSwitches receives that as true.
void ControlTab::chkSensor1_Click() { board_.setSwitches(kDiodeSwitches[0], chkSensor1->Value() == 1); }

void ControlTab::chkSensor2_Click() { board_.setSwitches(kDiodeSwitches[1], chkSensor2->Value() == 1); }

void ControlTab::chkVID_Click(int index)
{
    // at() checks the index against the five VID boxes. vidSwitch maps the same bit index used
    // when painting.
    board_.setSwitches(vidSwitch(index), chkVID.at(static_cast<size_t>(index))->Value() == 1);
}

// The heaters are driven through the Heater objects, not through board_.
void ControlTab::chkHeat1_Click() { program_.Heater_1.HeaterOn(chkHeat1->Value() == 1); }

void ControlTab::chkHeat2_Click() { program_.Heater_2.HeaterOn(chkHeat2->Value() == 1); }

// Delegates to board_, like SetUp_TH5V_Bit below.
void ControlTab::Set_Up_Board_Switches() { board_.Set_Up_Board_Switches(); }

void ControlTab::SetUp_TH5V_Bit() { board_.SetUp_TH5V_Bit(); }

void ControlTab::Show_Board_Panel()
{
    // Reads the devices first, so routes and closed answer from the bytes just read.
    board_.readSwitches();
    // Each control takes the device object's state at the moment it is set: a handler run by an
    // earlier control may have changed it.
    optPWM2->Value(board_.routes(kAlertPwm2Pin, false));
    optSMBAlert->Value(board_.routes(kAlertPwm2Pin, true));
    optPROCHOT->Value(board_.routes(kAlert25VPin, true));
    optTach4->Value(board_.routes(kAlert25VPin, false));
    // The check boxes are set to 1 for a closed switch and 0 for an open one.
    chkSensor1->Value(board_.closed(kDiodeSwitches[0]) ? 1 : 0);
    chkSensor2->Value(board_.closed(kDiodeSwitches[1]) ? 1 : 0);
    for (int i = 0; i < static_cast<int>(chkVID.size()); ++i)
        chkVID[static_cast<size_t>(i)]->Value(board_.closed(vidSwitch(i)) ? 1 : 0);
    // The heater boxes reflect the Heater objects' state, not a switch device.
    chkHeat1->Value(program_.Heater_1.HeaterOn() ? 1 : 0);
    chkHeat2->Value(program_.Heater_2.HeaterOn() ? 1 : 0);
}

}  // namespace qx::app
