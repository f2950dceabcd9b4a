/*
 * Turns SIGTERM, SIGINT and SIGHUP into a byte on a socket pair, which a notifier reads in the
 * event loop before closing the program through closeProgram. The pair's descriptors and the saved
 * handlers are file globals because the signal handler can reach nothing else, so every object of
 * the class shares them.
 */
#include "evalapp/ui/termination_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <QSocketNotifier>
#include <QWidget>

#include "evalapp/link/program.h"
#include "evalapp/ui/handler_boundary.h"
#include "evalapp/ui/program_end.h"

namespace qx::app {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe's two ends: the handler writes into [0], the event loop reads [1].
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[kSignals.size()];

extern "C" void onTerminationSignal(int)
{
    // write can set errno; it is put back so the interrupted code sees its own value.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up; nothing else is safe to do here.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

}  // namespace

void closeProgram(Program& program)
{
    runUrgently(program.calls, [&program] {
        WindowRegistry& windows = program.windows;
        // Once the program has ended, a later signal does nothing.
        if (windows.ended()) return;
        if (auto* main = dynamic_cast<QWidget*>(windows.find("MainForm"))) {
            // The main window's own close does the ending, so nothing else runs here.
            main->close();
            return;
        }
        windows.unload("InitForm");
        // The wizard's unload ends the program unless Finish had begun; the end comes anyway.
        if (!windows.ended()) endProgram(program);
    });
}

TerminationSignals::TerminationSignals(Program& program, QObject* parent) : QObject(parent), program_(program)
{
    // Non-blocking, so the handler never waits on a full pair and the drain in signalled stops
    // once it is empty; if this throws, no handler has been installed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        throw std::runtime_error("socketpair");
    notifier_ = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { signalled(); });
    for (size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        // System calls interrupted by the signal resume instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

TerminationSignals::~TerminationSignals()
{
    // The previous handlers go back before the ends are closed, so no signal can write to a closed
    // descriptor.
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete notifier_;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::signalled()
{
    char bytes[16];
    // Every pending byte is read, so several signals give a single close and the notifier does not
    // fire again for them.
    while (::read(g_pipe[1], bytes, sizeof bytes) > 0) {}
    closeProgram(program_);
}

}  // namespace qx::app
