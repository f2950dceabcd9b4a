// The end of the program, whichever way it comes (the wizard cancelled or closed, the main
// window closed, a wrong row chosen at Finish): an open operating-point demonstration puts back
// the registers it changed (its close action), both board heaters are switched off (parallel-port
// data lines 4 and 5 low), every other window goes off the screen without its close action, and
// the event loop ends. Nothing else changes.
#pragma once

namespace qx::app {

class Program;

void endProgram(Program& program);

// Parallel-port data lines 4 and 5 low, when the communications object exists; a failure is
// ignored (the program ends anyway).
void heatersOff(Program& program);

}  // namespace qx::app
