#include "evalapp/mainwindow/pwm_slider_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/number_text.h"
#include "common/rounding.h"
#include "evalapp/link/monitoring.h"
#include "evalapp/link/program.h"
#include "evalapp/mainwindow/main_window_parts.h"
#include "evalapp/ui/handler_boundary.h"
#include "platform/controls/panel.h"
#include "platform/controls/slider.h"

namespace qx::app {

namespace {

// A PWM output 1..3 as an index 0..2.
size_t outputIndex(int16_t output)
{
    if (output < 1 || output > kPwmOutputs) throw AutomationError(ErrorCode::SubscriptOutOfRange, "PWM output");
    return static_cast<size_t>(output - 1);
}

}  // namespace

PwmSliderPanel::PwmSliderPanel(MainWindowParts& form, QWidget* parent)
    : QWidget(parent), Handlers(form.program().calls), form_(form), program_(form.program()), s_(form.program().state)
{
    pnlPWM = new controls::Panel(this);
    pnlPWM->setObjectName("pnlPWM");
    pnlPWM->Caption(" FanX  PWM");
    lblPWM = new QLabel("100%", pnlPWM);
    lblPWM->setObjectName("lblPWM");
    lblPWM->setAlignment(Qt::AlignCenter);
    QFont big = lblPWM->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lblPWM->setFont(big);
    auto* pwmCol = new QVBoxLayout(pnlPWM);
    pwmCol->addWidget(lblPWM);

    pnlSlider = new controls::Panel(this);
    pnlSlider->setObjectName("pnlSlider");
    analog_output_slider = new controls::Slider(pnlSlider);
    analog_output_slider->setObjectName("analog_output_slider");
    lblDutyCycle1 = new QLabel("(%)", pnlSlider);
    lblDutyCycle1->setObjectName("lblDutyCycle1");
    lblDutyCycle1->setAlignment(Qt::AlignCenter);
    auto* sliderCol = new QVBoxLayout(pnlSlider);
    sliderCol->addWidget(analog_output_slider, 1, Qt::AlignHCenter);
    sliderCol->addWidget(lblDutyCycle1);
    pnlSlider->hide();

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(pnlPWM, 0, 0);
    grid->addWidget(pnlSlider, 0, 0);
    setMinimumWidth(110);

    // The position the user left, and the output the slider drove then, are taken when the step
    // comes from the user: a tick that moves the slider, or a click on another fan item that runs
    // first, while the step waits for a link call does not change what the step writes, or where.
    for (auto step : {&controls::Slider::Scroll, &controls::Slider::Change})
        connect(analog_output_slider, step, this, [this] {
            userStep_ = {sliderOutput_, analog_output_slider->Value()};
        });
    connect(analog_output_slider, &controls::Slider::Scroll, this,
            dragHandler([this] { analog_output_slider_Scroll(); }));
    connect(analog_output_slider, &controls::Slider::Change, this,
            dragHandler([this] { analog_output_slider_Change(); }));
    // Holding the slider only stops and starts the poll: nothing to wait for.
    connect(analog_output_slider, &controls::Slider::MouseDown, this, [this] { analog_output_slider_MouseDown(); });
    connect(analog_output_slider, &controls::Slider::MouseUp, this, [this] { analog_output_slider_MouseUp(); });
}

void PwmSliderPanel::showOutput(int16_t output)
{
    const bool manual = s_.PWM_Manual[outputIndex(output)];
    pnlSlider->setVisible(manual);
    pnlPWM->setVisible(!manual);
    pnlPWM->Caption(QString::fromStdString("Fan" + numberText(output) + " PWM"));
}

void PwmSliderPanel::showPwmSample(const PwmSample& pwm)
{
    if (!pwm.panelShown) return;
    lblPWM->setText(QString::fromStdString(trimmedBlanks(pwm.panelText)));
    lblDutyCycle1->setText(QString::fromStdString(pwm.panelText));
    analog_output_slider->Value(pwm.sliderValue);
}

void PwmSliderPanel::PWM_Display(int16_t duty, int16_t output)
{
    const std::string text = dutyText(duty);
    lblDutyCycle1->setText(QString::fromStdString(text));
    s_.PWM_Duty_Text.at(static_cast<size_t>(output)) = text;
}

void PwmSliderPanel::Setup_Fan_Slider(int16_t item)
{
    const std::optional<int16_t> output = fanPwmOutput(item);
    if (!output) return;
    showOutput(*output);
    s_.Slider_PWM = *output;
    sliderOutput_ = *output;
    analog_output_slider->Caption(QString("Fan%1").arg(*output));
    const int16_t duty = program_.link.read(reg::PwmDuty[outputIndex(*output)]);
    if (!pnlSlider->isHidden()) {
        analog_output_slider->Value(duty);
        lblDutyCycle1->setText(QString::fromStdString(dutyText(duty)));
    } else {
        lblPWM->setText(QString::fromStdString(trimmedBlanks(dutyText(duty))));
    }
}

// Writes the slider's value (halves to even) to the duty register of the slider's output; a
// slider without an output writes nothing.
void PwmSliderPanel::writeSliderDuty()
{
    const UserStep step = userStep_;
    const std::optional<uint8_t> reg = pwmDutyRegister(step.output);
    if (!reg) return;
    const int16_t duty = toInt16(roundHalfEven(step.value));
    const auto index = static_cast<int16_t>(step.output - 1);
    if (step.output == sliderOutput_) {
        analog_output_slider->Value(step.value);  // back where the user left it
        PWM_Display(duty, index);
    } else {
        s_.PWM_Duty_Text.at(static_cast<size_t>(index)) = dutyText(duty);  // the panel shows another output now
    }
    program_.link.write(*reg, duty);
}

void PwmSliderPanel::analog_output_slider_Scroll()
{
    if (s_.Link_Medium == 0) writeSliderDuty();
    form_.move_mouse_away();
}

void PwmSliderPanel::analog_output_slider_Change()
{
    if (s_.Link_Medium == 1) writeSliderDuty();
}

// The poll does not move the slider while the user holds it.
void PwmSliderPanel::analog_output_slider_MouseDown() { form_.pollTimer(false); }

void PwmSliderPanel::analog_output_slider_MouseUp() { form_.pollTimer(true); }

}  // namespace qx::app
