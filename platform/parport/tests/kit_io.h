// Byte output and input through the kit's exported functions, for a hand-driven bus master.
#pragma once

#include <cstdint>

#include "platform/parport/parport2k.h"

namespace qx::parport::testing {

struct KitIo {
    void out(uint16_t address, uint8_t value) { OutByte(address, value); }
    uint8_t in(uint16_t address) { return static_cast<uint8_t>(InByte(address)); }
};

}  // namespace qx::parport::testing
