// SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C, the end of the session) end the program through its
// normal close: the main window's close, or the wizard's when it is the only window, so the
// heaters go off as on every end. The signal handler only writes a byte into a pipe; the event
// loop reads it and closes, after the link call in progress when there is one.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace qx::app {

class Program;

// Closes the program the way its user would: the main window's close (timers stopped, then its
// unload), else the wizard's, else the end itself. Waits for a link call in progress.
void closeProgram(Program& program);

class TerminationSignals final : public QObject {
public:
    // Installs the handlers for the life of the object; the previous handlers come back after.
    explicit TerminationSignals(Program& program, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void signalled();

    Program& program_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace qx::app
