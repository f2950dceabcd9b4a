/*
 * Tests Machine's port map. A device mapped over a port range receives the byte accesses that fall
 * inside it. Ports outside any mapping read 0xFF and drop writes, and wider accesses are split
 * into byte accesses. After resetInstance, the shared instance starts with no mappings.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/machine.h"

using namespace qx::sim;

namespace {

// Latch records every port it is handed and keeps four bytes, chosen by the port's low two bits.
struct Latch : IoDevice {
    uint8_t regs[4] = {};
    std::vector<uint16_t> touched;
    uint8_t in8(uint16_t port) override
    {
        touched.push_back(port);
        return regs[port & 3];
    }
    void out8(uint16_t port, uint8_t v) override
    {
        touched.push_back(port);
        regs[port & 3] = v;
    }
};

TEST(Machine, RoutesPortsToTheirDevice)
{
    Machine m;
    Latch latch;
    m.map(0x378, 3, &latch);
    m.out8(0x379, 0x5A);
    EXPECT_EQ(m.in8(0x379), 0x5A);
    EXPECT_EQ(m.in8(0x37B), 0xFF);  // beyond the mapping: nothing answers
    m.out8(0x37B, 1);               // ignored
    // Only the out8 and in8 at 0x379 reached the latch, because a length of 3 from 0x378 covers
    // 0x378 to 0x37A and leaves 0x37B unmapped.
    EXPECT_EQ(latch.touched.size(), 2u);

    m.out16(0x378, 0x1234);  // two byte accesses, low byte first
    EXPECT_EQ(latch.regs[0], 0x34);
    EXPECT_EQ(latch.regs[1], 0x12);
    EXPECT_EQ(m.in32(0x500), 0xFFFFFFFFu);

    m.unmap(&latch);
    EXPECT_EQ(m.in8(0x378), 0xFF);
}

TEST(Machine, ResetInstanceGivesAFreshMachine)
{
    Latch latch;
    Machine::instance().map(0x100, 1, &latch);
    EXPECT_EQ(Machine::instance().deviceAt(0x100), &latch);
    Machine::resetInstance();
    EXPECT_EQ(Machine::instance().deviceAt(0x100), nullptr);
}

}  // namespace
