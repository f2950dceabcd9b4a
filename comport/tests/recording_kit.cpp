/*
 * Records every kit call in calls before acting on it, then behaves as a parallel-port kit. Claims
 * are kept by port number, and each written address keeps its last byte as a latch. Any I/O
 * outside a port's three registers, or on an unclaimed port while requireClaim is set, is logged
 * in faults but still carried out. Status-register reads (base + 1) are answered from
 * scriptedStatus while it lasts, then by a loopback built from the data latch and the wiring
 * flags; other reads return the latch. TraceLoop adds Turn entries to the same record, which
 * lineTrace, busTokens and countTrace turn into words, bus tokens or counts.
 */
#include "recording_kit.h"

#include <cstdio>

#include "common/errors.h"

namespace qx::comport::testing {

int32_t RecordingKit::GetParallelPortCount()
{
    calls.push_back({KitCall::Count});
    // A set reportedCount overrides the number of bases, so the count can disagree with the ports
    // that can be described.
    return reportedCount ? *reportedCount : static_cast<int32_t>(bases.size());
}

int32_t RecordingKit::GetParallelPortInfo(int32_t portNumber, int32_t* record)
{
    calls.push_back({KitCall::Info, portNumber});
    // Returns 0 unless record[0] is 12, the port number is 1-based within bases, and it is not
    // listed as undescribed. On success record[1] gets the base, so port 1 gives bases[0].
    if (record[0] != 12 || portNumber < 1 || portNumber > static_cast<int32_t>(bases.size()) ||
        undescribedPorts.count(portNumber))
        return 0;
    record[1] = bases[static_cast<size_t>(portNumber - 1)];
    return 1;
}

int32_t RecordingKit::ClaimParallelPort(uint8_t portNumber, int32_t timeout)
{
    // Recorded before anything else, so thrown and refused claims show in the record too.
    calls.push_back({KitCall::Claim, portNumber, timeout});
    if (claimThrows) throw AutomationError(ErrorCode::InvalidArgument, "claim");
    // Port numbers past the bases are refused even when claims are allowed.
    if (refuseClaims || portNumber < 1 || portNumber > bases.size()) return 0;
    claimedPorts.insert(portNumber);
    // Each successful claim restarts the status-read count that sdaLowReadAfterClaim is measured
    // against.
    readsSinceClaim_ = 0;
    return 1;
}

int32_t RecordingKit::ReleaseParallelPort(int32_t portNumber)
{
    calls.push_back({KitCall::Release, portNumber});
    // Always succeeds, even for a port that was never claimed.
    claimedPorts.erase(portNumber);
    return 1;
}

int RecordingKit::portOf(int32_t address) const
{
    // Each port spans its base and the next two addresses, so with base 0x378 the address 0x37A is
    // port 1. The first matching base wins, and 0 means no port.
    for (size_t i = 0; i < bases.size(); ++i)
        if (address >= bases[i] && address <= bases[i] + 2) return static_cast<int>(i + 1);
    return 0;
}

void RecordingKit::OutByte(int32_t address, int32_t value)
{
    calls.push_back({KitCall::Out, address, value});
    const int port = portOf(address);
    // A fault is only logged; the write still goes on.
    if (port == 0 || (requireClaim && !claimedPorts.count(port))) {
        char text[64];
        std::snprintf(text, sizeof text, "OutByte(0x%X, 0x%X) on an unclaimed port", address, value);
        faults.emplace_back(text);
    }
    // The check comes before the increment, so an outFailsAt of 0 throws on the first OutByte. The
    // throw comes after recording and before latching, so the latch keeps its old byte.
    if (outs_++ == outFailsAt) throw AutomationError(ErrorCode::InvalidArgument, "OutByte");
    // There is one latch per address, updated in place or appended on the first write.
    for (auto& l : latches_)
        if (l.first == address) {
            l.second = static_cast<uint8_t>(value);
            return;
        }
    latches_.emplace_back(address, static_cast<uint8_t>(value));
}

uint8_t RecordingKit::latch(int32_t address) const
{
    for (const auto& l : latches_)
        if (l.first == address) return l.second;
    return 0;
}

uint8_t RecordingKit::loopbackStatus(int32_t base, bool sdaForcedLow) const
{
    const uint8_t data = latch(base);
    // With inverted wiring a clear data bit means a high line, so data 0 drives both lines high.
    bool scl = plainWiring ? (data & 1) != 0 : (data & 1) == 0;
    const bool sda = !sdaForcedLow && (plainWiring ? (data & 2) != 0 : (data & 2) == 0);
    if (sclStuckLow) scl = false;
    // Plain: a set bit is a high line. Inverted: a set bit is a low line.
    const bool sclBit = plainWiring ? scl : !scl;
    const bool sdaBit = plainWiring ? sda : !sda;
    // SCL shows on bit 0x20 and SDA on both bits of 0x18; noise is kept only outside those three
    // bits. For example, plain wiring with data 0x03 gives 0x38 plus the noise.
    return static_cast<uint8_t>((statusNoise & ~0x38) | (sclBit ? 0x20 : 0) | (sdaBit ? 0x18 : 0));
}

int32_t RecordingKit::InByte(int32_t address)
{
    calls.push_back({KitCall::In, address});
    const int port = portOf(address);
    if (port == 0 || (requireClaim && !claimedPorts.count(port))) {
        char text[64];
        std::snprintf(text, sizeof text, "InByte(0x%X) on an unclaimed port", address);
        faults.emplace_back(text);
    }
    // The base of the port the address falls in, or 0 if none.
    const int32_t base = port ? bases[static_cast<size_t>(port - 1)] : 0;
    if (port && address == base + 1) {
        // Scripted answers come first and do not advance the count of reads since the claim.
        if (!scriptedStatus.empty()) {
            const uint8_t v = scriptedStatus.front();
            scriptedStatus.pop_front();
            return 0x7F00 | v;  // only the low 8 bits count
        }
        // The count is post-incremented, so with sdaLowReadAfterClaim at 0 the first loopback read
        // after a claim shows SDA low. A value of -1 never matches.
        return loopbackStatus(base, readsSinceClaim_++ == sdaLowReadAfterClaim);
    }
    // Any other register, or an address outside every port, reads its latch.
    return latch(address);
}

size_t RecordingKit::count(KitCall::Kind kind) const
{
    size_t n = 0;
    for (const auto& c : calls) n += c.kind == kind;
    return n;
}

void TraceLoop::processEvents()
{
    ++turns;
    kit_.calls.push_back({KitCall::Turn});
    // The clock moves before the hook runs, so the hook sees the new time.
    if (clock_) clock_->advance(secondsPerTurn);
    if (hook) hook();
}

std::string lineTrace(const std::vector<KitCall>& calls, const LineTable& table, uint8_t mask, int32_t base)
{
    static constexpr char letters[4] = {'I', 'S', 'B', 'C'};
    std::string out;
    auto word = [&](const std::string& w) {
        if (!out.empty()) out += ' ';
        out += w;
    };
    for (const auto& c : calls) {
        switch (c.kind) {
        case KitCall::Claim: word("claim"); break;
        case KitCall::Release: word("release"); break;
        case KitCall::Turn: word("D"); break;
        // A status read becomes "r"; a read of any other address shows that address in decimal.
        case KitCall::In: word(c.a == base + 1 ? "r" : "in:" + std::to_string(c.a)); break;
        case KitCall::Out: {
            std::string w;
            if (c.a == base)
                for (int s = 0; s < 4; ++s)
                    if (c.v == (table.drive[static_cast<size_t>(s)] | mask)) w = std::string(1, letters[s]);
            if (w.empty()) {
                char text[16];
                std::snprintf(text, sizeof text, "w:%02X", static_cast<unsigned>(c.v));
                w = text;
            }
            word(w);
            break;
        }
        // Count and Info calls add no word.
        default: break;
        }
    }
    return out;
}

std::string busTokens(const std::vector<KitCall>& calls, bool plainWiring, int32_t base)
{
    std::string out;
    auto word = [&](const std::string& w) {
        if (!out.empty()) out += ' ';
        out += w;
    };
    // Both lines start high, as on an idle bus.
    bool scl = true, sda = true;
    int sample = -1;  // SDA seen at the last rising SCL edge
    int bits = 0;     // bits of the current nine-bit frame
    int byte = 0;
    auto condition = [&](const char* name) {
        if (bits) word("~" + std::to_string(bits));
        word(name);
        bits = 0;
        byte = 0;
        sample = -1;
    };
    auto setSda = [&](bool level) {
        if (level == sda) return;
        sda = level;
        // An SDA change while SCL is high is a condition: a fall is START and a rise is STOP.
        if (scl) condition(level ? "P" : "S");
    };
    auto setScl = [&](bool level) {
        if (level == scl) return;
        scl = level;
        if (level) {
            // SDA is sampled at the rising edge and counted at the falling one. Bits one to eight
            // shift in most significant first, so 0 1 0 1 1 1 0 0 prints 5C. The ninth bit prints
            // "a" if low and "n" if high.
            sample = sda ? 1 : 0;
        } else if (sample >= 0) {
            ++bits;
            if (bits <= 8) {
                byte = (byte << 1) | sample;
                if (bits == 8) {
                    char text[4];
                    std::snprintf(text, sizeof text, "%02X", byte);
                    word(text);
                }
            } else {
                word(sample ? "n" : "a");
                bits = 0;
                byte = 0;
            }
            sample = -1;
        }
    };
    for (const auto& c : calls) {
        if (c.kind != KitCall::Out || c.a != base) continue;
        const bool newScl = plainWiring ? (c.v & 1) != 0 : (c.v & 1) == 0;
        const bool newSda = plainWiring ? (c.v & 2) != 0 : (c.v & 2) == 0;
        // When a write raises SCL, SDA moves first, while SCL is still low; otherwise SCL moves
        // first. So a write that changes both lines never reads as a START or STOP.
        if (newScl && !scl) {
            setSda(newSda);
            setScl(newScl);
        } else {
            setScl(newScl);
            setSda(newSda);
        }
    }
    return out;
}

TraceCounts countTrace(const std::vector<KitCall>& calls, int32_t base)
{
    TraceCounts n;
    for (const auto& c : calls) {
        // Only data-register writes and status-register reads are counted; writes to other
        // registers are left out.
        n.writes += c.kind == KitCall::Out && c.a == base;
        n.reads += c.kind == KitCall::In && c.a == base + 1;
        n.turns += c.kind == KitCall::Turn;
    }
    return n;
}

}  // namespace qx::comport::testing
