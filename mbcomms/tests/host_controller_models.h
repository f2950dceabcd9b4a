// Small models of the two SMBus host-controller families for the export tests: registers at
// base + offset, a transaction that takes `latency` seconds of host-clock time (negative: it never
// ends), slaves as register files by 7-bit address, and a log of every port access.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/windows/windows.h"
#include "sim/machine.h"

namespace qx::test {

struct PortAccess {
    bool out;
    int offset;
    int value;
    int priority;  // of the calling thread
    friend bool operator==(const PortAccess&, const PortAccess&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const PortAccess& a)
{
    return os << (a.out ? "out(+" : "in(+") << a.offset << ", 0x" << std::hex << a.value << std::dec << ") p"
              << a.priority;
}

class HostModel : public sim::IoDevice {
public:
    HostModel(uint16_t base, uint16_t count) : base_(base) { sim::Machine::instance().map(base, count, this); }
    double latency = 0.0005;
    std::map<uint8_t, std::array<uint8_t, 256>> slaves;
    std::vector<PortAccess> log;
    uint8_t regs[8] = {};

    uint8_t in8(uint16_t port) override
    {
        settle();
        const int offset = port - base_;
        log.push_back({false, offset, regs[offset], win::threadPriority()});
        return regs[offset];
    }
    void out8(uint16_t port, uint8_t value) override
    {
        settle();
        const int offset = port - base_;
        log.push_back({true, offset, value, win::threadPriority()});
        write(offset, value);
    }

protected:
    virtual void write(int offset, uint8_t value) = 0;
    virtual void finish() = 0;
    // Runs the byte-data transfer addressed by `address` (read bit in bit 0) with `command`.
    bool transfer(uint8_t address, uint8_t command, uint8_t& data)
    {
        auto it = slaves.find(address >> 1);
        if (it == slaves.end()) return false;  // no acknowledge: the data register stays as it is
        if (address & 1) data = it->second[command];
        else it->second[command] = data;
        return true;
    }
    void start()
    {
        pending_ = true;
        startedAt_ = host::hostClock().monotonicSeconds();
        settle();
    }
    bool pending() const { return pending_; }

private:
    void settle()
    {
        if (pending_ && latency >= 0 && host::hostClock().monotonicSeconds() >= startedAt_ + latency) {
            pending_ = false;
            finish();
        }
    }
    uint16_t base_;
    bool pending_ = false;
    double startedAt_ = 0;
};

// +0 status (bit 0 busy, bit 1 done, bit 2 no acknowledge; 1s written to bits 1-4 clear them),
// +2 control (0x48 starts a byte-data transfer), +3 command, +4 address, +5 data 0, +6 data 1.
class IntelHostModel final : public HostModel {
public:
    explicit IntelHostModel(uint16_t base) : HostModel(base, 7) {}

private:
    void write(int offset, uint8_t value) override
    {
        if (offset == 0) regs[0] &= static_cast<uint8_t>(~(value & 0x1E));
        else regs[offset] = value;
        if (offset == 2 && value == 0x48) {
            regs[0] |= 0x01;
            start();
        }
    }
    void finish() override
    {
        const bool ack = transfer(regs[4], regs[3], regs[5]);
        regs[0] = static_cast<uint8_t>((regs[0] & ~0x01) | (ack ? 0x02 : 0x04));
    }
};

// +0 status (bit 4 done, bit 5 no acknowledge; 0xF0 clears bits 4-7), +1 protocol, +2 start (any
// write), +3 address, +4 data, +7 command.
class AliHostModel final : public HostModel {
public:
    explicit AliHostModel(uint16_t base) : HostModel(base, 8) {}

private:
    void write(int offset, uint8_t value) override
    {
        if (offset == 0) regs[0] &= static_cast<uint8_t>(~(value & 0xF0));
        else regs[offset] = value;
        if (offset == 2) start();
    }
    void finish() override
    {
        const bool ack = transfer(regs[3], regs[7], regs[4]);
        regs[0] |= ack ? 0x10 : 0x30;
    }
};

}  // namespace qx::test
