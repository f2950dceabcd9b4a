/*
 * Connects the log frame's widgets to the program's monitoring log and serves as that log's
 * window. The constructor registers this view with the log and the destructor unregisters it, so
 * the log calls back only while the view exists. User clicks and edits go through handler wrappers
 * into the view's handlers; most of these pass straight on to the log or open and close the column
 * dialog. The log calls back through the LogWindow overrides: it reads the delay text, holds and
 * resumes the window's poll, reads PWM duty and pushes its control state.
 */
#include "evalapp/mainwindow/log_controls.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "evalapp/link/program.h"
#include "evalapp/mainwindow/log_select_form.h"
#include "evalapp/mainwindow/main_window_parts.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"

namespace qx::app {

LogControlsView::LogControlsView(const LogControlWidgets& frame, MainWindowParts& form, QObject* parent)
    : QObject(parent), Handlers(form.program().calls), frame_(frame), form_(form), program_(form.program())
{
    // Registered before the signals are connected, so any handler that reaches the log finds this
    // window already set.
    program_.log.setWindow(this);
    connect(frame_.cmdLogStart, &QPushButton::clicked, this, handler([this] { cmdLogStart_Click(); }));
    connect(frame_.MakeLog_CMD, &QPushButton::clicked, this, handler([this] { MakeLog_CMD_Click(); }));
    connect(frame_.Check3, &CheckBox::Click, this, handler([this] { Check3_Click(); }));
    connect(frame_.Text1, &QLineEdit::textChanged, this, handler([this] { Text1_Change(); }));
}

LogControlsView::~LogControlsView() { program_.log.setWindow(nullptr); }

void LogControlsView::cmdLogStart_Click() { program_.windows.open<frmLogSelect>(); }

void LogControlsView::MakeLog_CMD_Click() { program_.log.MakeLog_CMD_Click(); }

void LogControlsView::Check3_Click() { program_.log.Check3_Click(frame_.Check3->Value()); }

void LogControlsView::Text1_Change()
{
    // Only a returned text replaces the box's contents. setText emits textChanged again, so this
    // handler runs once more on the replaced text.
    if (auto text = clampedDelayText(frame_.Text1->text().toStdString()))
        frame_.Text1->setText(QString::fromStdString(*text));
}

std::string LogControlsView::delayText() const { return frame_.Text1->text().toStdString(); }

bool LogControlsView::pollRunning() const { return form_.pollRunning(); }

// Holding or resuming the poll is passed to the main window's timer; the view keeps no running
// flag of its own.
void LogControlsView::setPollRunning(bool running) { form_.pollTimer(running); }

void LogControlsView::Get_PWM_Values() { form_.Get_PWM_Values(); }

void LogControlsView::closeColumnDialog() { program_.windows.unload(frmLogSelect::kName); }

void LogControlsView::showControls(const LogControls& c)
{
    {
        // Showing the log's state is not a click (not even one that waits for a link call).
        const QSignalBlocker quiet(frame_.Check3);
        frame_.Check3->Value(c.check3Value);
    }
    // Enabling, caption and the count labels are set outside the blocker, since they fire no
    // Click.
    frame_.Check3->setEnabled(c.check3Enabled);
    frame_.Check3->setText(QString::fromStdString(c.check3Caption));
    frame_.Label1->setEnabled(c.countLabelsEnabled);
    frame_.Label13->setEnabled(c.countLabelsEnabled);
    frame_.Label14->setText(QString::fromStdString(c.counterText));
    // Both buttons that can start a log follow the same flag.
    frame_.MakeLog_CMD->setEnabled(c.startEnabled);
    frame_.cmdLogStart->setEnabled(c.startEnabled);
}

}  // namespace qx::app
