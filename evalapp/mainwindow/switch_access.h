// The "Switch Control" window: the board's 32 switches as lamps with a button each on four tabs,
// "ReadAll", and a click that flips one switch. Its logic is SwitchAccess (evalapp/link/
// switch_lamps.h) over the program's switch objects; the window mirrors the lamps.
#pragma once

#include <array>
#include <cstdint>

#include <QWidget>

#include "evalapp/link/switch_lamps.h"
#include "evalapp/link/window_registry.h"
#include "evalapp/ui/program_window.h"

class QPushButton;
class QTabWidget;

namespace qx::app {

class Program;

// A round lamp filled with a colour in the 0x00BBGGRR form.
class LampShape : public QWidget {
    Q_OBJECT
public:
    explicit LampShape(QWidget* parent = nullptr);
    uint32_t FillColor() const { return fillColor_; }
    void FillColor(uint32_t colour);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t fillColor_ = kLampOpenColour;
};

class frmSwitchAccess : public QtProgramWindow<QWidget> {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmSwitchAccess";

    explicit frmSwitchAccess(Program& program);

    // ProgramWindow
    void Form_Load() override;

    void ReadAllCMD_Click();
    void cmdSwitch_Click(int index);
    // The lamps painted from the given states (the main window's refresh paints them this way).
    void paintLamps(const SwitchLamps& lamps);

    std::array<QPushButton*, kSwitchLampCount> cmdSwitch{};
    std::array<LampShape*, kSwitchLampCount> shpSwitch{};
    QPushButton* ReadAllCMD = nullptr;
    QTabWidget* SSTab1 = nullptr;

private:
    void showLamps();

    Program& program_;
    SwitchAccess switches_;
};

// The main window's "Switch Access...": the window shown (loaded first when needed), then its
// lamps repainted from fresh device reads (Set_Up_Switch_Display_Local).
void cmdManual_Click(Program& program);

}  // namespace qx::app
