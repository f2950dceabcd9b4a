/*
 * Hands the simulated parallel-kit and port I/O backends to the platform's slots.
 */
#include "sim/backends.h"

namespace qx::sim {

void installSimulatedBackends()
{
    parport::installSimulatedBackend(parportBackend());
    portio::installSimulatedBackend(portioBackend());
}

}  // namespace qx::sim
