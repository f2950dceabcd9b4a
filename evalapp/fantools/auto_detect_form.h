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
    // detection has returned, never under it (the detection's transfers turn the message loop).
    void disposeLater() override;

    // The detection for PWM output and fan index + 1 (MinPwmDetection::Min_PWM). Between the
    // steps of its waits the message loop turns, so the window repaints and can be closed.
    int16_t Min_PWM(int16_t index);
    bool running() const { return running_; }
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

    Program& program_;
    MinPwmDetection detection_;
    bool running_ = false;
    bool disposeWhenDone_ = false;
};

}  // namespace qx::app
