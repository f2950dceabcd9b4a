/*
 * Decodes a parallel port's three registers, forwarding data writes and status reads to the
 * attached peripheral. It also formats an access trace as text, reads the circular trace
 * oldest-first, and manages the kit's 1-based port numbers with claim, release and scripted
 * refusals. Every claim and release is recorded in the trace. failAccess turns an access to an
 * unclaimed port into an error.
 */
#include "sim/parallel_port.h"

#include <cstdio>

#include "common/errors.h"

namespace qx::sim {

uint8_t ParallelPort::in8(uint16_t port)
{
    // The subtraction is done in int, so a port below base_ is negative and falls to the default.
    switch (port - base_) {
    case 0: return data_;
    // Status bits come from the attached peripheral, such as the board.
    case 1: return peripheral_ ? peripheral_->status() : kEmptyStatus;
    case 2: return control_;
    default: return 0xFF;
    }
}

void ParallelPort::out8(uint16_t port, uint8_t value)
{
    switch (port - base_) {
    case 0:
        data_ = value;
        // Every data write reaches the peripheral, which is how line changes happen.
        if (peripheral_) peripheral_->dataWritten(value);
        break;
    case 2: control_ = value; break;
    default: break;  // the status register is read-only
    }
}

std::string formatTrace(const std::vector<PortAccess>& trace)
{
    std::string out;
    // snprintf truncates any line longer than 31 characters.
    char line[32];
    for (const PortAccess& a : trace) {
        switch (a.op) {
        case PortAccess::Op::Claim:
            // Claim and release lines print the kit number from the port field. A value of 1 means
            // the request succeeded.
            std::snprintf(line, sizeof line, "claim %u %s\n", a.port, a.value ? "ok" : "refused");
            break;
        case PortAccess::Op::Release: std::snprintf(line, sizeof line, "release %u\n", a.port); break;
        case PortAccess::Op::Out: std::snprintf(line, sizeof line, "out %X %02X\n", a.address, a.value); break;
        case PortAccess::Op::In: std::snprintf(line, sizeof line, "in %X %02X\n", a.address, a.value); break;
        }
        out += line;
    }
    return out;
}

std::vector<PortAccess> PortTrace::entries() const
{
    std::vector<PortAccess> out;
    out.reserve(entries_.size());
    // Entries from head_ to the end come first, then those before head_. With four entries and
    // head_ 1, the order is 1, 2, 3, 0.
    out.insert(out.end(), entries_.begin() + static_cast<std::ptrdiff_t>(head_), entries_.end());
    out.insert(out.end(), entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(head_));
    return out;
}

size_t PortTrace::count(PortAccess::Op op) const
{
    size_t n = 0;
    // The count covers the whole buffer, so order does not matter.
    for (const PortAccess& a : entries_) n += a.op == op;
    return n;
}

ParallelPort* ParallelKit::port(int32_t number) const
{
    // Kit numbers are 1-based. The first port added is number 1.
    if (number < 1 || number > portCount()) return nullptr;
    return ports_[static_cast<size_t>(number - 1)].port;
}

void ParallelKit::addPort(ParallelPort& port) { ports_.push_back({&port, port.base(), false}); }

bool ParallelKit::claim(int32_t number)
{
    bool granted = false;
    uint16_t base = 0;
    if (number >= 1 && number <= portCount()) {
        Entry& e = ports_[static_cast<size_t>(number - 1)];
        base = e.base;
        // A positive refusals_ refuses that many claims, counting down; with 2, two claims fail
        // and the third is granted. A negative value never changes, so every claim is refused.
        if (refusals_ != 0) {
            if (refusals_ > 0) --refusals_;
        } else {
            e.claimed = true;
            granted = true;
        }
    }
    // Every claim is traced, including an out-of-range number, which is recorded with base 0. The
    // number is stored in 8 bits.
    trace_.record({PortAccess::Op::Claim, static_cast<uint8_t>(number), base, granted ? uint8_t{1} : uint8_t{0}});
    return granted;
}

bool ParallelKit::release(int32_t number)
{
    bool done = false;
    uint16_t base = 0;
    if (number >= 1 && number <= portCount()) {
        Entry& e = ports_[static_cast<size_t>(number - 1)];
        base = e.base;
        // The result reports whether the port was claimed. The flag is cleared in either case.
        done = e.claimed;
        e.claimed = false;
    }
    trace_.record({PortAccess::Op::Release, static_cast<uint8_t>(number), base, done ? uint8_t{1} : uint8_t{0}});
    return done;
}

bool ParallelKit::isClaimed(int32_t number) const
{
    // An out-of-range number counts as not claimed.
    return number >= 1 && number <= portCount() && ports_[static_cast<size_t>(number - 1)].claimed;
}

void ParallelKit::failAccess(int32_t address, const char* operation) const
{
    char text[96];
    for (size_t i = 0; i < ports_.size(); ++i) {
        const Entry& e = ports_[i];
        // An address within a port's three registers names that port's number in the message. Any
        // other address gets the second message. Both paths throw.
        if (address >= e.base && address <= e.base + 2) {
            std::snprintf(text, sizeof text, "%s at 0x%X: parallel port %zu is not claimed", operation,
                          static_cast<unsigned>(address), i + 1);
            throw AutomationError(ErrorCode::InvalidArgument, text);
        }
    }
    std::snprintf(text, sizeof text, "%s at 0x%X: not a parallel-port register", operation,
                  static_cast<unsigned>(address));
    throw AutomationError(ErrorCode::InvalidArgument, text);
}

}  // namespace qx::sim
