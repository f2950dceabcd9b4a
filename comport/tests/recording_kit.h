// Test stand-ins for the parallel-port kit: a kit that records every call, answers status reads
// from the lines the master drives (or from a script), and checks that no byte goes to a port
// that is not claimed; a message loop whose turns show in the same record; and readers that turn
// the record into line letters or into the conditions and bytes on the bus.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "comport/src/bus_lines.h"
#include "comport/src/parport_kit.h"
#include "platform/host/host.h"
#include "tests/support/fake_host.h"

namespace qx::comport::testing {

struct KitCall {
    enum Kind { Count, Info, Claim, Release, Out, In, Turn };
    Kind kind;
    int32_t a = 0;  // port number or address
    int32_t v = 0;  // value written
};

class RecordingKit final : public ParallelPortKit {
public:
    std::vector<int32_t> bases{0x378};
    std::optional<int32_t> reportedCount;  // a count other than the number of bases
    std::set<int32_t> undescribedPorts;    // port numbers GetParallelPortInfo fails for
    bool plainWiring = false;              // how the lines hang on the data and status bits
    bool refuseClaims = false;
    bool claimThrows = false;
    bool requireClaim = true;  // I/O on an unclaimed port is a fault
    bool sclStuckLow = false;
    uint8_t statusNoise = 0;             // status bits outside the line bits
    std::deque<uint8_t> scriptedStatus;  // answers to status reads before the loopback
    int outFailsAt = -1;                 // the OutByte (counted from 0) that throws
    int sdaLowReadAfterClaim = -1;       // the status read (counted from 0 after each claim)
                                         // that shows SDA low whatever the lines do

    std::vector<KitCall> calls;
    std::set<int32_t> claimedPorts;
    std::vector<std::string> faults;

    int32_t GetParallelPortCount() override;
    int32_t GetParallelPortInfo(int32_t portNumber, int32_t* record) override;
    int32_t ClaimParallelPort(uint8_t portNumber, int32_t timeout) override;
    int32_t ReleaseParallelPort(int32_t portNumber) override;
    void OutByte(int32_t address, int32_t value) override;
    int32_t InByte(int32_t address) override;

    // The latch of a register (0 until written).
    uint8_t latch(int32_t address) const;
    // Calls of one kind.
    size_t count(KitCall::Kind kind) const;
    void clearCalls() { calls.clear(); }

private:
    int portOf(int32_t address) const;
    uint8_t loopbackStatus(int32_t base, bool sdaForcedLow = false) const;
    std::vector<std::pair<int32_t, uint8_t>> latches_;
    int outs_ = 0;
    int readsSinceClaim_ = 0;
};

// A message loop that marks each turn in the kit's record, may move the fake clock, and may run
// host code (a hook) as a real loop would.
class TraceLoop final : public host::MessageLoop {
public:
    TraceLoop(RecordingKit& kit, host::FakeClock* clock = nullptr) : kit_(kit), clock_(clock) {}
    void processEvents() override;
    double secondsPerTurn = 0.0;
    long turns = 0;
    std::function<void()> hook;

private:
    RecordingKit& kit_;
    host::FakeClock* clock_;
};

// The record as words: "claim", "release", a line letter (I idle, S SDA low, B both low, C SCL
// low) for each data-register write of a line state under the table and mask, "w:XX" for any
// other write, "r" for a status read, "D" for a message-loop turn. Count and port-description
// calls are left out.
std::string lineTrace(const std::vector<KitCall>& calls, const LineTable& table, uint8_t mask = 0,
                      int32_t base = 0x378);

// The bus as a monitor on the master's own lines sees it: "S" START, "P" STOP, two hex digits
// for each byte, "a" or "n" for the ninth bit low or high, "~k" for k bits cut short by a START
// or STOP. A two-line change in one write moves SDA while SCL is low.
std::string busTokens(const std::vector<KitCall>& calls, bool plainWiring, int32_t base = 0x378);

// The words of a trace with their counts: writes, status reads, turns.
struct TraceCounts {
    int writes = 0;
    int reads = 0;
    int turns = 0;
    friend bool operator==(const TraceCounts&, const TraceCounts&) = default;
};
TraceCounts countTrace(const std::vector<KitCall>& calls, int32_t base = 0x378);

}  // namespace qx::comport::testing
