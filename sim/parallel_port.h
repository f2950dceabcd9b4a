// The PC's parallel ports and the simulated side of the parallel-port kit (libparport2k.so):
// which ports exist, which are claimed, a trace of every kit access, and the kit's faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/machine.h"

namespace qx::sim {

// What is plugged into a parallel port (the evaluation board).
class ParallelPeripheral {
public:
    virtual ~ParallelPeripheral() = default;
    // The data register was written; the peripheral reacts before the write returns.
    virtual void dataWritten(uint8_t value) = 0;
    // The status register as the peripheral's lines make it, composed on every read.
    virtual uint8_t status() = 0;
};

// One parallel port: the data register (base) latches all 8 bits, the status register
// (base + 1) comes from the peripheral, the control register (base + 2) is a plain latch.
class ParallelPort final : public IoDevice {
public:
    // Status register with nothing plugged in.
    static constexpr uint8_t kEmptyStatus = 0x7F;

    explicit ParallelPort(uint16_t base) : base_(base) {}
    uint16_t base() const { return base_; }
    uint8_t data() const { return data_; }
    uint8_t control() const { return control_; }
    void plug(ParallelPeripheral* peripheral) { peripheral_ = peripheral; }
    ParallelPeripheral* peripheral() const { return peripheral_; }

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;

private:
    uint16_t base_;
    uint8_t data_ = 0;
    uint8_t control_ = 0;
    ParallelPeripheral* peripheral_ = nullptr;
};

// One access through the kit.
struct PortAccess {
    enum class Op : uint8_t { Claim, Release, Out, In };
    Op op = Op::Out;
    uint8_t port = 0;      // kit port number (1-based); 0 for Out and In
    uint16_t address = 0;  // I/O address (Out, In) or the port's base (Claim, Release)
    uint8_t value = 0;     // byte written or read; Claim and Release: 1 granted / done, 0 not
    friend bool operator==(const PortAccess&, const PortAccess&) = default;
};

// "claim 1 ok", "release 1", "out 378 F3", "in 379 38", one per line.
std::string formatTrace(const std::vector<PortAccess>& trace);

// The trace of kit accesses: a ring of fixed size (the oldest entries give way), cheap enough
// to record every byte written at full speed.
class PortTrace {
public:
    static constexpr size_t kCapacity = size_t{1} << 20;
    void record(const PortAccess& access)
    {
        if (entries_.size() < kCapacity) {
            entries_.push_back(access);
        } else {
            entries_[head_] = access;
            head_ = (head_ + 1) & (kCapacity - 1);
        }
    }
    // Oldest first.
    std::vector<PortAccess> entries() const;
    size_t size() const { return entries_.size(); }
    void clear()
    {
        entries_.clear();
        head_ = 0;
    }
    // How many entries record the given operation.
    size_t count(PortAccess::Op op) const;

private:
    std::vector<PortAccess> entries_;
    size_t head_ = 0;
};

// The simulated kit's state: port numbers 1..count in the order the ports were added.
class ParallelKit {
public:
    int32_t portCount() const { return static_cast<int32_t>(ports_.size()); }
    // Port n (1-based), or null.
    ParallelPort* port(int32_t number) const;
    void addPort(ParallelPort& port);

    // Claim and release as the kit's callers see them (true = granted / released).
    bool claim(int32_t number);
    bool release(int32_t number);
    bool isClaimed(int32_t number) const;

    // Byte output and input on a register of a claimed port; an address of a port that is not
    // claimed, or of no port, fails with an AutomationError.
    //
    // setClaimRequired(false) lets byte output and input reach a port without a claim, as on
    // the Windows 95 family, where programs reach the ports directly and never claim them.
    void setClaimRequired(bool required) { claimRequired_ = required; }
    bool claimRequired() const { return claimRequired_; }
    void out(int32_t address, int32_t value)
    {
        Entry& e = entryFor(address, "OutByte");
        const uint8_t v = static_cast<uint8_t>(value);
        trace_.record({PortAccess::Op::Out, 0, static_cast<uint16_t>(address), v});
        e.port->out8(static_cast<uint16_t>(address), v);
    }
    int32_t in(int32_t address)
    {
        Entry& e = entryFor(address, "InByte");
        const uint8_t v = e.port->in8(static_cast<uint16_t>(address));
        trace_.record({PortAccess::Op::In, 0, static_cast<uint16_t>(address), v});
        return v;
    }

    // Faults: the next `count` claims are refused (-1: every claim until acceptClaims).
    void refuseClaims(int count = -1) { refusals_ = count; }
    void acceptClaims() { refusals_ = 0; }
    // A missing kit: every kit function fails as a library that cannot be loaded.
    void setMissing(bool missing) { missing_ = missing; }
    bool missing() const { return missing_; }

    PortTrace& trace() { return trace_; }

private:
    struct Entry {
        ParallelPort* port;
        uint16_t base;
        bool claimed;
    };
    Entry& entryFor(int32_t address, const char* operation)
    {
        for (Entry& e : ports_)
            if (address >= e.base && address <= e.base + 2 && (e.claimed || !claimRequired_)) return e;
        failAccess(address, operation);
    }
    [[noreturn]] void failAccess(int32_t address, const char* operation) const;

    std::vector<Entry> ports_;
    PortTrace trace_;
    int refusals_ = 0;
    bool missing_ = false;
    bool claimRequired_ = true;
};

}  // namespace qx::sim
