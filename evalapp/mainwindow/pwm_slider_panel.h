// The PWM panel beside the gauge of the "Visual Display" tab: the duty of one PWM output, as text
// (pnlPWM with lblPWM) or, while the output is in manual mode, on a slider (pnlSlider with
// analog_output_slider and lblDutyCycle1). The two share one place; one of them shows.
//
// A fan item shows its output's panel (fan 1 PWM1, fan 2 PWM2, fans 3 and 4 PWM3) with the duty
// read from the chip; the poll's sample keeps the text and the slider up to date. Moving the
// slider writes its value (halves to even) to the duty register: on the change notification with
// the parallel-port link, on every scroll notification with the motherboard link. The slider
// drives the output of the fan item it was last shown for, whatever its caption says; before a
// fan item was shown it drives none. Holding the slider stops the poll, so a tick does not move it
// under the user.
#pragma once

#include <cstdint>
#include "evalapp/ui/handler_boundary.h"

#include <QWidget>

class QLabel;

namespace qx::controls {
class Panel;
class Slider;
}  // namespace qx::controls

namespace qx::app {

class MainWindowParts;
class Program;
struct ProgramState;
struct PwmSample;

class PwmSliderPanel final : public QWidget, public Handlers {
    Q_OBJECT
public:
    PwmSliderPanel(MainWindowParts& form, QWidget* parent);

    // The panel of PWM output 1..3: the slider when the output is in manual mode, else the text.
    void showOutput(int16_t output);
    // The panel of a fan item's output (items 3..6), with the output's duty read from the chip.
    void Setup_Fan_Slider(int16_t item);
    // The duty text of the panel's output and the slider's place, as the poll read them.
    void showPwmSample(const PwmSample& pwm);
    // The duty text of a duty written to output index 0..2.
    void PWM_Display(int16_t duty, int16_t output);

    void analog_output_slider_Scroll();
    void analog_output_slider_Change();
    void analog_output_slider_MouseDown();
    void analog_output_slider_MouseUp();

    controls::Panel* pnlPWM = nullptr;
    QLabel* lblPWM = nullptr;
    controls::Panel* pnlSlider = nullptr;
    controls::Slider* analog_output_slider = nullptr;
    QLabel* lblDutyCycle1 = nullptr;

private:
    void writeSliderDuty();

    MainWindowParts& form_;
    Program& program_;
    ProgramState& s_;
    int16_t sliderOutput_ = 0;  // the PWM output 1..3 the slider drives; 0 for none
    // The slider's last step as the user left it: the output it drove and its position.
    struct UserStep {
        int16_t output = 0;
        double value = 0;
    };
    UserStep userStep_;
};

}  // namespace qx::app
