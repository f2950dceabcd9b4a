/*
 * Builds the Switch Control window from the lamp table: one tab per entry of kSwitchLampTabs and,
 * on each tab, one group box per distinct frame caption, which holds a lamp and a button for each
 * table row. Loading, ReadAll, a switch click and paintLamps all work through SwitchAccess and
 * then call showLamps. showLamps repaints every lamp from the model, so the widgets keep no switch
 * state of their own.
 */
#include "evalapp/mainwindow/switch_access.h"

#include <algorithm>
#include <map>
#include <string>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/rounding.h"
#include "evalapp/link/program.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"

namespace qx::app {

LampShape::LampShape(QWidget* parent) : QWidget(parent) { setMinimumSize(16, 16); }

void LampShape::FillColor(uint32_t colour)
{
    // Skipping an unchanged colour saves a repaint, since showLamps sets every lamp on each
    // refresh.
    if (colour == fillColor_) return;
    fillColor_ = colour;
    update();
}

void LampShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(colourOf(fillColor_));
    // The diameter is the shorter side less 2 pixels, so the outline fits inside the widget. For
    // example, a 16 by 20 lamp gets a 14-pixel circle at (1, 3).
    const int d = std::min(width(), height()) - 2;
    p.drawEllipse(QRect((width() - d) / 2, (height() - d) / 2, d, d));
}

frmSwitchAccess::frmSwitchAccess(Program& program)
    : QtProgramWindow(program.calls),
      program_(program),
      switches_(program.Switch_U3, program.Switch_U4, program.Switch_U5, program.Switch_U6)
{
    setObjectName(kName);
    setWindowTitle("Switch Control");

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");
    // Every tab's caption whole: the window is as wide as the tabs, never scrolling them.
    SSTab1->setUsesScrollButtons(false);
    SSTab1->setElideMode(Qt::ElideNone);
    std::array<QVBoxLayout*, kSwitchLampTabs.size()> tabColumns{};
    for (size_t t = 0; t < kSwitchLampTabs.size(); ++t) {
        auto* page = new QWidget(SSTab1);
        tabColumns[t] = new QVBoxLayout(page);
        tabColumns[t]->addWidget(new QLabel("Green = Closed,  Red = Open", page));
        SSTab1->addTab(page, kSwitchLampTabs[t]);
    }
    // One frame per caption and tab, in the order of the lamp table.
    std::map<std::pair<int, std::string>, QGridLayout*> frames;
    for (size_t i = 0; i < kSwitchLamps.size(); ++i) {
        const SwitchLampRow& row = kSwitchLamps[i];
        // The map entry is null for a new (tab, frame) key, so each group box is made once. Later
        // rows with the same key add to its grid, and boxes join their tab in the order their
        // first row appears.
        QGridLayout*& grid = frames[{row.tab, row.frame}];
        if (!grid) {
            QWidget* page = SSTab1->widget(row.tab);
            auto* frame = new QGroupBox(row.frame, page);
            grid = new QGridLayout(frame);
            tabColumns[static_cast<size_t>(row.tab)]->addWidget(frame);
        }
        QWidget* frame = grid->parentWidget();
        auto* button = new QPushButton(row.caption, frame);
        button->setObjectName(indexed("cmdSwitch", static_cast<int>(i)));
        auto* lamp = new LampShape(frame);
        lamp->setObjectName(indexed("shpSwitch", static_cast<int>(i)));
        // Each row goes below the grid's current rows, so lamps and buttons keep the lamp table's
        // order within their box.
        const int slot = grid->rowCount();
        grid->addWidget(lamp, slot, 0);
        grid->addWidget(button, slot, 1);
        // Index i in cmdSwitch and shpSwitch is the row's index in kSwitchLamps. It is also the
        // index cmdSwitch_Click passes on and the one showLamps reads from switches_.lamps().
        cmdSwitch[i] = button;
        shpSwitch[i] = lamp;
        connect(button, &QPushButton::clicked, this, handler([this, i] { cmdSwitch_Click(static_cast<int>(i)); }));
    }
    for (QVBoxLayout* col : tabColumns) col->addStretch();

    ReadAllCMD = new QPushButton("ReadAll", this);
    ReadAllCMD->setObjectName("ReadAllCMD");
    connect(ReadAllCMD, &QPushButton::clicked, this, handler([this] { ReadAllCMD_Click(); }));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);
    layout->addWidget(ReadAllCMD, 0, Qt::AlignRight);
}

void frmSwitchAccess::Form_Load()
{
    switches_.RefreshSwitches();
    showLamps();
}

void frmSwitchAccess::ReadAllCMD_Click()
{
    switches_.RefreshSwitches();
    showLamps();
}

void frmSwitchAccess::cmdSwitch_Click(int index)
{
    // Whatever the toggle got to (a failed transfer included), the lamps show the model.
    struct ShowAfter {
        frmSwitchAccess& w;
        // The destructor runs both on a normal return and while an exception leaves ToggleSwitch,
        // so the lamps are repainted in either case.
        ~ShowAfter() { w.showLamps(); }
    } show{*this};
    switches_.ToggleSwitch(toByte(index));
}

void frmSwitchAccess::paintLamps(const SwitchLamps& lamps)
{
    switches_.paint(lamps);
    showLamps();
}

void frmSwitchAccess::showLamps()
{
    for (size_t i = 0; i < shpSwitch.size(); ++i) shpSwitch[i]->FillColor(lampColour(switches_.lamps()[i]));
}

void cmdManual_Click(Program& program)
{
    frmSwitchAccess& window = program.windows.open<frmSwitchAccess>();
    // The states come from Set_Up_Switch_Display_Local rather than from switches_, and paintLamps
    // hands them to SwitchAccess before showing its model.
    window.paintLamps(Set_Up_Switch_Display_Local(program.switches, program.state));
}

}  // namespace qx::app
