#include "evalapp/ui/program_end.h"

#include <QCoreApplication>

#include "evalapp/link/program.h"

namespace qx::app {

namespace {
constexpr uint8_t kHeaterLines = 0x30;
}  // namespace

void heatersOff(Program& program)
{
    if (!program.state.Com_Link) return;
    try {
        auto engine = program.link.PrinterProtocol();
        engine->BitsToStayHigh(static_cast<uint8_t>(engine->BitsToStayHigh() & ~kHeaterLines));
    } catch (...) {
    }
}

void endProgram(Program& program)
{
    heatersOff(program);
    program.windows.endProgram();
    QCoreApplication::exit(0);
}

}  // namespace qx::app
