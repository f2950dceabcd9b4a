// The minimum-PWM detection window ("Automatic Parameter Detection"): it shows the duty under
// test and the progress of MinPwmDetection, which does the work. Closing it during a detection
// cancels the detection (the output's registers are restored); the caller unloads it after.
#pragma once

#include <cstdint>

#include <QWidget>

#include "evalapp/fantools/min_pwm_detection.h"
#include "evalapp/link/window_registry.h"
#include "evalapp/ui/program_window.h"

class QLabel;
class QProgressBar;

namespace qx::app {

class Program;

class frmAutoDetect : public QtProgramWindow<QWidget> {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmAutoDetect";
    // The progress bars count tenths of a percent, so the 12.5 % steps show exactly.
    static constexpr int kProgressScale = 10;

    explicit frmAutoDetect(Program& program);

    // ProgramWindow
    void hideWindow() override;
    // Unloaded while its detection runs (the main window closes): the window goes once the
    // detection has ended and restored the output, never while a step of it is still to come.
    void disposeLater() override;

    // Starts the detection for PWM output and fan index + 1 (MinPwmDetection::Min_PWM); it goes on
    // from the message loop and tells `finished` at its end.
    void start(int16_t index, MinPwmDetection::Finished finished);
    bool running() const { return detection_.running(); }
    MinPwmDetection& detection() { return detection_; }

    QLabel* lblDetermine = nullptr;
    QLabel* lblPresent = nullptr;
    QLabel* lblPWMTest = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void mirror();

    MinPwmDetection detection_;
    bool disposeWhenDone_ = false;
};

}  // namespace qx::app
