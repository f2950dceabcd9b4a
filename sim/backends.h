// The simulated machine's side of the platform's port access: the parallel-port kit's backend and
// the port I/O's backend, both on Machine::instance() looked up at every access (so a test's fresh
// machine is used), and the call that installs them into the platform's slots. Whoever sets up
// the simulated machine installs them (the program at start-up, the test fixtures on the
// simulated machine, the benchmarks) before anything touches a port; with QX3350_HARDWARE=1 the
// platform uses the real backends and leaves these alone.
#pragma once

#include "platform/parport/backend.h"
#include "platform/portio/portio.h"

namespace qx::sim {

// The kit's ports: the machine's parallel ports (a missing kit raises LibraryNotLoadable).
parport::Backend& parportBackend();
// The machine's I/O space.
portio::Backend& portioBackend();

// Installs both into the platform's slots (parport::installSimulatedBackend and
// portio::installSimulatedBackend); installing again changes nothing.
void installSimulatedBackends();

}  // namespace qx::sim
