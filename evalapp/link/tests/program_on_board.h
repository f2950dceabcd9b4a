// A fresh program on a fresh simulated machine: the evaluation board (plain wiring, chip at
// 0x5C) on parallel port 1, reached through the communications library created by name and the
// parallel-port kit. The link is set up as the search wizard's Finish leaves it for the printer
// port, and the board objects as the main window's load addresses them. The motherboard library
// is kept out, so the communications object's creation shows its "SMBus ClassInit" box.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "evalapp/link/link_calls.h"
#include "evalapp/link/program.h"
#include "platform/host/host.h"
#include "sim/board.h"
#include "tests/support/fake_host.h"

namespace qx::app::testing {

inline constexpr const char* kNoMotherboardLibrary = "Error in loading library: libKVNMbComms.so";

// Builds the simulated machine and a fresh communications state; puts both back after. The
// motherboard library is kept out unless asked for (then the default south bridge's SMBus reaches
// the motherboard's own chip, not the board's).
class SimulatedMachine {
public:
    explicit SimulatedMachine(bool motherboardLibrary = false);
    ~SimulatedMachine();
    SimulatedMachine(const SimulatedMachine&) = delete;
    SimulatedMachine& operator=(const SimulatedMachine&) = delete;
    sim::Board& board();
};

// Records what the register hooks do to the main window, and whether the link was marked busy
// at each call.
class RecordingDisplay final : public BoardDisplay {
public:
    explicit RecordingDisplay(const LinkCalls& linkCalls) : linkCalls_(linkCalls) {}
    void Show_25V_Item(bool visible) override { record(visible ? "2.5V shown" : "2.5V hidden"); }
    void Show_Strip2() override { record("Strip2 shown"); }
    std::vector<std::string> calls;
    std::vector<bool> duringLinkCall;

private:
    void record(std::string call)
    {
        calls.push_back(std::move(call));
        duringLinkCall.push_back(linkCalls_.busy());
    }

    const LinkCalls& linkCalls_;
};

// The board's bus log as transfers: "5C[67]<-A5" write byte data, "5C[67]->A5" read byte data
// (a one-byte write to the chip followed by a one-byte read from it), "90<-85" send byte,
// "92->4A" receive byte; anything else in the log's own notation ("S A5C+ ... P").
std::vector<std::string> transfers(const sim::TransactionLog& log);
// Two upper-case hex digits, as the transfers write bytes.
std::string hexByte(uint8_t byte);

class ProgramOnBoard : public ::testing::Test {
protected:
    explicit ProgramOnBoard(bool motherboardLibrary = false);

    std::vector<std::string> busTransfers() { return transfers(board.log()); }
    void clearBus() { board.bus().clearLogs(); }
    // Writes or reads a register the way every caller does.
    void writeRegister(uint8_t reg, int16_t value) { program.link.write(reg, value); }
    int16_t readRegister(uint8_t reg) { return program.link.read(reg); }
    const std::array<int16_t, 4>& rowOf(uint8_t reg) const;

    host::ScopedHostServices host;
    SimulatedMachine machine;
    sim::Board& board = machine.board();
    Program program;
    ProgramState& s = program.state;
    RecordingDisplay display{program.calls};
};

}  // namespace qx::app::testing
