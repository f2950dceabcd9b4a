// The "Visual Display" tab: the twelve display items with their alarm lamps, the limits gauge,
// the two strip charts in one place, the PWM panel beside the gauge, the zone labels of Tmin and
// the operating points, and the Easy Setup buttons. The tab lays them out, wires the items and
// buttons, and draws what the widget-free logic returns: the monitoring poll's sample each tick
// of the main window's visual_timer (monitoring_poll.h over evalapp/link/monitoring.h), Easy
// Setup's steps (evalapp/link/easy_setup_steps.h). Its pieces: the gauge and the dragging of its
// limits (gauge_limits.h), the PWM panel with its slider (pwm_slider_panel.h), the charts' traces
// and labels (visual_display_charts.h).
//
// The twelve display items (evalapp/link/display_items.h: temperatures 0-2, fans 3-6, rails
// 7-11, the design hides 7-9) each show their value on the gauge with their limits on its
// pointers; a fan item also shows its output on the PWM panel. Strip2 shows for the
// temperatures, fans and the current, Strip3 for the rails; one of them shows at a time.
//
// Lamp n belongs to item n; on is the alarm state, as the interrupt status registers give it
// (alarmLamps in evalapp/link/monitoring.h).
//
// Control arrays are indexed from 0; each control's objectName is the array name with the index
// in brackets ("visualdisplaytext(11)", "SSPanel11(11)", "lblTmin1(2)").
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <QWidget>

#include "evalapp/link/board.h"
#include "evalapp/link/display_items.h"
#include "evalapp/mainwindow/visual_display_charts.h"
#include "evalapp/ui/handler_boundary.h"

class QLabel;
class QPushButton;

namespace qx::controls {
class Gauge;
class Lamp;
class Panel;
class Slider;
class StripChart;
}  // namespace qx::controls

namespace qx::app {

class ClickLabel;
class GaugeLimits;
class MainWindowParts;
class MonitoringPoll;
class Program;
class PwmSliderPanel;
struct ProgramState;

class VisualDisplayTab : public QWidget, public ChartIndexes, public Handlers, public BoardDisplay {
    Q_OBJECT
public:
    static constexpr int kItems = kDisplayItems;
    static constexpr int kFan4Item = 6;
    static constexpr int k25VItem = kCurrentItem;
    // The poll's period once an item is selected, and the time the charts show across their
    // width (the mouse wheel shows more of the charts' history).
    static constexpr int kPollMs = 10;
    static constexpr int kChartSeconds = 60;

    explicit VisualDisplayTab(MainWindowParts& form);
    ~VisualDisplayTab() override;

    // Set-up when the tab comes to the front.
    void Tab_SetUp();

    // Records each Strip2 label's height as a fraction of its axis range (the load).
    void Init_Strip_Markers();
    // The zone labels of Tmin and the operating points shown (the load).
    void showZoneLabels();

    // Easy Setup, and its log.
    void Command1_Click();
    void cmdViewEasy_Click();

    // The display items and the gauge.
    void visualdisplaytext_Click(int Index);
    void Visual_Channel_Changed();
    // Mode 1: the scale, the limit pointers from the chip and the zones, then the value and the
    // caption; mode 0: the value and the caption only.
    void Update_Visual_Display(int16_t mode);
    void Set_Power_Mode_Captions();

    // Charts and lamps.
    void Show_Interrupt_Lamps();
    void Set_Channel_Labels();
    void Strip2_RangeChanged();
    // BoardDisplay: the 2.5V display item with its lamp; the temperature and fan chart in front.
    void Show_25V_Item(bool visible) override;
    void Show_Strip2() override;
    void Show_Strip3();

    // The PWM panel's output duty, read by the poll's next PWM step.
    void Get_PWM_Values();

    // The monitoring poll's tick (the main window's visual_timer), THERM# measured over the period
    // given.
    void visual_timer_Timer(double thermPeriodSeconds);
    MonitoringPoll& poll() { return *poll_; }

    std::array<ClickLabel*, kItems> visualdisplaytext{};
    std::array<controls::Lamp*, kItems> SSPanel11{};
    controls::Gauge* limits_gauge = nullptr;
    controls::StripChart* Strip2 = nullptr;
    controls::StripChart* Strip3 = nullptr;
    // The PWM panel's controls (pwm_slider_panel.h).
    controls::Panel* pnlPWM = nullptr;
    QLabel* lblPWM = nullptr;
    controls::Panel* pnlSlider = nullptr;
    controls::Slider* analog_output_slider = nullptr;
    QLabel* lblDutyCycle1 = nullptr;
    std::array<QLabel*, 3> lblChannel{};
    std::array<QLabel*, 2> lblTminName{};
    std::array<QLabel*, 3> lblTmin1{};
    std::array<QLabel*, 3> lblTop{};
    QPushButton* Command1 = nullptr;
    QPushButton* cmdViewEasy = nullptr;
    // Panels whose pointer-over puts the default pointer back.
    controls::Panel* SSPanel1 = nullptr;  // around the gauge
    controls::Panel* SSPanel2 = nullptr;  // around the charts
    controls::Panel* SSPanel6 = nullptr;  // around "Select Graph"

private:
    QWidget* buildSelectGraph();
    QWidget* buildZoneLabels();
    void connectHandlers();
    void customPointer();

    MainWindowParts& form_;
    Program& program_;
    ProgramState& s_;
    GaugeLimits* gaugeLimits_ = nullptr;
    PwmSliderPanel* pwmPanel_ = nullptr;
    std::unique_ptr<MonitoringPoll> poll_;
};

}  // namespace qx::app
