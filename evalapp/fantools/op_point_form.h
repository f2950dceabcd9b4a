// The "Operating Point Demo" window: the boxes, heater 1, the view choices, the strip chart and
// the 150 ms test timer over OpPointDemo (op_point_demo.h). The main window's heater-1 box and
// SMBAlert/2.5V handler are reached through the loaded main window.
#pragma once

#include <array>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "evalapp/fantools/op_point_demo.h"
#include "evalapp/link/window_registry.h"
#include "evalapp/ui/program_window.h"

class QLineEdit;
class QPushButton;

namespace qx::controls {
class StripChart;
}

namespace qx::app {

class CheckBox;
class FormTimer;
class FanToolsHost;
class Program;

class frmOpPoint : public QtProgramWindow<QWidget>, private OpPointMainWindow {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmOpPoint";
    static constexpr int kTickMs = 150;

    explicit frmOpPoint(Program& program);
    ~frmOpPoint() override;

    // ProgramWindow
    void Form_Load() override;
    void Form_Unload() override;

    void cmdGo_Click();
    void chkHeatOn_Click();
    void tmrOpPoint_Timer();

    const OpPointDemo& demo() const { return demo_; }

    QLineEdit* txtOpPoint = nullptr;
    QLineEdit* txtTmin = nullptr;
    QLineEdit* txtLowLimit = nullptr;
    QLineEdit* txtMinPWM = nullptr;
    QPushButton* cmdGo = nullptr;
    CheckBox* chkHeatOn = nullptr;
    CheckBox* chkLog = nullptr;
    std::array<CheckBox*, 5> chkView{};
    controls::StripChart* stpOpPoint = nullptr;
    FormTimer* tmrOpPoint = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // OpPointMainWindow
    void optPROCHOT_Click() override;
    int chkHeat1() override;
    void chkHeat1(int value) override;

    // The main window, while it exists.
    FanToolsHost* mainWindow() const;
    void stopTest();

    Program& program_;
    // The main window that opened the demo (it stays while the demo is open, its own close
    // included).
    QPointer<QObject> main_;
    OpPointDemo demo_;
};

}  // namespace qx::app
