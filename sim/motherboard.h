// The PC's own motherboard as the south bridge's SMBus sees it: a QX3350 of its own at its own
// address, with its two remote diodes and its four fans wired straight to the chip (no switch
// devices, no heaters), in the motherboard's own ambient and with its own noise. It is not the
// evaluation board's chip: what the program writes through the south bridge never reaches the
// board on the parallel port, and the other way round.
#pragma once

#include <cstdint>

#include "sim/qx3350.h"

namespace qx::sim {

class Machine;

class Motherboard {
public:
    struct Options {
        uint8_t chipAddress = Qx3350::kDefaultAddress;
        double ambient = 30.0;  // degrees C inside the case
        uint32_t seed = 5033;   // the readings' noise
    };

    explicit Motherboard(Options options);
    Motherboard(const Motherboard&) = delete;
    Motherboard& operator=(const Motherboard&) = delete;

    Qx3350& chip() { return chip_; }
    double ambient() const { return ambient_; }

private:
    Qx3350 chip_;
    double ambient_;
};

// Puts a motherboard, owned by the machine, on it and makes it the machine's motherboard.
Motherboard& installMotherboard(Machine& machine, Motherboard::Options options = {});

}  // namespace qx::sim
