#include "evalapp/link/program.h"

namespace qx::app {

Program& Program::instance()
{
    static Program program;
    return program;
}

}  // namespace qx::app
