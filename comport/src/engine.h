// The library's process-wide state: one Engine owns the parallel port, the bit-banged SMBus on
// it and the motherboard's SMBus host controller, with the busy flag the two SMBus roads share.
// Every object of the library works on one Engine; the process has one default Engine, tests
// build their own.
#pragma once

#include <memory>

#include "comport/src/bit_banged_bus.h"
#include "comport/src/busy_scope.h"
#include "comport/src/host_controller.h"
#include "comport/src/parallel_port.h"
#include "comport/src/parport_kit.h"
#include "comport/src/port_io_library.h"

namespace qx::comport {

class Engine {
public:
    // A null kit means the kit library bound by name; null ports mean KVNMbComms bound by name.
    explicit Engine(std::shared_ptr<ParallelPortKit> kit = nullptr, std::shared_ptr<PortIoLibrary> ports = nullptr);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The process's Engine, made at first use with the kit library.
    static std::shared_ptr<Engine> defaultInstance();
    // Replaces the process's Engine with a fresh one on the given kit and port library (null:
    // the libraries bound by name).
    static void resetDefaultInstance(std::shared_ptr<ParallelPortKit> kit = nullptr,
                                     std::shared_ptr<PortIoLibrary> ports = nullptr);

    // True while a transfer or a public primitive runs, on either SMBus road.
    bool busy() const { return busyFlag.busy(); }
    // What creating an SMBusProtocall does to the shared state: the bus settings start afresh
    // and the ports are found (once).
    void InitialiseProtocol();

    BusyFlag busyFlag;
    ParallelPort port;
    BitBangedBus bus{port, busyFlag};
    HostController host;
};

}  // namespace qx::comport
