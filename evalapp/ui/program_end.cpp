#include "evalapp/ui/program_end.h"

#include <QCoreApplication>

#include "evalapp/link/link_calls.h"
#include "evalapp/link/program.h"
#include "evalapp/link/skip_on_error.h"

namespace qx::app {

namespace {
constexpr uint8_t kHeaterLines = kHeater1Line | kHeater2Line;
}  // namespace

void heatersOff(Program& program)
{
    if (!program.state.Com_Link) return;
    skipOnError([&] {
        auto engine = program.link.PrinterProtocol();
        engine->BitsToStayHigh(static_cast<uint8_t>(engine->BitsToStayHigh() & ~kHeaterLines));
    });
}

void endProgram(Program& program)
{
    program.log.endOfProgram();
    // The operating-point demonstration puts back the registers and heater it changed.
    skipOnError([&] { program.windows.unload("frmOpPoint"); });
    heatersOff(program);
    // The user actions still waiting for a link call are for windows that are going.
    program.calls.dropWaiting();
    program.windows.endProgram();
    QCoreApplication::exit(0);
}

}  // namespace qx::app
