#include "sim/motherboard.h"

#include <cstdlib>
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
    if (auto chip = options.take("mbchip")) {
        char* end = nullptr;
        const long address = std::strtol(chip->c_str(), &end, 0);
        if (!chip->empty() && *end == '\0' && (address == 0x58 || address == 0x5A || address == 0x5C)) {
            board.chipAddress = static_cast<uint8_t>(address);
        } else {
            SetupOptions::warn("mbchip \"" + *chip + "\" not understood (0x58, 0x5A or 0x5C); 0x5C used");
        }
    }
    if (auto ambient = options.take("mbambient")) {
        char* end = nullptr;
        const double celsius = std::strtod(ambient->c_str(), &end);
        if (!ambient->empty() && *end == '\0' && celsius >= -40.0 && celsius <= 85.0) {
            board.ambient = celsius;
        } else {
            SetupOptions::warn("mbambient \"" + *ambient + "\" not understood (-40 to 85 degrees); 30 used");
        }
    }
    if (auto seed = options.take("mbseed")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(seed->c_str(), &end, 0);
        if (!seed->empty() && *end == '\0' && value <= 0xFFFFFFFFul) {
            board.seed = static_cast<uint32_t>(value);
        } else {
            SetupOptions::warn("mbseed \"" + *seed + "\" not understood (a whole number); 5033 used");
        }
    }
    installMotherboard(machine, board);
}

}  // namespace qx::sim
