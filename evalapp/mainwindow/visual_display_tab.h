// The "Visual Display" tab: the twelve display items with their alarm lamps, the limits gauge,
// the two strip charts in one place, the PWM panel and the manual slider panel in one place, the
// zone labels of Tmin and the operating points, and the Easy Setup buttons. The tab lays them
// out, wires their events and draws what the widget-free logic returns: the monitoring poll's
// sample each tick of the main window's visual_timer (monitoring_poll.h over
// evalapp/link/monitoring.h), the display items' scales, readings and limits
// (evalapp/link/display_items.h), Easy Setup's steps (evalapp/link/easy_setup_steps.h).
//
// The twelve display items (evalapp/link/display_items.h: temperatures 0-2, fans 3-6, rails
// 7-11, the design hides 7-9) each show their value on the gauge with their limits on its
// pointers. Dragging a limit pointer (or a zone, which moves both) writes the limit registers of
// the pointers that moved: on the change notification with the parallel-port link, on every
// scroll notification with the motherboard link. The gauge keeps pointers within its scale.
//
// Strip2 charts the temperatures (traces 0-2), fans (3-6), processor power (7, shown in
// current-sense mode) and the THERM# percentage (8, shown while fan 4's pin is THERM#); Strip3
// the five rails (trace 4, the 2.5V input, hidden in current-sense mode). One of them shows at a
// time. Strip2's labels keep their height as a fraction of their axis range when the user zooms.
//
// Lamp n belongs to item n; on is the alarm state, as the interrupt status registers give it
// (alarmLamps in evalapp/link/monitoring.h).
//
// Fan items show the duty of their PWM output (fan 1 PWM1, fan 2 PWM2, fans 3 and 4 PWM3): a
// slider that writes the duty register when the output is in manual mode, else the duty as text.
//
// Control arrays are indexed from 0; each control's objectName is the array name with the index
// in brackets ("visualdisplaytext(11)", "SSPanel11(11)", "lblTmin1(2)").
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "evalapp/link/display_items.h"

class QGroupBox;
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
class MainForm;
class MonitoringPoll;
class Program;
struct ProgramState;
struct PwmSample;

class VisualDisplayTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItems = kDisplayItems;
    static constexpr int kFan4Item = 6;
    static constexpr int k25VItem = kCurrentItem;

    // Strip2 traces and labels.
    static constexpr int kTraceLocal = 0;  // 1 Remote1, 2 Remote2
    static constexpr int kTraceFan1 = 3;   // 4..6 fans 2..4
    static constexpr int kTracePower = 7;
    static constexpr int kTraceTherm = 8;
    static constexpr int kPowerLabel = 9;
    static constexpr int kThermLabel = 12;
    // Strip3: trace n is rail n; label 5 names the 2.5V trace.
    static constexpr int kTrace25V = 4;
    static constexpr int k25VLabel = 5;
    // The poll's period once an item is selected, and the time the charts show across their
    // width (the mouse wheel shows more of the charts' history).
    static constexpr int kPollMs = 10;
    static constexpr int kChartSeconds = 60;

    explicit VisualDisplayTab(MainForm& form);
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
    void Set_Gauge_Pointer();
    // Mode 1: the scale, the limit pointers from the chip and the zones, then the value and the
    // caption; mode 0: the value and the caption only.
    void Update_Visual_Display(int16_t mode);
    // The selected item's value and caption of these readings.
    void showGaugeReading(const Readings& readings);
    void Set_Gauge_Scale();
    // The limit pointer put on the chip's limit, and where the gauge holds it.
    float Gauge_Low_Limit();
    float Gauge_High_Limit();
    // The selected element's mode: sliding (voltages) or fixed; for a limit pointer (2, 3) also
    // its style (3 sliding, 0 fixed).
    void Set_Voltage_Pointer_Sliding(int16_t Pointer);
    void Set_Voltage_Pointer_Fixed(int16_t Pointer);
    void BarGraph_Move();
    void Clamp_Low_Pointer();
    void Clamp_High_Pointer();
    void limits_gauge_Scroll();
    void limits_gauge_Change();
    void limits_gauge_MouseMove();
    void Set_Power_Mode_Captions();

    // Charts and lamps.
    void Show_Interrupt_Lamps();
    void showAlarmLamps(const std::array<bool, kItems>& lamps);
    void Set_Channel_Labels();
    void Strip2_RangeChanged();
    void Show_Strip2();
    void Show_Strip3();

    // The PWM panel and the manual slider.
    void Get_PWM_Values();
    void showPwmSample(const PwmSample& pwm);
    void PWM_Display(int16_t duty, int16_t output);
    void Setup_Fan_Slider(int16_t item);
    void analog_output_slider_Scroll();
    void analog_output_slider_Change();
    void analog_output_slider_MouseDown();
    void analog_output_slider_MouseUp();

    // The monitoring poll's tick (the main window's visual_timer).
    void visual_timer_Timer();
    MonitoringPoll& poll() { return *poll_; }

    std::array<ClickLabel*, kItems> visualdisplaytext{};
    std::array<controls::Lamp*, kItems> SSPanel11{};
    controls::Gauge* limits_gauge = nullptr;
    controls::StripChart* Strip2 = nullptr;
    controls::StripChart* Strip3 = nullptr;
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
    void designCharts();
    void connectHandlers();

    void selectAndSetPointer(int pointer, double value);
    double pointerValue(int pointer);
    float showLimit(int pointer, std::optional<double> limit);
    void setZones(double start, double end, bool setStart, bool setEnd);
    void showPwmPanel(int16_t output, bool manual);
    void writeSliderDuty();
    void writeGaugeStep();
    int gaugeStepElement_ = 0;
    double sliderUserValue_ = 0;  // the slider's position as the user left it
    void customPointer();

    MainForm& form_;
    Program& program_;
    ProgramState& s_;
    DisplayLimits limits_;
    std::unique_ptr<MonitoringPoll> poll_;
};

}  // namespace qx::app
