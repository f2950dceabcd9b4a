// The bit-banged SMBus engine: settings, line checks, primitives, pauses and the byte and word
// transfers.
#include "comport/src/engine.h"

#include <cmath>

#include "common/errors.h"
#include "common/rounding.h"
#include "platform/host/host.h"

namespace qx::comport {

// ---- The Engine and the process's default ----------------------------------------------------

Engine::Engine(std::shared_ptr<ParallelPortKit> kit, std::shared_ptr<PortIoLibrary> ports)
    : kit_(kit ? std::move(kit) : std::make_shared<BoundParallelPortKit>()),
      mbComms_(ports ? std::move(ports) : std::make_shared<BoundPortIoLibrary>())
{
}

namespace {
std::shared_ptr<Engine>& defaultSlot()
{
    static std::shared_ptr<Engine> engine;
    return engine;
}
}  // namespace

std::shared_ptr<Engine> Engine::defaultInstance()
{
    auto& slot = defaultSlot();
    if (!slot) slot = std::make_shared<Engine>();
    return slot;
}

void Engine::resetDefaultInstance(std::shared_ptr<ParallelPortKit> kit, std::shared_ptr<PortIoLibrary> ports)
{
    defaultSlot() = std::make_shared<Engine>(std::move(kit), std::move(ports));
}

Engine::BusyScope::BusyScope(Engine& e) : engine_(e)
{
    if (e.busy_) throw AutomationError(ErrorCode::TransferInProgress);
    e.busy_ = true;
}

// ---- Settings ----------------------------------------------------------------------------------

void Engine::SetBitsToStayHigh(uint8_t mask)
{
    BitsToStayHigh = mask;
    if (!ClaimPort()) return;
    try {
        kit().OutByte(PortAddress, lineTable.drive[LineIdle] | mask);
    } catch (...) {
        releaseUnlessHeld();
        throw;
    }
    releaseUnlessHeld();
}

void Engine::SetOrBits(uint8_t mask)
{
    OrBits = mask;
    SetBitsToStayHigh(mask);
}

void Engine::SetDataInverted(Bool16 value)
{
    DataInverted = value;
    if (value.raw == Bool16::True) lineTable = LineTable::inverted();
    else if (value.raw == Bool16::False) lineTable = LineTable::plain();
}

void Engine::SetFrameDelay(float value)
{
    if (!(value >= 0.0f)) value = 0.0f;  // negative or not a number
    if (value > kMaxFrameDelay) value = kMaxFrameDelay;
    FrameDelay = value;
}

void Engine::InitialiseProtocol()
{
    MaxArbitrationDenials = 20;
    lineTable = LineTable::inverted();
    BitsToStayHigh = 0;
    Delay = 0.0f;
    ActAsMaster = false;
    DetectPrinterPorts();
}

// ---- Lines and checks --------------------------------------------------------------------------

void Engine::WriteLine(LineState state)
{
    GuardedWrite(PortAddress, static_cast<uint8_t>(lineTable.drive[state] | BitsToStayHigh));
}

bool Engine::sclReadsHigh(uint8_t status) const
{
    return ((status & kSclStatusBit) != 0) != lineTable.setMeansLow;
}

bool Engine::sdaReadsHigh(uint8_t status, uint8_t bit) const
{
    return ((status & bit) != 0) != lineTable.setMeansLow;
}

bool Engine::CheckLineState(int code)
{
    if (!ArbitrationOn) return false;
    static constexpr LineState byCode[4] = {LineBothLow, LineSclLow, LineSdaLow, LineIdle};
    if (code >= 0 && code <= 3) {
        const uint8_t status = GuardedRead(PortAddress + 1);
        abortFlag = (status & kLineStatusMask) != lineTable.pattern[byCode[code]];
    } else if (code == 4) {
        abortFlag = !sclReadsHigh(GuardedRead(PortAddress + 1));
    }
    return abortFlag;
}

bool Engine::SclHighTest()
{
    if (!ArbitrationOn) return false;
    if (sclReadsHigh(GuardedRead(PortAddress + 1))) return false;
    abortFlag = true;
    return true;
}

// The check of the repeated-start step: compares without touching the abort flag.
bool Engine::lineStateMatches(LineState state)
{
    if (!ArbitrationOn) return true;
    return (GuardedRead(PortAddress + 1) & kLineStatusMask) == lineTable.pattern[state];
}

// ---- Pauses ------------------------------------------------------------------------------------

void Engine::pause(float v)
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

void Engine::BitDelayWait() { pause(Delay); }
void Engine::FrameDelayWait() { pause(FrameDelay); }

// ---- Primitives --------------------------------------------------------------------------------

void Engine::SendStartBit()
{
    WriteLine(LineIdle);
    if (CheckLineState(3)) return;
    BitDelayWait();
    WriteLine(LineSdaLow);
    if (CheckLineState(2)) return;
    BitDelayWait();
    WriteLine(LineBothLow);
}

void Engine::SendStopBit()
{
    WriteLine(LineBothLow);
    BitDelayWait();
    WriteLine(LineSdaLow);
    if (CheckLineState(2)) return;
    BitDelayWait();
    WriteLine(LineIdle);
    CheckLineState(3);
}

void Engine::SendPreStart()
{
    WriteLine(LineBothLow);
    BitDelayWait();
    WriteLine(LineSclLow);
    if (CheckLineState(1)) return;
    WriteLine(LineSclLow);
    if (CheckLineState(1)) return;
    BitDelayWait();
    WriteLine(LineIdle);
    CheckLineState(3);
}

void Engine::ClockOutByte(uint8_t value)
{
    for (int bit = 7; bit >= 0; --bit) {
        if (((value >> bit) & 1) == 0) {
            BitDelayWait();
            WriteLine(LineBothLow);
            WriteLine(LineSdaLow);
            if (CheckLineState(2)) return;
            BitDelayWait();
            WriteLine(LineBothLow);
            WriteLine(LineBothLow);
        } else {
            BitDelayWait();
            WriteLine(LineSclLow);
            if (CheckLineState(1)) return;
            BitDelayWait();
            WriteLine(LineIdle);
            if (CheckLineState(3)) return;
            BitDelayWait();
            WriteLine(LineSclLow);
            // After the last bit the device may already pull SDA low for its acknowledge.
            if (bit != 0 && CheckLineState(1)) return;
            BitDelayWait();
            WriteLine(LineBothLow);
        }
    }
}

uint8_t Engine::ClockInByte()
{
    const uint8_t sdaBit = VideoSoftware ? kVideoSdaStatusBit : kSdaStatusBit;
    uint8_t value = 0;
    WriteLine(LineBothLow);
    for (int i = 0; i < 8; ++i) {
        BitDelayWait();
        WriteLine(LineSclLow);
        WriteLine(LineIdle);
        if (CheckLineState(4)) return 0;
        BitDelayWait();
        const uint8_t status = GuardedRead(PortAddress + 1);
        WriteLine(LineSclLow);
        value = static_cast<uint8_t>((value << 1) | (sdaReadsHigh(status, sdaBit) ? 1 : 0));
    }
    return value;
}

void Engine::ClockAck()
{
    BitDelayWait();
    WriteLine(LineSclLow);
    WriteLine(LineIdle);
    if (CheckLineState(4)) return;
    BitDelayWait();
    WriteLine(LineSclLow);
    WriteLine(LineBothLow);
}

void Engine::SendNAck()
{
    WriteLine(LineSclLow);
    WriteLine(LineIdle);
    if (SclHighTest()) return;
    BitDelayWait();
    WriteLine(LineSclLow);
    WriteLine(LineBothLow);
}

void Engine::SendMAck()
{
    WriteLine(LineBothLow);
    WriteLine(LineSdaLow);
    if (SclHighTest()) return;
    BitDelayWait();
    WriteLine(LineBothLow);
}

// ---- Transfers ---------------------------------------------------------------------------------

void Engine::clearAbort()
{
    abortFlag = false;
    attemptCount = 0;
}

// Claims the port unless LockPortOpen holds it, runs attempts until one completes, and ends in
// the given order. An attempt returns false when a step failed its check. A failed check ends
// the transfer: the port is released unless held and the abort state is cleared. The port is
// released on every way out, an error from the kit included.
template <class Attempt>
Engine::Outcome Engine::runTransfer(EndOrder order, Attempt&& attempt)
{
    BusyScope busy(*this);
    if (!LockPortOpen && !ClaimPort()) {
        clearAbort();
        return Outcome::NotClaimed;
    }
    try {
        if (!attempt()) {
            releaseUnlessHeld();
            clearAbort();
            return Outcome::GaveUp;
        }
        if (order == EndOrder::PauseThenRelease) {
            FrameDelayWait();
            releaseUnlessHeld();
        } else {
            releaseUnlessHeld();
            FrameDelayWait();
        }
    } catch (...) {
        releaseUnlessHeld();
        clearAbort();
        throw;
    }
    clearAbort();
    return Outcome::Done;
}

bool Engine::startOk()
{
    SendStartBit();
    return !abortFlag;
}

bool Engine::sendAcked(uint8_t byte)
{
    ClockOutByte(byte);
    if (abortFlag) return false;
    ClockAck();
    return !abortFlag;
}

bool Engine::stopOk()
{
    SendStopBit();
    return !abortFlag;
}

// START, the device address for read, one byte in, NACK, STOP. The byte lands in value as soon
// as it is clocked in, so a failure after that still leaves it there.
bool Engine::readOneByteOk(uint8_t deviceAddress, uint32_t& value)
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

Engine::Result Engine::PortWrite(uint8_t deviceAddress, uint8_t addressPointer, uint8_t data)
{
    Result r;
    r.outcome = runTransfer(EndOrder::PauseThenRelease, [&] {
        return startOk() && sendAcked(deviceAddress) && sendAcked(addressPointer) && sendAcked(data) && stopOk();
    });
    return r;
}

Engine::Result Engine::PortRead(uint8_t deviceAddress, uint8_t addressPointer)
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

Engine::Result Engine::WriteWord(uint8_t deviceAddress, uint8_t addressPointer, float value)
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

Engine::Result Engine::ReadWord(uint8_t deviceAddress, uint8_t addressPointer)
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

Engine::Result Engine::ShortWrite(uint8_t deviceAddress, uint8_t data)
{
    Result r;
    r.outcome = runTransfer(EndOrder::ReleaseThenPause,
                            [&] { return startOk() && sendAcked(deviceAddress) && sendAcked(data) && stopOk(); });
    return r;
}

Engine::Result Engine::ShortRead(uint8_t deviceAddress)
{
    Result r;
    r.outcome = runTransfer(EndOrder::ReleaseThenPause, [&] {
        r.value = 0;
        return readOneByteOk(deviceAddress, r.value);
    });
    return r;
}

}  // namespace qx::comport
