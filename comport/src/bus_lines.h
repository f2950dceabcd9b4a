// The two SMBus lines as the parallel port carries them: the line states, the wiring table that
// says how each state is driven and read back, and PortLines, the small interface the
// bit-banged bus drives (drive a state, read SCL, read SDA, read both).
#pragma once

#include <array>
#include <cstdint>

#include "comport/src/parallel_port.h"

namespace qx::comport {

// The four states of the two bus lines.
enum LineState : uint8_t { LineIdle = 0, LineSdaLow = 1, LineBothLow = 2, LineSclLow = 3 };

// How each line state is driven into data bits 1:0 and the pattern it reads back in status
// bits 5:4; setMeansLow is the read polarity of every SCL or SDA read under the table.
struct LineTable {
    std::array<uint8_t, 4> drive;
    std::array<uint8_t, 4> pattern;
    bool setMeansLow;

    // A set data bit releases its line; a set status bit means the line is high.
    static constexpr LineTable plain() { return {{3, 1, 0, 2}, {0x30, 0x20, 0x00, 0x10}, false}; }
    // A set data bit pulls its line low; a set status bit means the line is low.
    static constexpr LineTable inverted() { return {{0, 2, 3, 1}, {0x00, 0x10, 0x30, 0x20}, true}; }
    // The data byte that drives a state, the bits to stay high set besides.
    constexpr uint8_t driveByte(LineState state, uint8_t bitsToStayHigh) const
    {
        return static_cast<uint8_t>(drive[state] | bitsToStayHigh);
    }
    friend constexpr bool operator==(const LineTable&, const LineTable&) = default;
};

inline constexpr uint8_t kSclStatusBit = 0x20;
inline constexpr uint8_t kSdaStatusBit = 0x10;
inline constexpr uint8_t kVideoSdaStatusBit = 0x08;
inline constexpr uint8_t kLineStatusMask = 0x30;

// What a line check of the bus expects to read back.
enum class LineCheck : uint8_t {
    BothLow,  // the both-low pattern
    SclLow,   // the SCL-low pattern
    SdaLow,   // the SDA-low pattern
    Idle,     // the idle pattern
    SclHigh,  // SCL high, whatever SDA does
};

// The lines on the port in use under a wiring table. The table (the bus's running state) and the
// bits to stay high (its settings) are the bus's own, read at every access; every read is one status read. A port neither
// claimed nor held is not written and reads status 0 (ParallelPort::GuardedWrite/GuardedRead).
class PortLines {
public:
    PortLines(ParallelPort& port, const LineTable& table, const uint8_t& bitsToStayHigh)
        : port_(port), table_(table), bitsToStayHigh_(bitsToStayHigh)
    {
    }

    // Drives a line state into the data register, the bits to stay high set besides.
    void drive(LineState state) { port_.GuardedWrite(port_.PortAddress, table_.driveByte(state, bitsToStayHigh_)); }
    bool sclHigh() { return readsHigh(status(), kSclStatusBit); }
    // SDA as the status bit given (kSdaStatusBit, or kVideoSdaStatusBit on a video cable) shows it.
    bool sdaHigh(uint8_t sdaStatusBit) { return readsHigh(status(), sdaStatusBit); }
    // True when both lines read back as the state's pattern.
    bool show(LineState state) { return (status() & kLineStatusMask) == table_.pattern[state]; }

private:
    uint8_t status() { return port_.GuardedRead(port_.PortAddress + 1); }
    bool readsHigh(uint8_t status, uint8_t bit) const { return ((status & bit) != 0) != table_.setMeansLow; }

    ParallelPort& port_;
    const LineTable& table_;
    const uint8_t& bitsToStayHigh_;
};

}  // namespace qx::comport
