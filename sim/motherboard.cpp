#include "sim/motherboard.h"

#include <memory>
#include <string>

#include "sim/machine.h"
#include "sim/setup.h"

namespace qx::sim {

Motherboard::Motherboard(Options options) : chip_(options.chipAddress), ambient_(options.ambient)
{
    Qx3350Physics& physics = chip_.physics();
    physics.setAmbient(options.ambient);
    physics.reseed(options.seed);
    // The diodes are soldered to the chip and nothing heats them but the case air.
    physics.setDiodeConnected(1, true);
    physics.setDiodeConnected(2, true);
    physics.setHeater(1, false);
    physics.setHeater(2, false);
    physics.settle();  // the PC has been running for a while
}

Motherboard& installMotherboard(Machine& machine, Motherboard::Options options)
{
    Motherboard* board = machine.own(std::make_unique<Motherboard>(options));
    machine.setMotherboard(board);
    return *board;
}

void setupMotherboard(Machine& machine, SetupOptions& options)
{
    Motherboard::Options board;
    if (auto address = options.takeChipAddress("mbchip", "0x5C")) board.chipAddress = *address;
    if (auto celsius = options.takeAmbient("mbambient", "30")) board.ambient = *celsius;
    if (auto seed = options.takeSeed("mbseed", "5033")) board.seed = *seed;
    installMotherboard(machine, board);
}

}  // namespace qx::sim
