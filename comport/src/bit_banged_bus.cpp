// The bit-banged SMBus: settings, line checks, primitives, pauses and the byte and word
// transfers.
#include "comport/src/bit_banged_bus.h"

#include <cmath>

#include "common/errors.h"
#include "common/rounding.h"
#include "platform/host/host.h"

namespace qx::comport {

BitBangedBus::BitBangedBus(ParallelPort& port, BusyFlag& busy) : port_(port), busy_(busy) {}

// ---- Settings ----------------------------------------------------------------------------------

void BitBangedBus::SetBitsToStayHigh(uint8_t mask)
{
    BitsToStayHigh = mask;
    PortClaim claim(port_, PortClaim::When::Always);
    if (claim) WriteLine(LineIdle);
}

void BitBangedBus::SetOrBits(uint8_t mask)
{
    OrBits = mask;
    SetBitsToStayHigh(mask);
}

void BitBangedBus::SetDataInverted(Bool16 value)
{
    DataInverted = value;
    if (value.raw == Bool16::True) lineTable = LineTable::inverted();
    else if (value.raw == Bool16::False) lineTable = LineTable::plain();
}

void BitBangedBus::SetFrameDelay(float value)
{
    if (!(value >= 0.0f)) value = 0.0f;  // negative or not a number
    if (value > kMaxFrameDelay) value = kMaxFrameDelay;
    FrameDelay = value;
}

void BitBangedBus::InitialiseProtocol()
{
    MaxArbitrationDenials = 20;
    lineTable = LineTable::inverted();
    BitsToStayHigh = 0;
    Delay = 0.0f;
    ActAsMaster = false;
}

// ---- Lines and checks --------------------------------------------------------------------------

bool BitBangedBus::CheckLineState(LineCheck check)
{
    if (!ArbitrationOn) return false;
    switch (check) {
    case LineCheck::BothLow: abortFlag = !lines_.show(LineBothLow); break;
    case LineCheck::SclLow: abortFlag = !lines_.show(LineSclLow); break;
    case LineCheck::SdaLow: abortFlag = !lines_.show(LineSdaLow); break;
    case LineCheck::Idle: abortFlag = !lines_.show(LineIdle); break;
    case LineCheck::SclHigh: abortFlag = !lines_.sclHigh(); break;
    }
    return abortFlag;
}

bool BitBangedBus::SclHighTest()
{
    if (!ArbitrationOn) return false;
    if (lines_.sclHigh()) return false;
    abortFlag = true;
    return true;
}

bool BitBangedBus::lineStateMatches(LineState state) { return !ArbitrationOn || lines_.show(state); }

// ---- Pauses ------------------------------------------------------------------------------------

void BitBangedBus::pause(float v)
{
    if (v == 0.0f || std::isnan(v)) return;
    if (RelativeDelayOn) {
        if (v <= 0.0f) return;
        double turns = 0.0;
        do {
            host::processEvents();
            turns += 1.0;
        } while (turns < v);
        return;
    }
    host::Clock& clock = host::hostClock();
    const double t0 = clock.monotonicSeconds();
    while (t0 + static_cast<double>(v) > clock.monotonicSeconds()) host::processEvents();
}

void BitBangedBus::FrameDelayWait() { pause(FrameDelay); }

// ---- Primitives --------------------------------------------------------------------------------

void BitBangedBus::SendStartBit()
{
    WriteLine(LineIdle);
    if (CheckLineState(LineCheck::Idle)) return;
    BitDelayWait();
    WriteLine(LineSdaLow);
    if (CheckLineState(LineCheck::SdaLow)) return;
    BitDelayWait();
    WriteLine(LineBothLow);
}

void BitBangedBus::SendStopBit()
{
    WriteLine(LineBothLow);
    BitDelayWait();
    WriteLine(LineSdaLow);
    if (CheckLineState(LineCheck::SdaLow)) return;
    BitDelayWait();
    WriteLine(LineIdle);
    CheckLineState(LineCheck::Idle);
}

void BitBangedBus::SendPreStart()
{
    WriteLine(LineBothLow);
    BitDelayWait();
    WriteLine(LineSclLow);
    if (CheckLineState(LineCheck::SclLow)) return;
    WriteLine(LineSclLow);
    if (CheckLineState(LineCheck::SclLow)) return;
    BitDelayWait();
    WriteLine(LineIdle);
    CheckLineState(LineCheck::Idle);
}

void BitBangedBus::ClockOutByte(uint8_t value)
{
    for (int bit = 7; bit >= 0; --bit) {
        if (((value >> bit) & 1) == 0) {
            BitDelayWait();
            WriteLine(LineBothLow);
            WriteLine(LineSdaLow);
            if (CheckLineState(LineCheck::SdaLow)) return;
            BitDelayWait();
            WriteLine(LineBothLow);
            WriteLine(LineBothLow);
        } else {
            BitDelayWait();
            WriteLine(LineSclLow);
            if (CheckLineState(LineCheck::SclLow)) return;
            BitDelayWait();
            WriteLine(LineIdle);
            if (CheckLineState(LineCheck::Idle)) return;
            BitDelayWait();
            WriteLine(LineSclLow);
            // After the last bit the device may already pull SDA low for its acknowledge.
            if (bit != 0 && CheckLineState(LineCheck::SclLow)) return;
            BitDelayWait();
            WriteLine(LineBothLow);
        }
    }
}

uint8_t BitBangedBus::ClockInByte()
{
    const uint8_t sdaBit = VideoSoftware ? kVideoSdaStatusBit : kSdaStatusBit;
    uint8_t value = 0;
    WriteLine(LineBothLow);
    for (int i = 0; i < 8; ++i) {
        BitDelayWait();
        WriteLine(LineSclLow);
        WriteLine(LineIdle);
        if (CheckLineState(LineCheck::SclHigh)) return 0;
        BitDelayWait();
        const bool sdaHigh = lines_.sdaHigh(sdaBit);
        WriteLine(LineSclLow);
        value = static_cast<uint8_t>((value << 1) | (sdaHigh ? 1 : 0));
    }
    return value;
}

void BitBangedBus::ClockAck()
{
    BitDelayWait();
    WriteLine(LineSclLow);
    WriteLine(LineIdle);
    if (CheckLineState(LineCheck::SclHigh)) return;
    BitDelayWait();
    WriteLine(LineSclLow);
    WriteLine(LineBothLow);
}

void BitBangedBus::SendNAck()
{
    WriteLine(LineSclLow);
    WriteLine(LineIdle);
    if (SclHighTest()) return;
    BitDelayWait();
    WriteLine(LineSclLow);
    WriteLine(LineBothLow);
}

void BitBangedBus::SendMAck()
{
    WriteLine(LineBothLow);
    WriteLine(LineSdaLow);
    if (SclHighTest()) return;
    BitDelayWait();
    WriteLine(LineBothLow);
}

// ---- Transfers ---------------------------------------------------------------------------------

namespace {
// Clears the bus's abort state when a transfer ends, on every way out.
class AbortStateClear {
public:
    explicit AbortStateClear(BitBangedBus& bus) : bus_(bus) {}
    ~AbortStateClear()
    {
        bus_.abortFlag = false;
        bus_.attemptCount = 0;
    }
    AbortStateClear(const AbortStateClear&) = delete;
    AbortStateClear& operator=(const AbortStateClear&) = delete;

private:
    BitBangedBus& bus_;
};
}  // namespace

// Holds the port for the transfer (PortClaim) and runs the attempt, which returns false when a
// step failed its check: the transfer ends there. A transfer that ran to its end pauses for the
// frame delay before or after the release, as its order says. However it ends, the abort state
// is cleared after the release.
template <class Attempt>
BitBangedBus::Outcome BitBangedBus::runTransfer(EndOrder order, Attempt&& attempt)
{
    BusyScope busy(busy_);
    const AbortStateClear clearAtEnd(*this);
    PortClaim claim(port_);
    if (!claim) return Outcome::NotClaimed;
    if (!attempt()) return Outcome::GaveUp;
    if (order == EndOrder::PauseThenRelease) FrameDelayWait();
    claim.release();
    if (order == EndOrder::ReleaseThenPause) FrameDelayWait();
    return Outcome::Done;
}

bool BitBangedBus::startOk()
{
    SendStartBit();
    return !abortFlag;
}

bool BitBangedBus::sendAcked(uint8_t byte)
{
    ClockOutByte(byte);
    if (abortFlag) return false;
    ClockAck();
    return !abortFlag;
}

bool BitBangedBus::stopOk()
{
    SendStopBit();
    return !abortFlag;
}

// START, the device address for read, one byte in, NACK, STOP. The byte lands in value as soon
// as it is clocked in, so a failure after that still leaves it there.
bool BitBangedBus::readOneByteOk(uint8_t deviceAddress, uint32_t& value)
{
    if (!startOk() || !sendAcked(static_cast<uint8_t>(deviceAddress | 1))) return false;
    value = ClockInByte();
    if (abortFlag) return false;
    BitDelayWait();
    SendNAck();
    if (abortFlag) return false;
    BitDelayWait();
    return stopOk();
}

BitBangedBus::Result BitBangedBus::PortWrite(uint8_t deviceAddress, uint8_t addressPointer, uint8_t data)
{
    Result r;
    r.outcome = runTransfer(EndOrder::PauseThenRelease, [&] {
        return startOk() && sendAcked(deviceAddress) && sendAcked(addressPointer) && sendAcked(data) && stopOk();
    });
    return r;
}

BitBangedBus::Result BitBangedBus::PortRead(uint8_t deviceAddress, uint8_t addressPointer)
{
    Result r;
    r.outcome = runTransfer(EndOrder::PauseThenRelease, [&] {
        r.value = 0;
        if (!startOk() || !sendAcked(deviceAddress) || !sendAcked(addressPointer)) return false;
        if (RepeatedStart) {
            WriteLine(LineSclLow);
            if (!lineStateMatches(LineSclLow)) return false;
            BitDelayWait();
            WriteLine(LineIdle);
            if (!lineStateMatches(LineIdle)) return false;
        } else {
            if (!stopOk()) return false;
            BitDelayWait();
        }
        return readOneByteOk(deviceAddress, r.value);
    });
    return r;
}

BitBangedBus::Result BitBangedBus::WriteWord(uint8_t deviceAddress, uint8_t addressPointer, float value)
{
    const int32_t word = toInt32(value);
    const auto high = static_cast<uint8_t>((word >> 8) & 0xFF);
    const auto low = static_cast<uint8_t>(word & 0xFF);
    Result r;
    r.outcome = runTransfer(EndOrder::ReleaseThenPause, [&] {
        return startOk() && sendAcked(deviceAddress) && sendAcked(addressPointer) && sendAcked(high) &&
               sendAcked(low) && stopOk();
    });
    return r;
}

BitBangedBus::Result BitBangedBus::ReadWord(uint8_t deviceAddress, uint8_t addressPointer)
{
    uint8_t first = 0;
    uint8_t second = 0;
    Result r;
    r.outcome = runTransfer(EndOrder::ReleaseThenPause, [&] {
        first = second = 0;
        if (!startOk() || !sendAcked(deviceAddress) || !sendAcked(addressPointer)) return false;
        SendStopBit();  // the START is made before the STOP's result is looked at
        if (!startOk() || !sendAcked(static_cast<uint8_t>(deviceAddress | 1))) return false;
        first = ClockInByte();
        if (abortFlag) return false;
        SendMAck();
        if (abortFlag) return false;
        second = ClockInByte();
        if (abortFlag) return false;
        SendNAck();
        if (abortFlag) return false;
        return stopOk();
    });
    r.value = static_cast<uint32_t>(first * 256 + second);
    return r;
}

BitBangedBus::Result BitBangedBus::ShortWrite(uint8_t deviceAddress, uint8_t data)
{
    Result r;
    r.outcome = runTransfer(EndOrder::ReleaseThenPause,
                            [&] { return startOk() && sendAcked(deviceAddress) && sendAcked(data) && stopOk(); });
    return r;
}

BitBangedBus::Result BitBangedBus::ShortRead(uint8_t deviceAddress)
{
    Result r;
    r.outcome = runTransfer(EndOrder::ReleaseThenPause, [&] {
        r.value = 0;
        return readOneByteOk(deviceAddress, r.value);
    });
    return r;
}

}  // namespace qx::comport
