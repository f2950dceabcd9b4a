// The bit-banged SMBus on the parallel port: its settings, the line checks, the primitives
// (START, STOP, bytes, acknowledges), the pauses and the byte and word transfers. The bus drives
// its two lines through PortLines and holds the port for each transfer or public primitive with
// a PortClaim.
#pragma once

#include <cstdint>

#include "common/bool16.h"
#include "comport/src/bus_lines.h"
#include "comport/src/busy_scope.h"
#include "comport/src/parallel_port.h"

namespace qx::comport {

inline constexpr float kMaxFrameDelay = 1e10f;

class BitBangedBus {
public:
    BitBangedBus(ParallelPort& port, BusyFlag& busy);
    BitBangedBus(const BitBangedBus&) = delete;
    BitBangedBus& operator=(const BitBangedBus&) = delete;

    // ---- Settings ----------------------------------------------------------------------------

    uint8_t DeviceAddress = 0;
    uint8_t BitsToStayHigh = 0;
    uint8_t OrBits = 0;
    Bool16 DataInverted;
    LineTable lineTable = LineTable::inverted();
    float Delay = 0.0f;
    float FrameDelay = 0.0f;
    bool RelativeDelayOn = false;
    bool RepeatedStart = false;
    bool VideoSoftware = false;
    bool ArbitrationOn = false;
    int16_t MaxArbitrationDenials = 20;
    bool abortFlag = false;
    int16_t attemptCount = 0;
    // Stored only.
    bool ActAsMaster = false;
    uint8_t AddressPointer = 0;
    bool ThereWasNoAck = false;
    bool CheckForAck = false;

    // Keeps the mask and writes the idle state with it at once (claiming even a held port).
    void SetBitsToStayHigh(uint8_t mask);
    void SetOrBits(uint8_t mask);
    void SetDataInverted(Bool16 value);
    void SetFrameDelay(float value);
    // The bus's part of what creating an SMBusProtocall does to the shared state.
    void InitialiseProtocol();

    // ---- Primitives (each leaves the abort flag set when one of its checks failed) -----------

    void WriteLine(LineState state) { lines_.drive(state); }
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
    void BitDelayWait()
    {
        if (Delay != 0.0f) pause(Delay);
    }
    void FrameDelayWait();

    // A public primitive: refused during a transfer, holds the port for its run (PortClaim) and
    // sets the attempt count to 0 when it got the port.
    template <class Fn>
    void RunPrimitive(Fn&& primitive)
    {
        BusyScope busy(busy_);
        PortClaim claim(port_, PortClaim::When::UnlessHeld, &attemptCount);
        if (claim) primitive();
    }

    // ---- Transfers ---------------------------------------------------------------------------

    enum class Outcome {
        Done,        // the whole transfer ran
        NotClaimed,  // the port could not be claimed: nothing was sent
        GaveUp,      // a line check failed: the transfer stopped there
    };
    // The outcome and what was read: a byte, or first byte * 256 + second byte for a word; a
    // byte not read yet counts 0.
    struct Result {
        Outcome outcome = Outcome::Done;
        uint32_t value = 0;
    };
    Result PortWrite(uint8_t deviceAddress, uint8_t addressPointer, uint8_t data);
    Result PortRead(uint8_t deviceAddress, uint8_t addressPointer);
    // Value is rounded to a 32-bit integer (halves to even; Overflow outside that range) and its
    // bits 15..8 go first, then bits 7..0.
    Result WriteWord(uint8_t deviceAddress, uint8_t addressPointer, float value);
    Result ReadWord(uint8_t deviceAddress, uint8_t addressPointer);
    Result ShortWrite(uint8_t deviceAddress, uint8_t data);
    Result ShortRead(uint8_t deviceAddress);

private:
    // Where a transfer's frame pause falls: before the port is released, or after.
    enum class EndOrder { PauseThenRelease, ReleaseThenPause };

    template <class Attempt>
    Outcome runTransfer(EndOrder order, Attempt&& attempt);
    // The steps of a transfer; each is true while no check has failed.
    bool startOk();
    bool sendAcked(uint8_t byte);
    bool stopOk();
    bool readOneByteOk(uint8_t deviceAddress, uint32_t& value);
    // The check of the repeated-start step: compares without touching the abort flag.
    bool lineStateMatches(LineState state);
    void pause(float v);

    ParallelPort& port_;
    BusyFlag& busy_;
    PortLines lines_{port_, lineTable, BitsToStayHigh};
};

}  // namespace qx::comport
