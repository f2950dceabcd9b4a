/*
 * Tests ProcessPorts against a simulated machine with eight recording byte registers mapped at
 * 0xCF8, and against the slot and hardware backends. SetUp resets the machine and maps the
 * registers again for each test, and TearDown resets it afterwards. The cases cover the refusal in
 * a fresh process, the per-byte map check, the map being read where it lives, the simulated
 * backend following a machine reset, the default ports following the slot, and the kernel's grant
 * on real hardware.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/portio/portio.h"
#include "sim/backends.h"
#include "sim/machine.h"

using namespace qx;
using namespace qx::portio;

namespace {

// Eight byte registers that remember every access.
struct Registers : sim::IoDevice {
    uint16_t base;
    uint8_t regs[8] = {};
    std::vector<std::string> accesses;
    explicit Registers(uint16_t b) : base(b) {}
    // port - base is the register index, 0 to 7 for the eight ports mapped in SetUp.
    uint8_t in8(uint16_t port) override
    {
        accesses.push_back("in " + std::to_string(port - base));
        return regs[port - base];
    }
    void out8(uint16_t port, uint8_t v) override
    {
        accesses.push_back("out " + std::to_string(port - base));
        regs[port - base] = v;
    }
};

IoMap mapOpening(uint16_t first, uint16_t last)
{
    IoMap map = closedIoMap();
    // Clearing bit p % 8 of byte p / 8 opens port p. Both ends of the range are opened.
    for (uint32_t p = first; p <= last; ++p) map[p / 8] &= static_cast<uint8_t>(~(1u << (p % 8)));
    return map;
}

class ProcessPortsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Machine::resetInstance();
        sim::Machine::instance().map(0xCF8, 8, &regs);
    }
    void TearDown() override { sim::Machine::resetInstance(); }
    Registers regs{0xCF8};
    // These ports are built on the simulated machine's backend rather than on the default one.
    ProcessPorts ports{sim::portioBackend()};
};

TEST_F(ProcessPortsTest, AFreshProcessMayUseNoPortAndTheFaultTouchesNothing)
{
    try {
        ports.out8(0xCF8, 1);
        FAIL() << "no fault";
    } catch (const ProtectionFault& f) {
        EXPECT_EQ(f.number(), kProtectionFaultNumber);
        EXPECT_EQ(f.port(), 0xCF8);
        EXPECT_TRUE(f.write());
        EXPECT_EQ(f.description(), "Permission denied: privileged instruction (8-bit output at port 0x0CF8)");
    }
    EXPECT_THROW(ports.in32(0xCFC), ProtectionFault);
    // The fault is raised before the backend is reached, so no access was recorded.
    EXPECT_TRUE(regs.accesses.empty());
}

TEST_F(ProcessPortsTest, EveryByteOfAnAccessMustBeOpen)
{
    const IoMap map = mapOpening(0xCF8, 0xCFC);
    ports.setMap(&map);
    struct Case {
        uint16_t port;
        unsigned width;
        bool allowed;
    };
    // With 0xCF8 to 0xCFC open, 0xCF9 with width 4 ends at 0xCFC and passes, while 0xCFA with
    // width 4 needs 0xCFD and fails. 0xCF7 and 0xCFD lie just outside the range.
    for (const Case& c : {Case{0xCF8, 4, true}, Case{0xCF9, 4, true}, Case{0xCFA, 4, false}, Case{0xCFC, 1, true},
                          Case{0xCFC, 2, false}, Case{0xCF7, 1, false}, Case{0xCFD, 1, false}})
        EXPECT_EQ(ports.allows(c.port, c.width), c.allowed) << std::hex << c.port << " width " << c.width;

    EXPECT_THROW(ports.in16(0xCFC), ProtectionFault);
    EXPECT_NO_THROW(ports.out32(0xCF8, 0x11223344));
    // The 32-bit write is stored low byte first, so 0x44 lands at 0xCF8 and 0x11 at 0xCFB.
    EXPECT_EQ(ports.in8(0xCFB), 0x11);
}

TEST_F(ProcessPortsTest, TheMapIsReadWhereItLivesSoChangesToItTakeEffect)
{
    IoMap map = mapOpening(0, 0xFFFF);
    ports.setMap(&map);
    EXPECT_NO_THROW(ports.in8(0xCF8));
    // Assigning into the object the ports point at closes the port at once, because setMap keeps
    // only the pointer.
    map = closedIoMap();
    EXPECT_THROW(ports.in8(0xCF8), ProtectionFault);
    ports.setMap(nullptr);
    ports.setAllOpen(true);
    EXPECT_NO_THROW(ports.in8(0xCF8));
    EXPECT_FALSE(ports.allows(0xFFFE, 4));  // beyond the last port
}

TEST_F(ProcessPortsTest, TheSimulatedBackendFollowsTheMachineOfTheMoment)
{
    ports.setAllOpen(true);
    ports.out16(0xCF8, 0xBEEF);
    EXPECT_EQ(regs.regs[0], 0xEF);
    EXPECT_EQ(regs.regs[1], 0xBE);
    // The upper two registers still hold zero, so the 32-bit read gives 0x0000BEEF.
    EXPECT_EQ(ports.in32(0xCF8), 0x0000BEEFu);

    sim::Machine::resetInstance();
    // The reset replaced the machine, and the registers were mapped only into the old one.
    EXPECT_EQ(ports.in8(0xCF8), 0xFF);  // the fresh machine has nothing there
    EXPECT_FALSE(ports.hardware());
}

// Outside hardware mode the ports a process is given by default (and the simulated kernel's) go
// to the slot at each access: built while nothing is installed, they read an empty I/O space and
// lose their writes without a fault; once the simulated machine is installed they reach it, and
// after a removal the space is empty again.
TEST_F(ProcessPortsTest, DefaultPortsFollowTheSlotAtEachAccess)
{
    if (host::hardwareMode()) GTEST_SKIP() << "the slot serves only outside hardware mode (QX3350_HARDWARE=1)";
    // The current occupant is saved so it can be put back for later tests.
    Backend* const saved = installedSimulatedBackend();
    removeSimulatedBackend();
    ProcessPorts slotPorts;
    slotPorts.setAllOpen(true);
    regs.regs[0] = 0x12;

    const struct {
        const char* stage;
        bool installed;
        uint8_t byte;
        uint16_t word;
        uint32_t dword;
    } stages[] = {
        {"nothing installed", false, 0xFF, 0xFFFF, 0xFFFFFFFFu},
        {"machine installed", true, 0x34, 0x3434, 0x34343434u},
        {"removed again", false, 0xFF, 0xFFFF, 0xFFFFFFFFu},
    };
    for (const auto& c : stages) {
        SCOPED_TRACE(c.stage);
        // After this call, accesses through the slot reach the machine's registers, as the
        // recorded accesses show.
        if (c.installed) sim::installSimulatedBackends();
        else removeSimulatedBackend();
        regs.accesses.clear();
        slotPorts.out32(0xCF8, 0x34343434u);
        EXPECT_EQ(slotPorts.in8(0xCF8), c.byte);
        EXPECT_EQ(slotPorts.in16(0xCF8), c.word);
        EXPECT_EQ(slotPorts.in32(0xCF8), c.dword);
        // The recorded accesses tell whether an access reached the machine at all.
        EXPECT_EQ(regs.accesses.empty(), !c.installed);
        EXPECT_FALSE(slotPorts.hardware());
    }
    if (saved) installSimulatedBackend(*saved);
}

TEST(HardwarePorts, GrantedByTheKernelAndClosedAgainAfterRelease)
{
    if (!host::hardwareMode()) GTEST_SKIP() << "set QX3350_HARDWARE=1 to test the processor's port instructions";
    // An empty text means the kernel granted the ports.
    const std::string refused = requestHardwarePorts();
    if (!refused.empty())
        GTEST_SKIP() << "the kernel refused the I/O ports (" << refused << "); run as root on x86 to test them";
    ProcessPorts ports(hardwareBackend());
    ports.setAllOpen(true);
    EXPECT_TRUE(ports.hardware());
    ports.in32(0xCF8);  // the PCI address latch: reading it changes nothing
    releaseHardwarePorts();
    // Clearing the flag leaves neither a map nor all-open, so the check itself refuses and throws
    // before any instruction runs.
    ports.setAllOpen(false);
    EXPECT_THROW(ports.in32(0xCF8), ProtectionFault);
}

}  // namespace
