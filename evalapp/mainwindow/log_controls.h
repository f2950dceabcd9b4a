// The "Log Data To File" frame of the "Control " tab as the monitoring log sees it
// (evalapp/link/monitoring_log.h): "Make New Log" opens the "Log Data" dialog, the hidden start
// button starts a log, Check3 stops it, the delay box keeps its number at 3600 or below. The
// controls mirror the log's LogControls; the poll the log holds and resumes, and the PWM duty it
// reads as it starts, are the window's (MainWindowParts).
#pragma once

#include <QObject>

#include "evalapp/link/monitoring_log.h"
#include "evalapp/ui/handler_boundary.h"

class QLineEdit;
class QPushButton;

namespace qx::app {

class CheckBox;
class ClickLabel;
class MainWindowParts;
class Program;

// The frame's controls, as the tab lays them out.
struct LogControlWidgets {
    QPushButton* cmdLogStart = nullptr;  // "Make New Log"
    QPushButton* MakeLog_CMD = nullptr;  // hidden: starts the log the dialog set up
    CheckBox* Check3 = nullptr;          // logging on; a click stops it
    QLineEdit* Text1 = nullptr;          // the delay in seconds
    ClickLabel* Label1 = nullptr;        // "Logged:"
    ClickLabel* Label13 = nullptr;       // "Lines"
    ClickLabel* Label14 = nullptr;       // the row count
};

class LogControlsView final : public QObject, public LogWindow, public Handlers {
    Q_OBJECT
public:
    LogControlsView(const LogControlWidgets& frame, MainWindowParts& form, QObject* parent);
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
    LogControlWidgets frame_;
    MainWindowParts& form_;
    Program& program_;
};

}  // namespace qx::app
