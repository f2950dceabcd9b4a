// The bit-banged SMBus on the parallel port: its settings, the line checks, the primitives
// (START, STOP, bytes, acknowledges), the pauses, the byte and word transfers, the block
// transfers with their packet error code, the board memory's frames and WaitAck. Every transfer
// runs again after a random back-off when one of its line checks fails, up to
// MaxArbitrationDenials times. The settings the users set and read are one struct (BusSettings),
// apart from what the bus keeps while it runs (BusRunState). The bus drives its two lines through
// PortLines and holds the port for each transfer or public primitive with a PortClaim.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "common/bool16.h"
#include "comport/src/bus_lines.h"
#include "comport/src/busy_scope.h"
#include "comport/src/parallel_port.h"

namespace qx::comport {

inline constexpr float kMaxFrameDelay = 1e10f;

// The block commands and the one block length the bus transfers.
inline constexpr uint8_t kBlockReadCommand = 0xA1;
inline constexpr uint8_t kBlockWriteCommand = 0xA0;
inline constexpr uint8_t kBlockLength = 32;
// How long the slow acknowledge of a block write keeps SCL released, in seconds.
inline constexpr double kSlowAckTime = 0.1;

// The block buffer and the PEC step table: 16-bit elements 0 to 37.
using BlockArray = std::array<int16_t, 38>;

// What a block transfer works on: one SMBusProtocall object's own fields.
struct BlockFields {
    BlockArray buffer{};  // 0: address | 1; 1: count (set by the read PEC); 2..33: data
    uint8_t count = 0;    // the count byte of the last block read
    uint8_t receivedPec = 0;
    bool UsePEC = false;
    bool PECOK = false;
    bool BlockWriteWaitAck = false;
    int16_t FinalPEC = 0;
};

// One step of a board-memory frame; the frames are tables of these.
struct FrameStep {
    enum Kind : uint8_t {
        Start,
        Send,         // a byte, then the acknowledge clock
        SendUnacked,  // a byte, then the not-acknowledge clock
        Stop,
        StopThenStart,  // the START is made before the STOP's check is looked at
        Receive,        // a byte in, then the not-acknowledge
    };
    Kind kind;
    uint8_t byte = 0;
};

// One step of the SMBus packet error code (CRC-8, polynomial 0x07, most significant bit first).
uint8_t pecStep(uint8_t crc, uint8_t byte);

// The bus's settings: the properties the communications objects' users set and read, under their
// own names. Setting BitsToStayHigh, OrBits, DataInverted or FrameDelay does more than store the
// value: those go through the bus's Set functions.
struct BusSettings {
    uint8_t DeviceAddress = 0;
    uint8_t BitsToStayHigh = 0;
    uint8_t OrBits = 0;
    Bool16 DataInverted;
    float Delay = 0.0f;
    float FrameDelay = 0.0f;
    bool RelativeDelayOn = false;
    bool RepeatedStart = false;
    bool VideoSoftware = false;
    bool ArbitrationOn = false;
    int16_t MaxArbitrationDenials = 20;
    // Stored only.
    bool ActAsMaster = false;
    uint8_t AddressPointer = 0;
    bool ThereWasNoAck = false;
    bool CheckForAck = false;
};

// What the bus keeps while it runs.
struct BusRunState {
    // The wiring table in force: DataInverted True or False loads one, creating an SMBusProtocall
    // the inverted one.
    LineTable lineTable = LineTable::inverted();
    // Set by a failed line check; cleared after each back-off and when a transfer ends.
    bool abortFlag = false;
    // The back-offs made so far; 0 again when a transfer ends or a primitive gets the port.
    int16_t attemptCount = 0;
    // The running PEC after each byte of the last computation.
    BlockArray pecSteps{};
    // Uniform in [0, 1): the back-off's pseudo-random source (a seeded generator unless a host
    // or test puts its own).
    std::function<double()> randomSource;
};

class BitBangedBus {
public:
    BitBangedBus(ParallelPort& port, BusyFlag& busy);
    BitBangedBus(const BitBangedBus&) = delete;
    BitBangedBus& operator=(const BitBangedBus&) = delete;

    // ---- Settings ----------------------------------------------------------------------------

    BusSettings settings;

    // Keeps the mask and writes the idle state with it at once (claiming even a held port).
    void SetBitsToStayHigh(uint8_t mask);
    void SetOrBits(uint8_t mask);
    void SetDataInverted(Bool16 value);
    void SetFrameDelay(float value);
    // The bus's part of what creating an SMBusProtocall does to the shared state.
    void InitialiseProtocol();

    // ---- Running state -----------------------------------------------------------------------

    const LineTable& lineTable() const { return run_.lineTable; }
    bool abortFlag() const { return run_.abortFlag; }
    int16_t attemptCount() const { return run_.attemptCount; }
    const BlockArray& pecSteps() const { return run_.pecSteps; }
    void setRandomSource(std::function<double()> source) { run_.randomSource = std::move(source); }

    // ---- Primitives (each leaves the abort flag set when one of its checks failed) -----------

    // What lines_.drive does, with the bus's own table (run_.lineTable) and bits to stay high
    // (settings.BitsToStayHigh) taken straight from its members: the hot path of every transfer,
    // so no reference is followed per write.
    void WriteLine(LineState state)
    {
        port_.GuardedWrite(port_.PortAddress, run_.lineTable.driveByte(state, settings.BitsToStayHigh));
    }
    // Reads nothing and passes while ArbitrationOn is False. True when it failed.
    bool CheckLineState(LineCheck check);
    // The SCL-high test that only ever sets the abort flag. True when it failed.
    bool SclHighTest();
    void SendStartBit();
    void SendStopBit();
    void SendPreStart();
    void ClockOutByte(uint8_t value);
    uint8_t ClockInByte();
    void ClockAck();
    void SendMAck();
    void SendNAck();
    // Nothing to wait for without a delay: the common case costs one test where it stands.
    // The test looks at the bits, so that it is one integer compare; a negative zero goes on to
    // pause, which waits no more for it than for zero.
    void BitDelayWait()
    {
        if (std::bit_cast<uint32_t>(settings.Delay) != 0) pause(settings.Delay);
    }
    void FrameDelayWait();
    // An acknowledge clock that keeps SCL released until kSlowAckTime after it began.
    void ClockSlowAck();
    // The acknowledge clock after a PEC byte: true when the device pulled SDA low.
    bool ClockPecAck();
    // Waits 0 to 9 ms (the random source's r * 0.01 * 1000, rounded down) on the millisecond
    // clock, one message-loop turn per poll; then counts one attempt.
    void RandomBackOff();
    // The CRC over the bytes, kept step by step in the PEC steps; FinalPEC takes the result.
    uint8_t ComputePEC(BlockFields& fields, std::span<const uint8_t> bytes);

    // A public primitive: refused during a transfer, holds the port for its run (PortClaim) and
    // sets the attempt count to 0 when it got the port.
    template <class Fn>
    void RunPrimitive(Fn&& primitive)
    {
        BusyScope busy(busy_);
        PortClaim claim(port_, PortClaim::When::UnlessHeld, &run_.attemptCount);
        if (claim) primitive();
    }

    // ---- Transfers ---------------------------------------------------------------------------

    enum class Outcome {
        Done,        // the whole transfer ran
        NotClaimed,  // the port could not be claimed: nothing was sent
        GaveUp,      // line checks failed on every attempt allowed (or the port was lost
                     // between attempts): the transfer stopped there
        WrongCount,  // a block read got a count other than 32: not-acknowledged and stopped
    };
    // The outcome and what was read: a byte, or first byte * 256 + second byte for a word; a
    // byte not read yet counts 0. attempts: the back-offs made before a give-up.
    struct Result {
        Outcome outcome = Outcome::Done;
        uint32_t value = 0;
        int16_t attempts = 0;
    };
    Result PortWrite(uint8_t deviceAddress, uint8_t addressPointer, uint8_t data);
    Result PortRead(uint8_t deviceAddress, uint8_t addressPointer);
    // Value is rounded to a 32-bit integer (halves to even; Overflow outside that range) and its
    // bits 15..8 go first, then bits 7..0.
    Result WriteWord(uint8_t deviceAddress, uint8_t addressPointer, float value);
    Result ReadWord(uint8_t deviceAddress, uint8_t addressPointer);
    Result ShortWrite(uint8_t deviceAddress, uint8_t data);
    Result ShortRead(uint8_t deviceAddress);
    // The 32-byte block read (command 0xA1) from DeviceAddress into the fields.
    Result BlockRead(BlockFields& fields);
    // The block write (command 0xA0) of data (at most 32 bytes) to DeviceAddress.
    Result BlockWrite(BlockFields& fields, std::span<const uint8_t> data);
    // A board-memory frame; value is the byte received, if any.
    Result MemoryFrame(std::span<const FrameStep> steps);

    // Waits up to timeout seconds for a device to pull SDA low and clocks that acknowledge;
    // false when none came or the port could not be claimed.
    bool WaitAck(uint8_t timeout);

private:
    // Where a transfer's frame pause falls: before the port is released, or after.
    enum class EndOrder { PauseThenRelease, ReleaseThenPause };
    // How a transfer holds the port: byte and word transfers use a held port as it is and let
    // it go during each back-off; block transfers and memory frames claim even a held port and
    // keep it through their back-offs.
    struct Shape {
        EndOrder end;
        PortClaim::When claim;
        bool releaseForBackOff;
    };
    // PortWrite and PortRead; WriteWord, ReadWord, ShortWrite and ShortRead.
    static constexpr Shape kPortTransfer{EndOrder::PauseThenRelease, PortClaim::When::UnlessHeld, true};
    static constexpr Shape kShortTransfer{EndOrder::ReleaseThenPause, PortClaim::When::UnlessHeld, true};
    static constexpr Shape kBlockTransfer{EndOrder::ReleaseThenPause, PortClaim::When::Always, false};
    static constexpr Shape kMemoryFrame{EndOrder::PauseThenRelease, PortClaim::When::Always, false};

    template <class Attempt>
    void runTransfer(Result& result, Shape shape, Attempt&& attempt);
    bool waitForSdaLow(uint8_t timeout);
    // The steps of a transfer; each is true while no check has failed.
    bool startOk();
    bool sendAcked(uint8_t byte);
    bool stopOk();
    bool readOneByteOk(uint8_t deviceAddress, uint32_t& value);
    // The check of the repeated-start step: compares without touching the abort flag.
    bool lineStateMatches(LineState state);
    void pause(float v);

    // Tests put the running state where a case starts (comport/tests/bus_test_access.h).
    friend struct BusTestAccess;

    ParallelPort& port_;
    BusyFlag& busy_;
    BusRunState run_;
    PortLines lines_{port_, run_.lineTable, settings.BitsToStayHigh};
};

}  // namespace qx::comport
