// A machine with the evaluation board on port 1 and a hand-driven master on its lines.
#pragma once

#include "sim/board.h"
#include "sim/line_master.h"
#include "sim/machine.h"

namespace qx::sim::testing {

constexpr uint16_t kData = 0x378;
constexpr uint16_t kStatus = 0x379;

struct BoardFixture {
    explicit BoardFixture(Wiring wiring = Wiring::Plain, uint8_t chipAddress = 0x5C)
        : board(installBoard(machine, {wiring, chipAddress})),
          master(MachineIo{&machine}, kData, wiring == Wiring::Inverted)
    {
        master.put(master.Idle);
        board.bus().clearLogs();
    }
    Machine machine;
    Board& board;
    LineMaster<MachineIo> master;
};

}  // namespace qx::sim::testing
