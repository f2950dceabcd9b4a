#include "evalapp/ui/exit_guard.h"

#include <atomic>
#include <cstdlib>

#include "evalapp/link/program.h"
#include "evalapp/ui/program_end.h"

namespace qx::app {

namespace {

// The program whose guard is alive; taken by the handler, so it acts at most once.
std::atomic<Program*> g_program{nullptr};

void heatersOffAtExit()
{
    if (Program* program = g_program.exchange(nullptr)) heatersOff(*program);
}

}  // namespace

ExitGuard::ExitGuard(Program& program) : program_(program)
{
    if (!program.state.Com_Link) return;
    static const bool registered = std::atexit(heatersOffAtExit) == 0;
    armed_ = registered;
    if (armed_) g_program.store(&program);
}

ExitGuard::~ExitGuard()
{
    if (!armed_) return;
    Program* mine = &program_;
    g_program.compare_exchange_strong(mine, nullptr);
}

}  // namespace qx::app
