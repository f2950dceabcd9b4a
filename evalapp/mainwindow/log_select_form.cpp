/*
 * Builds the "Log Data" dialog and moves the user's column choice between its check boxes and the
 * program state. Each entry of kLogColumnTable gets one check box, placed in the group box its
 * frame index names. The milliseconds box goes in the THERM# frame. Choices travel as a
 * LogSelection: selection() reads the boxes, and showSelection() writes ticks and visibility back.
 * Form_Load, the Select All and Deselect All buttons and Apply all pass through these two.
 */
#include "evalapp/mainwindow/log_select_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "evalapp/link/program.h"
#include "evalapp/ui/dialog_buttons.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"

namespace qx::app {

frmLogSelect::frmLogSelect(Program& program) : QtProgramWindow(program.calls), program_(program)
{
    setObjectName(kName);
    setWindowTitle("Log Data");

    auto* heading = new QLabel("Select data to be logged:", this);
    // column.frame indexes this array, so the order of titles must match the frame numbers the
    // table uses.
    const std::array<const char*, 4> frameTitles = {"Temperature Log", "Fan Log", "Voltage Log", "THERM#"};
    std::array<QGroupBox*, 4> frames{};
    std::array<QVBoxLayout*, 4> columns{};
    for (size_t f = 0; f < frames.size(); ++f) {
        frames[f] = new QGroupBox(frameTitles[f], this);
        columns[f] = new QVBoxLayout(frames[f]);
    }
    for (int i = 0; i < kLogColumns; ++i) {
        const LogColumn& column = kLogColumnTable[static_cast<size_t>(i)];
        auto* box = new QCheckBox(column.checkBox, frames[static_cast<size_t>(column.frame)]);
        box->setObjectName(indexed("chkLogVar", i));
        chkLogVar[static_cast<size_t>(i)] = box;
        columns[static_cast<size_t>(column.frame)]->addWidget(box);
    }
    chkLogMicro = new QCheckBox("Log value in milliseconds", frames[kThermLog]);
    chkLogMicro->setObjectName("chkLogMicro");
    columns[kThermLog]->addWidget(chkLogMicro);
    // Only frames 0 to 2 (temperature, fan, voltage) get Select All and Deselect All. The THERM#
    // frame gets none.
    for (int f = 0; f < 3; ++f) {
        auto* all = new QPushButton("Select All", frames[static_cast<size_t>(f)]);
        all->setObjectName(indexed("cmdSelAll", f));
        auto* none = new QPushButton("Deselect All", frames[static_cast<size_t>(f)]);
        none->setObjectName(indexed("cmdDeSelAll", f));
        cmdSelAll[static_cast<size_t>(f)] = all;
        cmdDeSelAll[static_cast<size_t>(f)] = none;
        columns[static_cast<size_t>(f)]->addStretch();
        columns[static_cast<size_t>(f)]->addWidget(all);
        columns[static_cast<size_t>(f)]->addWidget(none);
        // f is captured by value, so each button acts on its own frame after the loop ends.
        connect(all, &QPushButton::clicked, this, handler([this, f] { cmdSelAll_Click(f); }));
        connect(none, &QPushButton::clicked, this, handler([this, f] { cmdDeSelAll_Click(f); }));
    }
    // A stretch under the THERM# boxes keeps them at the top, level with the other frames' boxes.
    columns[kThermLog]->addStretch();
    makeDialogButtons(*this, {{cmdApply, "cmdApply", "Apply", handler([this] { cmdApply_Click(); })},
                              {cmdCancel, "cmdCancel", "Cancel", handler([this] { cmdCancel_Click(); })}});

    auto* grid = new QGridLayout(this);
    grid->addWidget(heading, 0, 0, 1, 4);
    for (int f = 0; f < 4; ++f) grid->addWidget(frames[static_cast<size_t>(f)], 1, f);
    grid->addWidget(cmdApply, 2, 2);
    grid->addWidget(cmdCancel, 2, 3);
}

// The columns logged now are ticked; Apply is unavailable while a log runs.
void frmLogSelect::Form_Load()
{
    showSelection(loadLogSelection(program_.state));
    // The milliseconds choice is not read from the state. It starts unticked on every load.
    chkLogMicro->setChecked(false);
    cmdApply->setEnabled(!program_.log.logging());
}

LogSelection frmLogSelect::selection() const
{
    LogSelection s;
    // The current mode goes with the ticks, since the selection's rules can depend on it.
    s.currentMode = program_.state.Current_Mode;
    for (int i = 0; i < kLogColumns; ++i)
        s.ticked[static_cast<size_t>(i)] = chkLogVar[static_cast<size_t>(i)]->isChecked();
    s.milliseconds = chkLogMicro->isChecked();
    return s;
}

void frmLogSelect::showSelection(const LogSelection& s)
{
    for (int i = 0; i < kLogColumns; ++i) {
        chkLogVar[static_cast<size_t>(i)]->setChecked(s.ticked[static_cast<size_t>(i)]);
        // Visibility is reapplied on every call, so a box hidden for the current selection stays
        // hidden after Select All.
        chkLogVar[static_cast<size_t>(i)]->setVisible(s.visible(i));
    }
}

void frmLogSelect::cmdSelAll_Click(int Index)
{
    // The selection starts from the boxes as they stand, so unapplied ticks in the other frames
    // survive. Only the chosen frame changes.
    LogSelection s = selection();
    selectLogFrame(s, static_cast<LogFrame>(Index), true);
    showSelection(s);
}

void frmLogSelect::cmdDeSelAll_Click(int Index)
{
    LogSelection s = selection();
    selectLogFrame(s, static_cast<LogFrame>(Index), false);
    showSelection(s);
}

// Stores the choice and starts the log, which closes this dialog first.
void frmLogSelect::cmdApply_Click()
{
    // Apply is disabled during logging on load. This check also covers a log that started after
    // the dialog opened.
    if (program_.log.logging()) return;
    applyLogSelection(selection(), program_.state);
    program_.log.MakeLog_CMD_Click();
}

void frmLogSelect::cmdCancel_Click() { program_.windows.unload(kName); }

}  // namespace qx::app
