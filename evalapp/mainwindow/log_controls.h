// The "Log Data To File" frame of the "Control " tab as the monitoring log sees it
// (evalapp/link/monitoring_log.h): "Make New Log" opens the "Log Data" dialog, the hidden start
// button starts a log, Check3 stops it, the delay box keeps its number at 3600 or below. The
// controls mirror the log's LogControls.
#pragma once

#include <QObject>

#include "evalapp/link/monitoring_log.h"
#include "evalapp/ui/handler_boundary.h"

namespace qx::app {

class ControlTab;
class MainForm;
class Program;

class LogControlsView final : public QObject, public LogWindow, public Handlers {
    Q_OBJECT
public:
    LogControlsView(ControlTab& tab, MainForm& form);
    ~LogControlsView() override;

    void cmdLogStart_Click();
    void MakeLog_CMD_Click();
    void Check3_Click();
    void Text1_Change();

    // LogWindow
    std::string delayText() const override;
    bool pollRunning() const override;
    void setPollRunning(bool running) override;
    void Get_PWM_Values() override;
    void closeColumnDialog() override;
    void showControls(const LogControls& controls) override;

private:
    ControlTab& tab_;
    MainForm& form_;
    Program& program_;
};

}  // namespace qx::app
