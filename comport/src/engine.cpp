// The process's Engine and what creating an SMBusProtocall does to it.
#include "comport/src/engine.h"

namespace qx::comport {

Engine::Engine(std::shared_ptr<ParallelPortKit> kit, std::shared_ptr<PortIoLibrary> ports)
    : port(std::move(kit)), host(std::move(ports))
{
}

namespace {
// The one slot behind defaultInstance and resetDefaultInstance; as a function-local static it is
// made at its first use.
std::shared_ptr<Engine>& defaultSlot()
{
    static std::shared_ptr<Engine> engine;
    return engine;
}
}  // namespace

std::shared_ptr<Engine> Engine::defaultInstance()
{
    auto& slot = defaultSlot();
    // An empty slot gets an Engine on the libraries bound by name; later calls return that same
    // Engine until a reset.
    if (!slot) slot = std::make_shared<Engine>();
    return slot;
}

void Engine::resetDefaultInstance(std::shared_ptr<ParallelPortKit> kit, std::shared_ptr<PortIoLibrary> ports)
{
    // Holders of the old Engine keep it alive; only later defaultInstance calls see the new one.
    defaultSlot() = std::make_shared<Engine>(std::move(kit), std::move(ports));
}

void Engine::InitialiseProtocol()
{
    bus.InitialiseProtocol();
    port.DetectPrinterPorts();
}

}  // namespace qx::comport
