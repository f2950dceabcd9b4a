// The bus's running state for the tests that put it where a case starts.
#pragma once

#include "comport/src/bit_banged_bus.h"

namespace qx::comport {

struct BusTestAccess {
    static BusRunState& state(BitBangedBus& bus) { return bus.run_; }
};

}  // namespace qx::comport
