// The main window: four tabs ("Main", "Read/Write", "Visual Display", "Control "), each a class of
// its own, the board objects and the program-wide defaults set by its load, the window's timers,
// and the close that ends the program.
#pragma once

#include <QMainWindow>

#include "evalapp/fantools/fan_tools_host.h"
#include "evalapp/link/board.h"
#include "evalapp/link/window_registry.h"
#include "evalapp/mainwindow/main_window_parts.h"
#include "evalapp/ui/form_timer.h"
#include "evalapp/ui/program_window.h"
#include "evalapp/ui/start_up_window.h"

namespace qx::controls {
class TabControl;
}

namespace qx::app {

class Program;
class MainTab;
class ReadWriteTab;
class VisualDisplayTab;
class ControlTab;

class MainForm : public QtProgramWindow<QMainWindow>,
                 public StartUpWindow,
                 public FanToolsHost,
                 public MainWindowParts {
    Q_OBJECT
public:
    static constexpr const char* kName = "MainForm";
    static constexpr int kMainTab = 0;
    static constexpr int kReadWriteTab = 1;
    static constexpr int kVisualDisplayTab = 2;
    static constexpr int kControlTab = 3;

    explicit MainForm(Program& program);
    ~MainForm() override;

    // MainWindowParts: what its pieces ask of it.
    Program& program() override { return program_; }
    void windowCursor(Qt::CursorShape shape) override { setCursor(shape); }
    bool pollRunning() const override;
    void pollTimer(bool enabled) override;
    void pollInterval(int milliseconds) override;
    void readTimer(bool enabled) override;
    void readTimerInterval(int milliseconds) override;
    void Get_PWM_Values() override;

    // ProgramWindow
    void Form_Load() override;
    void Form_Unload() override;
    // ProgramWindow and StartUpWindow
    void showModeless() override { QtProgramWindow::showModeless(); }

    // The load's steps.
    void Create_Board_Objects();
    void Set_Up_OpPoint_Display();
    void Set_Log_Defaults();
    void Read_Fan_Pulses();

    // The per-tab set-up, run when the user brings another tab to the front.
    void Main_Form_Tab_Click(int previousTab);

    // The monitoring poll's tick (on the "Visual Display" tab), over the THERM# period typed on the
    // "Control " tab.
    void visual_timer_Timer();

    // Board control (the "Control " tab): the default switch set-up (StartUpWindow and
    // MainWindowParts), the Configuration 4 fix-up of the start-up (StartUpWindow), and the refresh
    // of the tab's controls from the devices.
    void Set_Up_Board_Switches() override;
    void SetUp_TH5V_Bit() override;
    void Show_Board_Panel();

    // FanToolsHost: the Control tab's controls the fan tools drive.
    void optPROCHOT_Click() override;
    int chkHeat1() override;
    void chkHeat1(int value) override;
    void enableConfigFans() override;

    MainTab& mainTab() { return *mainTab_; }
    ReadWriteTab& readWriteTab() { return *readWriteTab_; }
    VisualDisplayTab& visualDisplayTab() { return *visualDisplayTab_; }
    ControlTab& controlTab() { return *controlTab_; }

    controls::TabControl* Main_Form_Tab = nullptr;
    // The monitoring poll (50 ms, stopped at design) and the continuous register read (enabled,
    // interval 0 at design: it never ticks until given an interval).
    FormTimer* visual_timer = nullptr;
    FormTimer* Timer3 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Program& program_;
    MainTab* mainTab_ = nullptr;
    ReadWriteTab* readWriteTab_ = nullptr;
    VisualDisplayTab* visualDisplayTab_ = nullptr;
    ControlTab* controlTab_ = nullptr;
};

// The main window as the start-up hands over to it, created and loaded at its first reference.
StartUpWindow& mainFormAtStartUp(Program& program);

}  // namespace qx::app
