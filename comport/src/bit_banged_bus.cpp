// The bit-banged SMBus: settings, line checks, primitives, pauses, the retry of a transfer, the
// byte, word and block transfers, the board memory's frames and WaitAck.
#include "comport/src/bit_banged_bus.h"

#include <cmath>
#include <random>

#include "common/errors.h"
#include "common/rounding.h"
#include "platform/host/host.h"

namespace qx::comport {

namespace {
// The back-off's default source: a generator seeded once per bus from the system's entropy.
std::function<double()> seededUniform()
{
    // The generator sits behind a shared pointer so that every copy of the returned function draws
    // from one sequence, seeded once from std::random_device.
    auto generator = std::make_shared<std::mt19937>(std::random_device{}());
    return [generator] { return std::uniform_real_distribution<double>(0.0, 1.0)(*generator); };
}
}  // namespace

// The bus keeps references to the port and the busy flag, so both must outlive it; setting the
// random source here means RandomBackOff has one from the start.
BitBangedBus::BitBangedBus(ParallelPort& port, BusyFlag& busy) : port_(port), busy_(busy)
{
    run_.randomSource = seededUniform();
}

// ---- Settings ----------------------------------------------------------------------------------

void BitBangedBus::SetBitsToStayHigh(uint8_t mask)
{
    // The mask is stored first, then the idle state is written at once under an unconditional
    // claim; when the claim fails the mask is only stored and reaches the lines with the next
    // write.
    settings.BitsToStayHigh = mask;
    PortClaim claim(port_, PortClaim::When::Always);
    if (claim) WriteLine(LineIdle);
}

void BitBangedBus::SetOrBits(uint8_t mask)
{
    // OrBits also becomes BitsToStayHigh, so setting it replaces any mask set before through
    // SetBitsToStayHigh.
    settings.OrBits = mask;
    SetBitsToStayHigh(mask);
}

void BitBangedBus::SetDataInverted(Bool16 value)
{
    settings.DataInverted = value;
    // Only the exact raw values True and False swap the line table; any other raw value is stored
    // and the current table stays.
    if (value.raw == Bool16::True) run_.lineTable = LineTable::inverted();
    else if (value.raw == Bool16::False) run_.lineTable = LineTable::plain();
}

void BitBangedBus::SetFrameDelay(float value)
{
    // Written as !(value >= 0) so NaN fails the test as well: -1 and NaN both become 0, and
    // anything above kMaxFrameDelay is clamped to it.
    if (!(value >= 0.0f)) value = 0.0f;  // negative or not a number
    if (value > kMaxFrameDelay) value = kMaxFrameDelay;
    settings.FrameDelay = value;
}

void BitBangedBus::InitialiseProtocol()
{
    // This selects the inverted table without changing the stored DataInverted setting.
    settings.MaxArbitrationDenials = 20;
    run_.lineTable = LineTable::inverted();
    settings.BitsToStayHigh = 0;
    settings.Delay = 0.0f;
    settings.ActAsMaster = false;
}

// ---- Lines and checks --------------------------------------------------------------------------

bool BitBangedBus::CheckLineState(LineCheck check)
{
    // With arbitration off no line is read, abortFlag is left as it is and the result is false.
    // Otherwise abortFlag is overwritten with whether the lines differ from the expected state, so
    // a matching check clears an earlier abort.
    if (!settings.ArbitrationOn) return false;
    switch (check) {
    case LineCheck::BothLow: run_.abortFlag = !lines_.show(LineBothLow); break;
    case LineCheck::SclLow: run_.abortFlag = !lines_.show(LineSclLow); break;
    case LineCheck::SdaLow: run_.abortFlag = !lines_.show(LineSdaLow); break;
    case LineCheck::Idle: run_.abortFlag = !lines_.show(LineIdle); break;
    case LineCheck::SclHigh: run_.abortFlag = !lines_.sclHigh(); break;
    }
    return run_.abortFlag;
}

bool BitBangedBus::SclHighTest()
{
    // Unlike CheckLineState, this only ever sets abortFlag and never clears it.
    if (!settings.ArbitrationOn) return false;
    if (lines_.sclHigh()) return false;
    run_.abortFlag = true;
    return true;
}

// Leaves abortFlag alone; with arbitration off every state counts as matching.
bool BitBangedBus::lineStateMatches(LineState state) { return !settings.ArbitrationOn || lines_.show(state); }

// ---- Pauses ------------------------------------------------------------------------------------

void BitBangedBus::pause(float v)
{
    // Zero and NaN return at once. In relative mode v counts message-loop turns, rounded up with
    // at least one: 2.5 gives 3 turns and 0.3 gives 1. Otherwise v is seconds on the monotonic
    // clock, and a negative value ends the loop before it starts.
    if (v == 0.0f || std::isnan(v)) return;
    if (settings.RelativeDelayOn) {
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

// Because it goes through pause, FrameDelay also counts loop turns when RelativeDelayOn is set.
void BitBangedBus::FrameDelayWait() { pause(settings.FrameDelay); }

void BitBangedBus::RandomBackOff()
{
    // The wait is floor(r * 10) milliseconds, 0 to 9: r = 0.37 waits 3 ms. The unsigned tick
    // subtraction stays right across a tick-count wrap. The attemptCount increment is what bounds
    // the retry loop in runTransfer.
    double r = run_.randomSource ? run_.randomSource() : 0.0;
    if (!(r >= 0.0 && r < 1.0)) r = 0.0;  // a source that leaves [0, 1) waits least
    const auto milliseconds = static_cast<uint32_t>(std::floor(r * 0.01 * 1000.0));
    host::Clock& clock = host::hostClock();
    const uint32_t start = clock.tickCount();
    while (clock.tickCount() - start < milliseconds) host::processEvents();
    ++run_.attemptCount;
}
// ---- Primitives --------------------------------------------------------------------------------

void BitBangedBus::SendStartBit()
{
    // A START drops SDA while SCL is high and then takes SCL low. An early return leaves abortFlag
    // set for the caller to read.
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
    // The last check's result stays in abortFlag, which stopOk reads.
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
    // This brings the lines from both-low back to idle, raising SCL before SDA, so that a START
    // can follow.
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
    // Bits go out most significant first. A 0 bit holds SDA low through an SCL pulse, and a 1 bit
    // leaves SDA released. An abort returns at once, leaving the remaining bits unsent.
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
    // Only ClockInByte honours VideoSoftware; ClockPecAck and waitForSdaLow always sample
    // kSdaStatusBit.
    const uint8_t sdaBit = settings.VideoSoftware ? kVideoSdaStatusBit : kSdaStatusBit;
    uint8_t value = 0;
    WriteLine(LineBothLow);
    for (int i = 0; i < 8; ++i) {
        BitDelayWait();
        WriteLine(LineSclLow);
        WriteLine(LineIdle);
        // A failed SCL check throws away the bits read so far and returns 0; callers look at
        // abortFlag.
        if (CheckLineState(LineCheck::SclHigh)) return 0;
        BitDelayWait();
        const bool sdaHigh = lines_.sdaHigh(sdaBit);
        WriteLine(LineSclLow);
        // SDA is sampled while SCL is high and shifted in most significant first, so reading
        // 1,0,0,1,0,0,0,0 gives 0x90.
        value = static_cast<uint8_t>((value << 1) | (sdaHigh ? 1 : 0));
    }
    return value;
}

void BitBangedBus::ClockAck()
{
    // Clocks the device's acknowledge pulse without sampling SDA, so only the SCL check can end a
    // transfer here; a missing acknowledge does not.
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
    // SDA is left released through the ninth clock, which tells the sender that no more bytes are
    // wanted.
    WriteLine(LineSclLow);
    WriteLine(LineIdle);
    if (SclHighTest()) return;
    BitDelayWait();
    WriteLine(LineSclLow);
    WriteLine(LineBothLow);
}

void BitBangedBus::SendMAck()
{
    // SDA is held low while SCL is high, which acknowledges the byte just received so the device
    // sends another.
    WriteLine(LineBothLow);
    WriteLine(LineSdaLow);
    if (SclHighTest()) return;
    BitDelayWait();
    WriteLine(LineBothLow);
}

void BitBangedBus::ClockSlowAck()
{
    // SCL is held high until kSlowAckTime seconds after the start of this method, whatever the bit
    // delay is, with messages processed while it waits.
    host::Clock& clock = host::hostClock();
    const double begun = clock.monotonicSeconds();
    WriteLine(LineSclLow);
    WriteLine(LineIdle);
    if (SclHighTest()) return;
    while (clock.monotonicSeconds() - begun < kSlowAckTime) host::processEvents();
    WriteLine(LineSclLow);
    WriteLine(LineBothLow);
}

bool BitBangedBus::ClockPecAck()
{
    WriteLine(LineSclLow);
    WriteLine(LineIdle);
    if (SclHighTest()) return false;
    // SDA is sampled while SCL is high: low means the device acknowledged. An SCL failure also
    // returns false, so PECOK reads false.
    const bool acknowledged = !lines_.sdaHigh(kSdaStatusBit);
    BitDelayWait();
    WriteLine(LineSclLow);
    WriteLine(LineBothLow);
    return acknowledged;
}
// ---- Transfers ---------------------------------------------------------------------------------

namespace {
// Clears the bus's abort state when a transfer ends, on every way out.
class AbortStateClear {
public:
    explicit AbortStateClear(BusRunState& state) : state_(state) {}
    ~AbortStateClear()
    {
        // This object is declared before the PortClaim in runTransfer, so it is destroyed after
        // the claim; that ordering is what clears the state only after the port is released.
        state_.abortFlag = false;
        state_.attemptCount = 0;
    }
    AbortStateClear(const AbortStateClear&) = delete;
    AbortStateClear& operator=(const AbortStateClear&) = delete;

private:
    BusRunState& state_;
};
}  // namespace

// Holds the port for the transfer (PortClaim) and runs the attempt, which returns false when a
// step failed its check. A failed attempt is run again from its start after a random back-off,
// until MaxArbitrationDenials back-offs have been made: each failure costs one back-off, so the
// loop ends. A transfer that ran to its end pauses for the frame delay before or after the
// release, as its shape says. However it ends, the abort state is cleared after the release.
template <class Attempt>
void BitBangedBus::runTransfer(Result& result, Shape shape, Attempt&& attempt)
{
    // The busy flag stays held for the whole transfer, back-offs and frame delay included.
    BusyScope busy(busy_);
    const AbortStateClear clearAtEnd(run_);
    PortClaim claim(port_, shape.claim);
    // Without a claim the attempt never runs and no frame delay is made.
    if (!claim) {
        result.outcome = Outcome::NotClaimed;
        return;
    }
    // An attempt fails only through abortFlag or lineStateMatches, and both act only with
    // ArbitrationOn, so without it the loop body never runs.
    while (!attempt()) {
        // With the default of 20, up to 21 attempts run, and the 21st failure gives up with
        // attempts = 20. A limit of 0 or less gives up on the first failure without any back-off.
        if (run_.attemptCount >= settings.MaxArbitrationDenials) {
            result.outcome = Outcome::GaveUp;
            result.attempts = run_.attemptCount;
            return;
        }
        // Idling the lines and releasing the port during the wait lets other users of the port
        // run; claimAgain can then fail.
        if (shape.releaseForBackOff) {
            WriteLine(LineIdle);
            claim.release();
        }
        RandomBackOff();
        // This must happen before the next attempt, because SclHighTest never clears the flag and
        // every step tests it.
        run_.abortFlag = false;
        if (shape.releaseForBackOff && !claim.claimAgain()) {
            result.outcome = Outcome::GaveUp;  // the port was lost between attempts
            result.attempts = run_.attemptCount;
            return;
        }
    }
    // BlockRead's attempt sets WrongCount and returns true, and it resets the outcome to Done at
    // each new attempt, so only the final attempt's WrongCount survives here.
    if (result.outcome != Outcome::WrongCount) result.outcome = Outcome::Done;
    if (shape.end == EndOrder::PauseThenRelease) FrameDelayWait();
    claim.release();
    if (shape.end == EndOrder::ReleaseThenPause) FrameDelayWait();
}

bool BitBangedBus::startOk()
{
    // These helpers turn abortFlag into a bool so that steps chain with &&, which stops at the
    // first failed step.
    SendStartBit();
    return !run_.abortFlag;
}

bool BitBangedBus::sendAcked(uint8_t byte)
{
    ClockOutByte(byte);
    if (run_.abortFlag) return false;
    ClockAck();
    return !run_.abortFlag;
}

bool BitBangedBus::stopOk()
{
    SendStopBit();
    return !run_.abortFlag;
}

// START, the device address for read, one byte in, NACK, STOP. The byte lands in value as soon
// as it is clocked in, so a failure after that still leaves it there.
bool BitBangedBus::readOneByteOk(uint8_t deviceAddress, uint32_t& value)
{
    // Bit 0 set marks the address byte as a read.
    if (!startOk() || !sendAcked(static_cast<uint8_t>(deviceAddress | 1))) return false;
    value = ClockInByte();
    if (run_.abortFlag) return false;
    BitDelayWait();
    SendNAck();
    if (run_.abortFlag) return false;
    BitDelayWait();
    return stopOk();
}

BitBangedBus::Result BitBangedBus::PortWrite(uint8_t deviceAddress, uint8_t addressPointer, uint8_t data)
{
    Result r;
    runTransfer(r, kPortTransfer, [&] {
        return startOk() && sendAcked(deviceAddress) && sendAcked(addressPointer) && sendAcked(data) && stopOk();
    });
    return r;
}

BitBangedBus::Result BitBangedBus::PortRead(uint8_t deviceAddress, uint8_t addressPointer)
{
    Result r;
    runTransfer(r, kPortTransfer, [&] {
        // Reset on each attempt, so after GaveUp the value is whatever the last attempt clocked
        // in, or 0.
        r.value = 0;
        if (!startOk() || !sendAcked(deviceAddress) || !sendAcked(addressPointer)) return false;
        // Instead of a STOP, SCL is raised and then SDA released, leaving the bus idle so
        // readOneByteOk's START becomes a repeated start.
        if (settings.RepeatedStart) {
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
    // The word goes out high byte first: 4660.0 gives 0x1234, so 0x12 is sent and then 0x34.
    const int32_t word = toInt32(value);
    const auto high = static_cast<uint8_t>((word >> 8) & 0xFF);
    const auto low = static_cast<uint8_t>(word & 0xFF);
    Result r;
    runTransfer(r, kShortTransfer, [&] {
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
    runTransfer(r, kShortTransfer, [&] {
        // Both bytes are cleared on each attempt.
        first = second = 0;
        if (!startOk() || !sendAcked(deviceAddress) || !sendAcked(addressPointer)) return false;
        SendStopBit();  // the START is made before the STOP's result is looked at
        if (!startOk() || !sendAcked(static_cast<uint8_t>(deviceAddress | 1))) return false;
        first = ClockInByte();
        if (run_.abortFlag) return false;
        SendMAck();
        if (run_.abortFlag) return false;
        second = ClockInByte();
        if (run_.abortFlag) return false;
        SendNAck();
        if (run_.abortFlag) return false;
        return stopOk();
    });
    // This is computed even when the transfer gave up: first 0x12 and second 0x34 give 4660.
    r.value = static_cast<uint32_t>(first * 256 + second);
    return r;
}

BitBangedBus::Result BitBangedBus::ShortWrite(uint8_t deviceAddress, uint8_t data)
{
    Result r;
    // The frame is START, address, data byte, STOP, with no address pointer.
    runTransfer(r, kShortTransfer,
                [&] { return startOk() && sendAcked(deviceAddress) && sendAcked(data) && stopOk(); });
    return r;
}

BitBangedBus::Result BitBangedBus::ShortRead(uint8_t deviceAddress)
{
    Result r;
    runTransfer(r, kShortTransfer, [&] {
        r.value = 0;
        return readOneByteOk(deviceAddress, r.value);
    });
    return r;
}

// ---- Block transfers ---------------------------------------------------------------------------

uint8_t pecStep(uint8_t crc, uint8_t byte)
{
    // This is the SMBus PEC CRC-8 with polynomial 0x07, taken most significant bit first:
    // pecStep(0, 0x01) gives 0x07.
    for (int bit = 7; bit >= 0; --bit) {
        const bool feedback = ((crc >> 7) & 1) != ((byte >> bit) & 1);
        crc = static_cast<uint8_t>(crc << 1);
        if (feedback) crc ^= 0x07;
    }
    return crc;
}

uint8_t BitBangedBus::ComputePEC(BlockFields& fields, std::span<const uint8_t> bytes)
{
    uint8_t crc = 0;
    // Each running value is recorded in pecSteps; bytes past the size of pecSteps are not folded
    // into the result.
    for (size_t i = 0; i < bytes.size() && i < run_.pecSteps.size(); ++i) {
        crc = pecStep(crc, bytes[i]);
        run_.pecSteps[i] = crc;
    }
    fields.FinalPEC = crc;
    return crc;
}

BitBangedBus::Result BitBangedBus::BlockRead(BlockFields& fields)
{
    // Both forms come from the shared DeviceAddress: bit 0 cleared for the write address and set
    // for the read address.
    const auto writeAddress = static_cast<uint8_t>(settings.DeviceAddress & 0xFE);
    const auto readAddress = static_cast<uint8_t>(settings.DeviceAddress | 1);
    Result r;
    runTransfer(r, kBlockTransfer, [&] {
        r.outcome = Outcome::Done;
        // The buffer holds the read address at 0, the count at 1 and the data from 2, which is the
        // layout the PEC check below covers.
        fields.buffer[0] = readAddress;
        if (!startOk() || !sendAcked(writeAddress) || !sendAcked(kBlockReadCommand)) return false;
        SendPreStart();
        if (run_.abortFlag || !startOk() || !sendAcked(readAddress)) return false;
        fields.count = ClockInByte();
        if (run_.abortFlag) return false;
        // A wrong count ends the frame with NACK and STOP and returns true, so it is never
        // retried.
        if (fields.count != kBlockLength) {
            // Not acknowledged, so the device lets go of the bus; then STOP.
            r.outcome = Outcome::WrongCount;
            SendNAck();
            return !run_.abortFlag && stopOk();
        }
        SendMAck();
        if (run_.abortFlag) return false;
        for (size_t i = 2; i < 2 + kBlockLength; ++i) {
            fields.buffer[i] = ClockInByte();
            if (run_.abortFlag) return false;
            // Every data byte is acknowledged except the last, which is acknowledged only when a
            // PEC byte follows; that PEC byte then gets the NACK.
            if (i + 1 < 2 + kBlockLength || fields.UsePEC) SendMAck();
            else SendNAck();
            if (run_.abortFlag) return false;
        }
        if (fields.UsePEC) {
            fields.receivedPec = ClockInByte();
            if (run_.abortFlag) return false;
            SendNAck();
            if (run_.abortFlag) return false;
        }
        if (!stopOk()) return false;
        if (fields.UsePEC) {
            fields.buffer[1] = fields.count;
            std::array<uint8_t, 2 + kBlockLength> covered{};
            for (size_t i = 0; i < covered.size(); ++i) covered[i] = static_cast<uint8_t>(fields.buffer[i]);
            // Without UsePEC both PECOK and FinalPEC keep their earlier values.
            fields.PECOK = fields.receivedPec == ComputePEC(fields, covered);
        }
        return true;
    });
    return r;
}

BitBangedBus::Result BitBangedBus::BlockWrite(BlockFields& fields, std::span<const uint8_t> data)
{
    // Address as sent, command, count, data: what the PEC covers.
    std::vector<uint8_t> frame = {static_cast<uint8_t>(settings.DeviceAddress & 0xFE), kBlockWriteCommand,
                                  static_cast<uint8_t>(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    Result r;
    runTransfer(r, kBlockTransfer, [&] {
        // Only the first three bytes use the normal acknowledge; the data bytes take the slow one
        // when BlockWriteWaitAck is set.
        SendPreStart();
        if (run_.abortFlag || !startOk()) return false;
        for (size_t k = 0; k < 3; ++k)
            if (!sendAcked(frame[k])) return false;
        for (size_t k = 3; k < frame.size(); ++k) {
            ClockOutByte(frame[k]);
            if (run_.abortFlag) return false;
            if (fields.BlockWriteWaitAck) ClockSlowAck();
            else ClockAck();
            if (run_.abortFlag) return false;
        }
        if (fields.UsePEC) {
            // The PEC covers the whole frame, within the pecSteps limit in ComputePEC.
            ClockOutByte(ComputePEC(fields, frame));
            if (run_.abortFlag) return false;
            fields.PECOK = ClockPecAck();
            if (run_.abortFlag) return false;
        }
        return stopOk();
    });
    return r;
}

// ---- Board-memory frames -----------------------------------------------------------------------

BitBangedBus::Result BitBangedBus::MemoryFrame(std::span<const FrameStep> steps)
{
    Result r;
    runTransfer(r, kMemoryFrame, [&] {
        // Receive keeps the last byte read and NACKs it. A Send or Receive clocks the acknowledge
        // only if the byte went through, and abortFlag is tested once after each whole step.
        r.value = 0;
        for (const FrameStep& step : steps) {
            switch (step.kind) {
            case FrameStep::Start: SendStartBit(); break;
            case FrameStep::Send:
                ClockOutByte(step.byte);
                if (!run_.abortFlag) ClockAck();
                break;
            case FrameStep::SendUnacked:
                ClockOutByte(step.byte);
                if (!run_.abortFlag) SendNAck();
                break;
            case FrameStep::Stop: SendStopBit(); break;
            case FrameStep::StopThenStart:
                SendStopBit();
                SendStartBit();
                break;
            case FrameStep::Receive:
                r.value = ClockInByte();
                if (!run_.abortFlag) SendNAck();
                break;
            }
            if (run_.abortFlag) return false;
        }
        return true;
    });
    return r;
}

// ---- WaitAck -----------------------------------------------------------------------------------

// Releases SDA with SCL low and polls SDA, one message-loop turn per poll, until a device pulls
// it low (true) or the clock passes timeout seconds (false): the clock bounds the loop.
bool BitBangedBus::waitForSdaLow(uint8_t timeout)
{
    // SDA is polled before the first loop turn, so a device already holding it low returns true at
    // once, and a timeout of 0 still polls once.
    WriteLine(LineSclLow);
    host::Clock& clock = host::hostClock();
    const double deadline = clock.monotonicSeconds() + timeout;
    for (;;) {
        if (!lines_.sdaHigh(kSdaStatusBit)) return true;
        host::processEvents();
        if (clock.monotonicSeconds() > deadline) return false;
    }
}

bool BitBangedBus::WaitAck(uint8_t timeout)
{
    BusyScope busy(busy_);
    // With the port already claimed, no claim is taken or released here, and the acknowledge pulse
    // ends with SCL high and SDA low before both go low.
    if (port_.claimed) {
        if (!waitForSdaLow(timeout)) return false;
        WriteLine(LineSdaLow);
        BitDelayWait();
        WriteLine(LineBothLow);
        return true;
    }
    PortClaim claim(port_, PortClaim::When::Always);  // released on every way out
    // A failed claim returns false without waiting, the same result as a timeout.
    if (!claim || !waitForSdaLow(timeout)) return false;
    WriteLine(LineIdle);
    BitDelayWait();
    WriteLine(LineBothLow);
    return true;
}

}  // namespace qx::comport
