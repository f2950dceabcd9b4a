/*
 * Builds and runs the main window: a tab control holding the four tab objects, the two form
 * timers, and the program-wide defaults that its load writes into ProgramState. The constructor
 * wires tab clicks to each tab's own set-up and wires both timers' ticks through runLinkTick.
 * Form_Load sets up the board objects, fills the defaults, reads the fan pulse counts from the
 * chip and syncs the switches, in that order. Most MainWindowParts and FanToolsHost members only
 * forward to a tab or a timer. Closing stops both timers and queues the unload, which closes the
 * listed windows and then ends the program.
 */
#include "evalapp/mainwindow/main_form.h"

#include <QCloseEvent>

#include "common/number_text.h"
#include "evalapp/link/link_calls.h"
#include "evalapp/link/program.h"
#include "evalapp/link/register_fields.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/main_tab.h"
#include "evalapp/mainwindow/read_write_tab.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"
#include "evalapp/ui/program_end.h"
#include "evalapp/ui/window_placement.h"
#include "platform/controls/lamp.h"
#include "platform/controls/strip_chart.h"
#include "platform/controls/tab_control.h"
#include "platform/host/host.h"

namespace qx::app {

MainForm::MainForm(Program& program) : QtProgramWindow(program.calls), program_(program)
{
    setObjectName(kName);
    markAsMainWindow(*this);  // the program's other windows open over it
    setWindowTitle(host::kProgramTitle);

    // The tab control becomes the central widget below, so the four tabs fill the window.
    Main_Form_Tab = new controls::TabControl(this);
    Main_Form_Tab->setObjectName("Main_Form_Tab");
    mainTab_ = new MainTab(*this);
    readWriteTab_ = new ReadWriteTab(*this);
    visualDisplayTab_ = new VisualDisplayTab(*this);
    // visualDisplayTab_ must exist before controlTab_, because ControlTab's constructor takes a
    // reference to it.
    controlTab_ = new ControlTab(*this, *visualDisplayTab_);
    Main_Form_Tab->addTab(mainTab_, "Main");
    Main_Form_Tab->addTab(readWriteTab_, "Read/Write");
    Main_Form_Tab->addTab(visualDisplayTab_, "Visual Display");
    Main_Form_Tab->addTab(controlTab_, "Control ");
    // The first tab is selected before the Click connection below exists, so no tab set-up runs
    // for this selection.
    Main_Form_Tab->Tab(kMainTab);
    setCentralWidget(Main_Form_Tab);

    visual_timer = new FormTimer(this);
    visual_timer->setObjectName("visual_timer");
    visual_timer->Interval(50);
    Timer3 = new FormTimer(this);
    Timer3->setObjectName("Timer3");
    Timer3->Enabled(true);
    connect(Timer3, &FormTimer::Timer, this,
            [this] { runLinkTick(*Timer3, [this] { readWriteTab_->Timer3_Timer(); }); });

    resize(900, 620);
    // The switches get the visual display tab here, and the destructor hands them nullptr again,
    // so they do not outlive the tab with a pointer to it.
    program_.switches.setDisplay(visualDisplayTab_);
    // The user changes tabs only once the window is shown, after its load.
    connect(Main_Form_Tab, &controls::TabControl::Click, this,
            selectionHandler(Main_Form_Tab, [this](int previousTab) { Main_Form_Tab_Click(previousTab); }));
    // Moving the pointer over the tab strip puts back the arrow pointer that a control may have
    // changed.
    connect(Main_Form_Tab, &controls::TabControl::MouseMove, this, [this] { move_mouse_away(); });
    // The poll skips a tick while a link call is in progress; a failing tick stops it.
    connect(visual_timer, &FormTimer::Timer, this,
            [this] { runLinkTick(*visual_timer, [this] { visual_timer_Timer(); }); });
}

MainForm::~MainForm() { program_.switches.setDisplay(nullptr); }

// ---- The window in the program -----------------------------------------------------------------

void MainForm::closeEvent(QCloseEvent* event)
{
    // The timers stop first; when a link call is in progress the unload runs once the handler that
    // made it returns or stops at a box, ahead of every action that waits.
    visual_timer->Enabled(false);
    Timer3->Enabled(false);
    event->accept();
    // The close is accepted at once, and the registry's unload of this window is queued instead of
    // running inside the event.
    runUrgently([this] { program_.windows.unload(kName); });
}

// ---- Load --------------------------------------------------------------------------------------

void MainForm::Form_Load()
{
    ProgramState& s = program_.state;
    // The board objects get their device addresses before the load's last step syncs the switches
    // to the configuration.
    Create_Board_Objects();
    s.Hover_Reg_Index = 1;
    s.Slider_PWM = 1;
    s.Prochot_Mode = 1;
    s.Therm_Read_Time = 1.0f;
    // Set_Up_OpPoint_Display returns early unless this flag is true, so setting it here means the
    // op-point display is always set up at load.
    s.Show_Op_Point = true;
    Set_Up_OpPoint_Display();
    s.Cycle_Code.fill(1);
    s.Pulses_Actual.fill(1.0f);
    s.Fan_Label = {"Fan1", "Fan2", "Fan3", "Fan4"};
    s.Temp_Label = {"Local", "Remote1", "Remote2"};
    s.VID_Enable.fill(false);
    // Every zone starts with the same wizard values: 30, 60 and 90 for the three temperatures, 60
    // for the mid PWM, and use mode 2.
    for (int z = 0; z < kZones; ++z) {
        s.Wiz_Min_Temp[static_cast<size_t>(z)] = 30;
        s.Wiz_Mid_Temp[static_cast<size_t>(z)] = 60;
        s.Wiz_Max_Temp[static_cast<size_t>(z)] = 90;
        s.Wiz_PWM_Mid[static_cast<size_t>(z)] = 60;
        s.Wiz_Fix_Mode[static_cast<size_t>(z)] = 0;
        s.Wiz_Use_Mode[static_cast<size_t>(z)] = 2;
    }
    // These are the factors that frmPowerVars shows when it loads, and they stay until its Apply
    // replaces them.
    s.Power_Scale = 0.0125f;
    s.Power_Offset = 1.0f;
    Set_Log_Defaults();
    // This is a link call made during the load.
    Read_Fan_Pulses();
    visualDisplayTab_->Init_Strip_Markers();
    program_.switches.Sync_Switches_To_Config();
}

void MainForm::Create_Board_Objects()
{
    program_.Switch_U3.DeviceAddress(switchAddress(SwitchDevice::U3));
    program_.Switch_U4.DeviceAddress(switchAddress(SwitchDevice::U4));
    program_.Switch_U5.DeviceAddress(switchAddress(SwitchDevice::U5));
    program_.Switch_U6.DeviceAddress(switchAddress(SwitchDevice::U6));
    program_.Heater_1.HeaterNumber(1);
    program_.Heater_1.HeaterOn(false);
    program_.Heater_2.HeaterNumber(2);
    program_.Heater_2.HeaterOn(false);
}

void MainForm::Set_Up_OpPoint_Display()
{
    if (!program_.state.Show_Op_Point) return;
    // Dynamic Tmin starts on for every zone, and the three read/write entries 85, 86 and 87 are
    // shown.
    program_.state.Dyn_Tmin_On.fill(true);
    for (int position : {85, 86, 87}) readWriteTab_->showEntry(position, true);
    visualDisplayTab_->showZoneLabels();
}

void MainForm::Set_Log_Defaults()
{
    // Texts in the program state are UTF-8; the files that carry them convert them.
    const char* columns[] = {"Int(°C)", "Ext1(°C)", "Ext2(°C)", "PWM1(%)",  "PWM2(%)",
                             "PWM3(%)", "Fan1 RPM", "Fan2 RPM", "Fan3 RPM", "Fan4 RPM"};
    // Log_Column must hold at least ten entries, one for each title copied here in order.
    for (size_t i = 0; i < std::size(columns); ++i) program_.state.Log_Column[i] = columns[i];
}

void MainForm::Read_Fan_Pulses()
{
    ProgramState& s = program_.state;
    // A single register read holds the field of every fan. Each fan's pulses per revolution is its
    // field plus one, so a field of 0 gives 1.0 and a field of 3 gives 4.0.
    const int value = program_.link.read(reg::FanPulsesPerRevolution);
    for (size_t fan = 0; fan < kFans; ++fan)
        s.Pulses_Measured[fan] = static_cast<float>(reg::FanPulses[fan].get(value) + 1);
}

// ---- Tabs --------------------------------------------------------------------------------------

void MainForm::Main_Form_Tab_Click(int /*previousTab*/)
{
    // Only the tab now in front matters, and previousTab is ignored. An index outside the four
    // tabs does nothing.
    switch (Main_Form_Tab->Tab()) {
    case kMainTab: mainTab_->Tab_SetUp(); break;
    case kReadWriteTab: readWriteTab_->Tab_SetUp(); break;
    case kVisualDisplayTab: visualDisplayTab_->Tab_SetUp(); break;
    case kControlTab: controlTab_->Tab_SetUp(); break;
    default: break;
    }
}

void MainForm::visual_timer_Timer()
{
    // The THERM# period text on the Control tab is parsed again on every tick, so an edit to it
    // takes effect on the next tick.
    visualDisplayTab_->visual_timer_Timer(numberOf(controlTab_->txtProcTime->text().toStdString()));
}

bool MainForm::pollRunning() const { return visual_timer->Enabled(); }

void MainForm::pollTimer(bool enabled) { visual_timer->Enabled(enabled); }

void MainForm::pollInterval(int milliseconds) { visual_timer->Interval(milliseconds); }

void MainForm::readTimer(bool enabled) { Timer3->Enabled(enabled); }

void MainForm::readTimerInterval(int milliseconds) { Timer3->Interval(milliseconds); }

void MainForm::Get_PWM_Values() { visualDisplayTab_->Get_PWM_Values(); }

// ---- Board control -----------------------------------------------------------------------------

void MainForm::Set_Up_Board_Switches() { controlTab_->Set_Up_Board_Switches(); }

void MainForm::SetUp_TH5V_Bit() { controlTab_->SetUp_TH5V_Bit(); }

void MainForm::optPROCHOT_Click() { controlTab_->optPROCHOT_Click(); }

// The two overloads read and set the Value of the Control tab's heater check box.
int MainForm::chkHeat1() { return controlTab_->chkHeat1->Value(); }

void MainForm::chkHeat1(int value) { controlTab_->chkHeat1->Value(value); }

void MainForm::enableConfigFans() { controlTab_->cmdConfigFans->setEnabled(true); }

void MainForm::Show_Board_Panel() { controlTab_->Show_Board_Panel(); }

// ---- Unload ------------------------------------------------------------------------------------

// The windows that close with the main window, each with its own close action, in this order;
// then the program ends at once and every other window closes without its close action.
void MainForm::Form_Unload()
{
    for (const char* name : {"frmEasySetup", "frmSaveReg", "frmSwitchAccess", "frmAutoDetect", "frmOpPoint"})
        runUrgently([this, name] { program_.windows.unload(name); });
    // endProgram runs directly, after the five unloads above have only been queued.
    endProgram(program_);
}

StartUpWindow& mainFormAtStartUp(Program& program) { return program.windows.get<MainForm>(); }

}  // namespace qx::app
