#include "evalapp/tests/window_tour.h"

#include <array>
#include <stdexcept>

#include <QApplication>
#include <QTabWidget>

#include "evalapp/fantools/auto_detect_form.h"
#include "evalapp/fantools/auto_wiz.h"
#include "evalapp/fantools/fan_config_form.h"
#include "evalapp/fantools/op_point_form.h"
#include "evalapp/link/register_map.h"
#include "evalapp/mainwindow/about_form.h"
#include "evalapp/mainwindow/easy_setup.h"
#include "evalapp/mainwindow/log_select_form.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/main_tab.h"
#include "evalapp/mainwindow/power_vars_form.h"
#include "evalapp/mainwindow/read_write_tab.h"
#include "evalapp/mainwindow/save_registers_form.h"
#include "evalapp/mainwindow/switch_access.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/form_timer.h"
#include "evalapp/wizard/init_form.h"
#include "platform/controls/strip_chart.h"
#include "platform/controls/tab_control.h"

namespace qx::app::testing {

namespace {

template <class W>
W& opened(AppTest& test)
{
    W* w = test.program().windows.find<W>();
    if (!w) throw std::runtime_error(std::string(W::kName) + " did not open");
    return *w;
}

constexpr int kConfiguration1 = 3;  // its place in the register list
constexpr int kVccItem = 10;        // of the display items

void showMainTab(MainForm& main, int tab)
{
    const int before = main.Main_Form_Tab->Tab();
    main.Main_Form_Tab->Tab(tab);
    main.Main_Form_Tab_Click(before);
}

}  // namespace

void tourEveryWindow(AppTest& test, const WindowVisit& visit)
{
    auto view = [&visit](QWidget& window, const std::string& name) {
        window.show();
        QApplication::processEvents();
        visit(window, name);
    };

    // The wizard, searching both media: a printer-port row and an SMBus row.
    test.startMachine("bridge=ich4,chip=0x5A,mbchip=0x5A");
    InitForm& wizard = test.openWizard();
    view(wizard, "wizard-1-welcome");
    test.click(wizard, "NextCMD");
    view(wizard, "wizard-2-medium");
    test.click(wizard, "NextCMD");
    view(wizard, "wizard-3-results");

    MainForm& main = test.startUp();
    const std::array<std::pair<int, const char*>, 4> tabs = {{{MainForm::kMainTab, "main-1-main"},
                                                              {MainForm::kReadWriteTab, "main-2-read-write"},
                                                              {MainForm::kVisualDisplayTab, "main-3-visual-display"},
                                                              {MainForm::kControlTab, "main-4-control"}}};
    for (const auto& [tab, name] : tabs) {
        showMainTab(main, tab);
        // The register with the longest bit name.
        if (tab == MainForm::kReadWriteTab) main.readWriteTab().read_writedisplaytext_Click(kConfiguration1);
        view(main, name);
    }

    showMainTab(main, MainForm::kVisualDisplayTab);
    test.click(main, "cmdViewEasy");
    view(opened<frmEasySetup>(test), "easy-setup-log");
    main.mainTab().Command3->click();
    view(opened<frmAbout>(test), "about");
    showMainTab(main, MainForm::kControlTab);

    // "Configure Fans...", each fan's tab, then the detection window of fan 1 while it detects.
    test.click(main, "cmdConfigFans");
    frmFanConfig& fans = opened<frmFanConfig>(test);
    for (int t = 0; t < fans.SSTab3->count(); ++t) {
        fans.SSTab3->setCurrentIndex(t);
        view(fans, "fan-config-" + std::to_string(t + 1));
    }
    fans.SSTab3->setCurrentIndex(0);
    test.program().link.write(reg::Config1, 0x01);  // monitoring on
    test.host.clock.advance(2.0);
    test.click(fans, "cmdAuto(0)");
    frmAutoDetect& detection = opened<frmAutoDetect>(test);
    view(detection, "auto-detect");
    detection.detection().cancel();
    test.host.runUntil([&test] { return test.program().windows.find<frmAutoDetect>() == nullptr; });
    test.click(fans, "cmdCancel");

    // "Configure Temps...": the three fans follow all three zones, each zone's high limit near
    // its THERM limit (100 °C) and its low limit at 10 °C; each zone with the operating point on
    // and the current temperature shown; OK writes them.
    for (uint8_t r : reg::PwmConfig)
        test.program().link.write(r, static_cast<int16_t>((test.program().link.read(r) & 0x1F) | 6 << 5));
    // The fans' minimum duties apart (20, 35 and 50 %), so each fan has curves of its own.
    const std::array<int16_t, 3> minimumDuties = {0x33, 0x59, 0x80};
    for (size_t n = 0; n < minimumDuties.size(); ++n)
        test.program().link.write(reg::PwmMinimumDuty[n], minimumDuties[n]);
    for (const auto& limit : reg::TemperatureLimit) {
        test.program().link.write(limit.low, 10);
        test.program().link.write(limit.high, 95);
    }
    test.click(main, "cmdAuto");
    frmAutoWiz& zones = opened<frmAutoWiz>(test);
    const std::array<const char*, 3> zoneNames = {"local", "remote1", "remote2"};
    for (int z = 0; z < 3; ++z) {
        const auto i = static_cast<size_t>(z);
        zones.SSTab1->Tab(z);
        zones.chkOpEn[i]->Value(1);
        zones.chkShowTemp[i]->Value(1);
        zones.Plot_Fan_Response();
        zones.Strip1[i]->redraw();
        view(zones, "auto-control-" + std::to_string(z + 1) + "-" + zoneNames[i]);
    }
    // Remote1's best fit: each fan's ideal and best-fit curves.
    zones.SSTab1->Tab(1);
    zones.optBestFit[1]->Value(true);
    zones.Plot_Fan_Response();
    zones.Strip1[1]->redraw();
    view(zones, "auto-control-4-remote1-best-fit");
    zones.optManual[1]->Value(true);
    test.click(zones, "cmdOk");  // the zones' settings written

    // "Operating Point Demo" after a minute of running with its heater on: every tick the main
    // window's poll, then the demo's.
    test.click(main, "cmdOpPoint");
    frmOpPoint& demo = opened<frmOpPoint>(test);
    QApplication::processEvents();  // drawn once, as the window has been long before its Start
    demo.chkHeatOn->Value(1);
    test.click(demo, "cmdGo");
    demo.tmrOpPoint->Enabled(false);  // ticked here
    for (int tick = 0; tick < 60 * 1000 / frmOpPoint::kTickMs; ++tick) {
        test.host.clock.advance(frmOpPoint::kTickMs / 1000.0);
        emit main.visual_timer->Timer();
        emit demo.tmrOpPoint->Timer();
    }
    demo.stpOpPoint->redraw();
    view(demo, "op-point-demo");
    // Then a tick with Remote1 at the operating point: two labels that want the same height.
    ProgramState& s = test.program().state;
    s.Temp_Reading[1] = 70.0f;
    s.Op_Point[1] = 70;
    s.Tmin_Value[1] = 50;
    s.Fan_RPM[0] = 2400.0f;
    demo.tmrOpPoint_Timer();
    demo.stpOpPoint->redraw();
    view(demo, "op-point-demo-at-the-operating-point");
    test.click(demo, "cmdGo");  // stop
    test.program().windows.unload(frmOpPoint::kName);

    // "Switch Access...", each tab.
    test.click(main, "cmdManual");
    frmSwitchAccess& switches = opened<frmSwitchAccess>(test);
    const std::array<const char*, 4> switchTabs = {"fans", "temp", "vid-spare", "pwm-tach"};
    for (int t = 0; t < switches.SSTab1->count(); ++t) {
        switches.SSTab1->setCurrentIndex(t);
        view(switches, "switch-access-" + std::to_string(t + 1) + "-" + switchTabs[static_cast<size_t>(t)]);
    }

    // The rails' chart after a minute of monitoring at the poll's 10 ms: Easy Setup, then the Vcc
    // item.
    showMainTab(main, MainForm::kVisualDisplayTab);
    test.click(main, "Command1");
    main.visualDisplayTab().visualdisplaytext_Click(kVccItem);
    for (int tick = 0; tick < 60 * 100; ++tick) {
        test.host.clock.advance(0.01);
        emit main.visual_timer->Timer();
    }
    main.visualDisplayTab().Strip3->redraw();
    view(main, "main-5-visual-display-rails");

    // More registers than the list shows at once: those Easy Setup changed, and each PWM
    // output's frequency and minimum duty.
    showMainTab(main, MainForm::kControlTab);
    for (size_t n = 0; n < reg::TrangePwmFrequency.size(); ++n) {
        const uint8_t r = reg::TrangePwmFrequency[n];
        test.program().link.write(r, static_cast<int16_t>(test.program().link.read(r) ^ 0x01));
        test.program().link.write(reg::PwmMinimumDuty[n], 0x40);
    }
    test.click(main, "cmdSaveRegisters");
    view(opened<frmSaveReg>(test), "register-contents");
    test.click(main, "cmdLogStart");
    view(opened<frmLogSelect>(test), "log-data");
    test.click(main, "cmdPowerVariables");
    view(opened<frmPowerVars>(test), "power-variables");
}

}  // namespace qx::app::testing
