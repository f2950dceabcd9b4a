// QX3350Bench: the device-search wizard opens first; its Finish brings up the main window.
#include <QApplication>
#include <QEvent>

#include "evalapp/link/program.h"
#include "evalapp/link/skip_on_error.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/ui/exit_guard.h"
#include "evalapp/ui/handler_boundary.h"
#include "evalapp/ui/program_end.h"
#include "evalapp/ui/termination_signals.h"
#include "evalapp/ui/window_owner.h"
#include "evalapp/wizard/init_form.h"
#include "platform/host/qt/qt_host.h"
#include "sim/backends.h"

int main(int argc, char** argv)
{
    // Outside hardware mode every port the program and its libraries reach is the simulated
    // machine's.
    qx::sim::installSimulatedBackends();
    QApplication app(argc, argv);
    // The program ends only through its own end (heaters off first), never because the last
    // window closed.
    QApplication::setQuitOnLastWindowClosed(false);

    int result = 0;
    {
        // The program's windows and state go before the application object, and before the
        // libraries and the (simulated) machine they use, which last until the process ends.
        qx::app::Program program;
        // Its boxes and file dialogs are owned by its windows, so none can hide behind one.
        qx::host::installQtServices([&program] { return qx::app::boxOwner(program.windows); });
        qx::app::TerminationSignals termination(program);
        // The communications object comes first (the wizard's load, which switches the heaters
        // on, would make it at its first step; a failure is left for the load to report), so the
        // exit guard's handler is registered after the libraries and the machine it brings. From
        // here on an exit() past the program's close (the X display lost while a window is
        // shown, a library giving up) switches the heaters off too.
        qx::app::skipOnError([&] { program.link.Com_Link(); });
        qx::app::ExitGuard exitGuard(program);
        qx::app::runHandler(program.calls, [&] { program.windows.open<qx::app::InitForm>(qx::app::mainFormAtStartUp); });
        result = program.windows.ended() ? 0 : QApplication::exec();
        qx::app::heatersOff(program);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        program.windows.releaseAll();
        qx::host::installQtServices();
    }
    return result;
}
