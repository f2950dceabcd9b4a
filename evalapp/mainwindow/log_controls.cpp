#include "evalapp/mainwindow/log_controls.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "evalapp/link/program.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/log_select_form.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"

namespace qx::app {

LogControlsView::LogControlsView(ControlTab& tab, MainForm& form)
    : QObject(&tab), Handlers(form.linkCalls()), tab_(tab), form_(form), program_(form.program())
{
    program_.log.setWindow(this);
    connect(tab_.cmdLogStart, &QPushButton::clicked, this, handler([this] { cmdLogStart_Click(); }));
    connect(tab_.MakeLog_CMD, &QPushButton::clicked, this, handler([this] { MakeLog_CMD_Click(); }));
    connect(tab_.Check3, &CheckBox::Click, this, handler([this] { Check3_Click(); }));
    connect(tab_.Text1, &QLineEdit::textChanged, this, handler([this] { Text1_Change(); }));
}

LogControlsView::~LogControlsView() { program_.log.setWindow(nullptr); }

void LogControlsView::cmdLogStart_Click() { program_.windows.open<frmLogSelect>(); }

void LogControlsView::MakeLog_CMD_Click() { program_.log.MakeLog_CMD_Click(); }

void LogControlsView::Check3_Click() { program_.log.Check3_Click(tab_.Check3->Value()); }

void LogControlsView::Text1_Change()
{
    if (auto text = clampedDelayText(tab_.Text1->text().toStdString()))
        tab_.Text1->setText(QString::fromStdString(*text));
}

std::string LogControlsView::delayText() const { return tab_.Text1->text().toStdString(); }

bool LogControlsView::pollRunning() const { return form_.visual_timer->Enabled(); }

void LogControlsView::setPollRunning(bool running) { form_.visual_timer->Enabled(running); }

void LogControlsView::Get_PWM_Values() { form_.visualDisplayTab().Get_PWM_Values(); }

void LogControlsView::closeColumnDialog() { program_.windows.unload(frmLogSelect::kName); }

void LogControlsView::showControls(const LogControls& c)
{
    {
        // Showing the log's state is not a click (not even one that waits for a link call).
        const QSignalBlocker quiet(tab_.Check3);
        tab_.Check3->Value(c.check3Value);
    }
    tab_.Check3->setEnabled(c.check3Enabled);
    tab_.Check3->setText(QString::fromStdString(c.check3Caption));
    tab_.Label1->setEnabled(c.countLabelsEnabled);
    tab_.Label13->setEnabled(c.countLabelsEnabled);
    tab_.Label14->setText(QString::fromStdString(c.counterText));
    tab_.MakeLog_CMD->setEnabled(c.startEnabled);
    tab_.cmdLogStart->setEnabled(c.startEnabled);
}

}  // namespace qx::app
