// The "Visual Display" tab: the twelve display items with their alarm lamps, the limits gauge,
// the two strip charts in one place, the PWM panel and the manual slider panel in one place, the
// zone labels of Tmin and the operating points, and the Easy Setup buttons.
//
// Control arrays are indexed from 0; each control's objectName is the array name with the index
// in brackets ("visualdisplaytext(11)", "SSPanel11(11)", "lblTmin1(2)").
#pragma once

#include <array>

#include <QWidget>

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

class VisualDisplayTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItems = 12;
    static constexpr int k25VItem = 11;

    explicit VisualDisplayTab(MainForm& form);

    // Set-up when the tab comes to the front.
    void Tab_SetUp() {}

    // Records each Strip2 label's height as a fraction of its axis range (the load).
    void Init_Strip_Markers();
    // The zone labels of Tmin and the operating points shown (the load).
    void showZoneLabels();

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

    MainForm& form_;
};

}  // namespace qx::app
