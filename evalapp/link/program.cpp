#include "evalapp/link/program.h"

namespace qx::app {

}  // namespace qx::app
