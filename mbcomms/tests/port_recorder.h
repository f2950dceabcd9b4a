// Records every port access to a range of the simulated machine, with the calling thread's
// priority, and passes it on to the device that was mapped there.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/windows/windows.h"
#include "sim/machine.h"

namespace qx::test {

struct PortAccess {
    bool out;
    int offset;
    int value;
    int priority;
    friend bool operator==(const PortAccess&, const PortAccess&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const PortAccess& a)
{
    return os << (a.out ? "out(+" : "in(+") << a.offset << ", 0x" << std::hex << a.value << std::dec << ") p"
              << a.priority;
}

class PortRecorder final : public sim::IoDevice {
public:
    PortRecorder(uint16_t base, uint16_t count) : base_(base), inner_(sim::Machine::instance().deviceAt(base))
    {
        sim::Machine::instance().map(base, count, this);
    }
    std::vector<PortAccess> log;

    uint8_t in8(uint16_t port) override
    {
        const uint8_t v = inner_ ? inner_->in8(port) : 0xFF;
        log.push_back({false, port - base_, v, win::threadPriority()});
        return v;
    }
    void out8(uint16_t port, uint8_t value) override
    {
        log.push_back({true, port - base_, value, win::threadPriority()});
        if (inner_) inner_->out8(port, value);
    }

private:
    uint16_t base_;
    sim::IoDevice* inner_;
};

}  // namespace qx::test
