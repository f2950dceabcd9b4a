// The program as the start-up leaves it on the simulated board with a chip at 0x5C, wired
// plainly to the parallel port: the link settings chosen, the register table read, no window
// opened yet. Shared by the benchmarks that run the whole program.
#pragma once

#include <memory>

#include "common/bool16.h"
#include "comport/src/engine.h"
#include "evalapp/link/program.h"
#include "sim/backends.h"
#include "sim/board.h"
#include "sim/machine.h"

namespace qx::bench {

inline std::unique_ptr<qx::app::Program> programOnPlainBoard()
{
    qx::sim::installSimulatedBackends();
    qx::sim::Machine::resetToDefault("wiring=plain,chip=0x5C");
    qx::comport::Engine::resetDefaultInstance();
    auto program = std::make_unique<qx::app::Program>();
    qx::app::ProgramState& s = program->state;
    s.Link_Is_Printer_Port = 1;
    s.Link_Medium = 1;
    s.Dev_Address = qx::sim::Machine::instance().board()->chip().address();
    program->link.Com_Link()->PrinterPort()->DataInverted(qx::kFalse);
    program->registers.Init_Register_Table();
    return program;
}

}  // namespace qx::bench
