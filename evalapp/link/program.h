// The program object: it owns the shared state and, as the program grows, the link to the chip,
// the board objects and the windows. The process has one default instance; tests build their own.
#pragma once

#include "evalapp/link/program_state.h"

namespace qx::app {

class Program {
public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The program's own instance.
    static Program& instance();

    ProgramState state;
};

}  // namespace qx::app
