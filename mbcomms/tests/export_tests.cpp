/*
 * Tests the exported port and SMBus functions of a library instance loaded on a fresh simulated
 * machine, judged by port-access logs, the calling thread's priority and simulated clock time.
 * Each test starts from a PIIX4 PC loaded through EntryPoint(1) and ends with EntryPoint(0) and a
 * machine reset. useBridge swaps in another south bridge and re-creates the free registers at
 * 0x300 and the recorder on the host controller's ports. Instances built on machine.startProcess()
 * have no port permission and no device, which lets the tests check faults and failures.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mbcomms/port_io_library.h"
#include "mbcomms/tests/port_recorder.h"
#include "sim/backends.h"
#include "sim/board.h"
#include "sim/motherboard.h"
#include "sim/south_bridge.h"
#include "tests/support/error_of.h"
#include "tests/support/fake_host.h"

using namespace qx;
using namespace qx::mbcomms;
using qx::test::PortAccess;
using qx::test::PortRecorder;
using qx::testing::errorOf;

namespace {

// The caller runs at kCallerPriority, which differs from both normal and P, so each access shows
// whether a sequence raised the priority, and the caller's priority afterwards shows whether it
// was given back.
constexpr int P = win::kPriorityTimeCritical;
constexpr int kCallerPriority = win::kPriorityHighest;

// Byte registers that note the calling thread's priority at each access.
struct Registers : sim::IoDevice {
    uint16_t base;
    uint8_t regs[16] = {};
    std::vector<int> priorities;
    // The constructor maps 16 ports from b to this object; regs is indexed by port - base, so port
    // 0x308 is regs[8].
    explicit Registers(uint16_t b) : base(b) { sim::Machine::instance().map(b, 16, this); }
    uint8_t in8(uint16_t port) override
    {
        // Each in8 or out8 records one entry before the access, so priorities holds exactly one
        // priority per port access.
        priorities.push_back(win::threadPriority());
        return regs[port - base];
    }
    void out8(uint16_t port, uint8_t v) override
    {
        priorities.push_back(win::threadPriority());
        regs[port - base] = v;
    }
};

// The library loaded on a fresh simulated Windows machine, over the default simulated PC with a
// south bridge (PIIX4 unless a test picks another) whose SMBus reaches the board's chip at 0x5C
// (register 0x3E reads 0x41). Free registers at 0x300 show plain port accesses.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulated PC is built before the load, so the load's driver setup runs on the
        // machine the test uses.
        useBridge("piix4");
        ASSERT_TRUE(lib.EntryPoint(1));
        // Set after the load, so every export call in a test starts from kCallerPriority.
        win::setThreadPriority(kCallerPriority);
    }
    void TearDown() override
    {
        win::setThreadPriority(win::kPriorityNormal);
        // Unload first, then reset the simulated machine, so the next test builds its own from
        // scratch.
        lib.EntryPoint(0);
        sim::Machine::resetInstance();
    }
    // A fresh PC with this bridge, its host interface on, and recorders on its host's ports.
    sim::SmbusHostController& useBridge(const std::string& bridge)
    {
        // The old recorder is dropped before the machine it was mapped on is replaced.
        recorder.reset();
        sim::Machine::resetToDefault("bridge=" + bridge);
        registers = std::make_unique<Registers>(0x300);
        sim::SmbusHostController& h = *sim::Machine::instance().southBridge()->host();
        h.setEnabled(true);
        // Eight ports cover both layouts: the Intel registers reach offset 6 and the ALi registers
        // offset 7.
        recorder = std::make_unique<PortRecorder>(h.base(), 8);
        return h;
    }
    sim::Qx3350& chip() { return sim::Machine::instance().motherboard()->chip(); }
    // Measured on the fake host clock, so the waits tested below are simulated seconds and take no
    // real time.
    double now() const { return host.clock.monotonicSeconds(); }

    host::ScopedHostServices host;
    win::Machine machine{sim::portioBackend()};
    MbComms lib{machine.currentProcess(), libraryModule()};
    std::unique_ptr<Registers> registers;
    std::unique_ptr<PortRecorder> recorder;
};

TEST_F(ExportTest, WidthsSignsAndTheLowSixteenBitsOfThePort)
{
    // Both bytes hold 0xC8: the byte read comes back sign-extended to 0xFFFFFFC8, while the word
    // read gives 0xC8C8 with no sign extension.
    registers->regs[8] = 0xC8;  // 0x308
    registers->regs[9] = 0xC8;
    EXPECT_EQ(lib.QelInp(0x308), static_cast<int32_t>(0xFFFFFFC8));
    // 0x10308 reaches the same register as 0x308: only the low 16 bits choose the port.
    EXPECT_EQ(lib.QelInp(0x10308), static_cast<int32_t>(0xFFFFFFC8));
    EXPECT_EQ(lib.QelInpw(0x308), 0x0000C8C8);

    // 0x1AB stores 0xAB: only the low byte of the value is written.
    EXPECT_EQ(lib.QelOutp(0x10308, 0x1AB), 0);
    EXPECT_EQ(registers->regs[8], 0xAB);
    // The word 0x5678 goes out little-endian: 0x78 to 0x30C and 0x56 to 0x30D.
    EXPECT_EQ(lib.QelOutpw(0x1030C, 0x12345678), 0);
    EXPECT_EQ(registers->regs[12], 0x78);
    EXPECT_EQ(registers->regs[13], 0x56);
    EXPECT_EQ(registers->regs[14], 0x00);  // a word writes two bytes only

    // The PCI address latch takes and gives double words.
    EXPECT_EQ(lib.QelOutpd(0x10CF8, static_cast<int32_t>(0x80000001)), 0);
    EXPECT_EQ(static_cast<uint32_t>(lib.QelInpd(0xCF8)), 0x80000001u);
    // 0x80003B00 sets the enable bit with bus 0, device 7 (bits 15-11) and function 3 (bits 10-8),
    // register 0; 0xCFC then gives that function's vendor and device identifiers.
    EXPECT_EQ(lib.QelOutpd(0xCF8, static_cast<int32_t>(0x80003B00)), 0);
    EXPECT_EQ(static_cast<uint32_t>(lib.QelInpd(0xCFC)), 0x71138086u);  // the PIIX4 at 0/7/3
}

TEST_F(ExportTest, PortSequencesRunTimeCriticalAndGiveTheCallerItsPriorityBack)
{
    // Each export listed here must make every one of its port accesses at P.
    const std::vector<std::pair<const char*, std::function<void()>>> bracketed = {
        {"QelInp", [&] { lib.QelInp(0x308); }},
        {"QelOutp", [&] { lib.QelOutp(0x308, 1); }},
        {"QelInpw", [&] { lib.QelInpw(0x308); }},
        {"QelOutpw", [&] { lib.QelOutpw(0x308, 1); }},
        {"QelInpd", [&] { lib.QelInpd(0x308); }},
        {"QelOutpd", [&] { lib.QelOutpd(0x308, 1); }},
        {"MBByteWrite71138086", [&] { lib.MBByteWrite71138086(0x300, 1, 2, 3); }},
        {"MBByteWrite153310B9", [&] { lib.MBByteWrite153310B9(0x300, 1, 2, 3); }},
    };
    for (const auto& [name, call] : bracketed) {
        SCOPED_TRACE(name);
        registers->priorities.clear();
        call();
        // Without this check an export that touched no register would pass the comparison below on
        // an empty vector.
        ASSERT_FALSE(registers->priorities.empty());
        EXPECT_EQ(registers->priorities, std::vector<int>(registers->priorities.size(), P));
        EXPECT_EQ(win::threadPriority(), kCallerPriority);
    }
    // Reads with a count of 0 wait for nothing, and their accesses stay at the caller's priority,
    // unlike the writes above.
    for (const auto& read : std::vector<std::function<void()>>{[&] { lib.MBByteRead71138086(0x300, 1, 3, 0); },
                                                               [&] { lib.MBByteRead153310B9(0x300, 1, 3, 0); }}) {
        registers->priorities.clear();
        read();
        EXPECT_EQ(registers->priorities, std::vector<int>(registers->priorities.size(), kCallerPriority));
    }
    // A fault in the middle of a sequence still gives the priority back.
    EXPECT_THROW(MbComms(machine.startProcess(), libraryModule()).QelOutp(0x308, 1), portio::ProtectionFault);
    EXPECT_EQ(win::threadPriority(), kCallerPriority);
}

TEST_F(ExportTest, DeclaringPortsDoesNothingAndAlwaysSucceeds)
{
    MbComms unloaded(machine.startProcess(), libraryModule());  // no port permission at all
    // Negative, zero and huge counts alike return 1, and none of them needs permission.
    for (const auto& [port, n] : std::vector<std::pair<int32_t, int32_t>>{{0x5000, 1}, {-1, -1}, {0, 0x7FFFFFFF}}) {
        EXPECT_EQ(unloaded.AddMultiPort(port, n), 1);
        EXPECT_EQ(unloaded.RemovePort(port), 1);
    }
    // Neither the free registers nor the host controller saw any access.
    EXPECT_TRUE(registers->priorities.empty());
    EXPECT_TRUE(recorder->log.empty());
}

TEST_F(ExportTest, PortsOutsideThePermissionFaultWithoutTouchingTheDevice)
{
    MbComms unloaded(machine.startProcess(), libraryModule());
    EXPECT_THROW(unloaded.QelInp(0x308), portio::ProtectionFault);
    EXPECT_THROW(unloaded.QelOutpd(0xCF8, 0), portio::ProtectionFault);
    // The byte read faults at its first access even though 0x5000 is the host's base in the
    // simulated PC.
    EXPECT_THROW(unloaded.MBByteRead71138086(0x5000, 0x3E, 0x5D, 2), portio::ProtectionFault);
    // errorOf turns the protection fault into error number 70.
    EXPECT_EQ(errorOf([&] { unloaded.QelOutp(0x308, 1); }).number(), 70);
    EXPECT_TRUE(registers->priorities.empty());
    EXPECT_TRUE(recorder->log.empty());
}

TEST_F(ExportTest, TheDriverReadsAndWritesSinglePorts)
{
    // Size 1 writes only the low byte, 0x78, to 0x308; size 4 writes all four bytes, so 0x30B gets
    // 0x12.
    EXPECT_EQ(lib.IssuePortVal(0x308, 0x12345678, 1), 1);
    EXPECT_EQ(registers->regs[8], 0x78);
    EXPECT_EQ(lib.IssuePortVal(0x308, 0x12345678, 4), 1);
    EXPECT_EQ(registers->regs[11], 0x12);

    uint32_t value = 0xDEADBEEF;
    // Size 2 reads 0x308 and 0x309, which hold 0x78 and 0x56, giving 0x5678.
    EXPECT_EQ(lib.ReclaimPortVal(0x308, &value, 2), 1);
    EXPECT_EQ(value, 0x5678u);
    // A refused call returns 0 and leaves *result as it was.
    EXPECT_EQ(lib.ReclaimPortVal(0x308, &value, 3), 0);  // the driver refuses the size
    EXPECT_EQ(value, 0x5678u);
    EXPECT_EQ(lib.IssuePortVal(0x308, 0xFF, 0), 0);
    EXPECT_EQ(registers->regs[8], 0x78);

    MbComms unloaded(machine.startProcess(), libraryModule());  // no device
    // Without the device both calls fail and return 0.
    EXPECT_EQ(unloaded.IssuePortVal(0x308, 1, 1), 0);
    EXPECT_EQ(unloaded.ReclaimPortVal(0x308, &value, 1), 0);
}

TEST_F(ExportTest, IntelReadSequenceWaitsCountTimesTenMilliseconds)
{
    for (const char* bridge : {"piix4", "ich3", "intel"}) {
        SCOPED_TRACE(bridge);
        // A 1 ms transaction ends well inside the wait, yet the elapsed time is still count × 10
        // ms, here 20 ms.
        useBridge(bridge).latency = 0.001;
        const double t0 = now();
        // 0x5D is the 7-bit address 0x2E shifted left with the read bit set.
        EXPECT_EQ(lib.MBByteRead71138086(0x5000, 0x3E, 0x5D, 2), 0x41);
        EXPECT_DOUBLE_EQ(now() - t0, 0.020);
        const int c = kCallerPriority;
        // Both data registers are cleared, the command and address are written, the status is
        // cleared and the control starts the transfer; after the wait the data register is read
        // once, with no status polling.
        EXPECT_EQ(recorder->log, (std::vector<PortAccess>{{true, 6, 0, c},
                                                          {true, 5, 0, c},
                                                          {true, 3, 0x3E, c},
                                                          {true, 4, 0x5D, c},
                                                          {true, 0, 0x1F, c},
                                                          {true, 2, 0x48, c},
                                                          {false, 5, 0x41, c}}));
        EXPECT_EQ(sim::Machine::instance().southBridge()->host()->log().text(), "S A5C+ W3E+ S A5D+ R41- P");
    }
    // A register value of 0xC8 comes back sign-extended, as the byte port read does.
    chip().poke(0x40, 0xC8);
    EXPECT_EQ(lib.MBByteRead71138086(0x5000, 0x40, 0x5D, 2), static_cast<int32_t>(0xFFFFFFC8));  // sign-extended
}

TEST_F(ExportTest, AliReadSequence)
{
    useBridge("ali");
    // On the ALi layout the status is cleared first and the data register is emptied by writing 0;
    // the transfer then starts with a write of 0 to the start register.
    EXPECT_EQ(lib.MBByteRead153310B9(0x6000, 0x3E, 0x5D, 2), 0x41);
    const int c = kCallerPriority;
    EXPECT_EQ(recorder->log, (std::vector<PortAccess>{{true, 0, 0xF0, c},
                                                      {true, 4, 0, c},  // the data register starts empty
                                                      {true, 7, 0x3E, c},
                                                      {true, 3, 0x5D, c},
                                                      {true, 1, 0x20, c},
                                                      {true, 2, 0, c},
                                                      {false, 4, 0x41, c}}));
}

TEST_F(ExportTest, ReadsEndAfterTheirWaitEvenWhenTheControllerNeverFinishes)
{
    struct Case {
        const char* what;
        double latency;
        int32_t count;
        // waited is count × 10 ms; a latency of -1 makes the model's transaction never end.
        double waited;
    };
    for (const char* bridge : {"ich4", "ali"}) {
        for (const Case& c : {Case{"never finishes", -1, 2, 0.020}, Case{"slow, count 0", 0.005, 0, 0.0},
                              Case{"never finishes, count 0", -1, 0, 0.0}}) {
            SCOPED_TRACE(std::string(bridge) + ", " + c.what);
            sim::SmbusHostController& h = useBridge(bridge);
            h.latency = 0;
            const bool ali = std::string(bridge) == "ali";
            const auto read = [&] {
                return ali ? lib.MBByteRead153310B9(h.base(), 0x3E, 0x5D, c.count)
                           : lib.MBByteRead71138086(h.base(), 0x3E, 0x5D, c.count);
            };
            // The second read returns 0 rather than this leftover 0x41. That shows the data
            // register is emptied before each transfer and read after the fixed wait, whether or
            // not the controller has finished.
            ASSERT_EQ(read(), 0x41);  // leaves 0x41 in the data register
            h.latency = c.latency;
            const double t0 = now();
            EXPECT_EQ(read(), 0);
            EXPECT_DOUBLE_EQ(now() - t0, c.waited);
        }
    }
}

// A negative count is refused: no wait (a count of -1 would be a sleep of 49 days), no transfer.
TEST_F(ExportTest, ANegativeCountIsRefusedWithoutTouchingAPort)
{
    for (const char* bridge : {"ich4", "ali"}) {
        SCOPED_TRACE(bridge);
        sim::SmbusHostController& h = useBridge(bridge);
        h.latency = 0;
        h.log().clear();
        const bool ali = std::string(bridge) == "ali";
        const double t0 = now();
        // -1 and INT32_MIN are both refused: each returns 0, takes no clock time and leaves the
        // bus log empty.
        for (int32_t count : {-1, INT32_MIN}) {
            EXPECT_EQ(ali ? lib.MBByteRead153310B9(h.base(), 0x3E, 0x5D, count)
                          : lib.MBByteRead71138086(h.base(), 0x3E, 0x5D, count),
                      0);
        }
        EXPECT_DOUBLE_EQ(now() - t0, 0.0);
        EXPECT_EQ(h.log().text(), "");
    }
}

TEST_F(ExportTest, WritesReturnAtOnceAndTheChipTakesTheByte)
{
    struct Case {
        const char* bridge;
        std::vector<PortAccess> sequence;
    };
    // Writes run at P. The Intel sequence clears only data 1 and never the status, and it loads
    // data 0 with the byte; the ALi sequence clears the status first and starts with a write of 0.
    const Case cases[] = {
        {"piix4", {{true, 6, 0, P}, {true, 3, 0x40, P}, {true, 4, 0x5C, P}, {true, 5, 0x9A, P}, {true, 2, 0x48, P}}},
        {"ali",
         {{true, 0, 0xF0, P},
          {true, 7, 0x40, P},
          {true, 3, 0x5C, P},
          {true, 4, 0x9A, P},
          {true, 1, 0x20, P},
          {true, 2, 0, P}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bridge);
        sim::SmbusHostController& h = useBridge(c.bridge);
        const double t0 = now();
        EXPECT_EQ(c.bridge == std::string("ali") ? lib.MBByteWrite153310B9(h.base(), 0x40, 0x5C, 0x9A)
                                                 : lib.MBByteWrite71138086(h.base(), 0x40, 0x5C, 0x9A),
                  0);
        // The write returns without waiting: the clock has not moved.
        EXPECT_EQ(now(), t0);
        EXPECT_EQ(recorder->log, c.sequence);
        // Advancing 1 ms lets the transaction finish in the simulated controller, so the chip then
        // holds the byte.
        host.clock.advance(0.001);
        EXPECT_FALSE(h.busy());
        EXPECT_EQ(chip().peek(0x40), 0x9A);
    }
}

TEST_F(ExportTest, AnAddressWhereNoDeviceAnswersReadsZeroRightAfterTheChipAnswered)
{
    // The device search reads register 0x3E at each address; only 0x2E holds the chip.
    for (const char* bridge : {"piix4", "ali"}) {
        SCOPED_TRACE(bridge);
        sim::SmbusHostController& h = useBridge(bridge);
        std::vector<int32_t> found;
        // address7 × 2 + 1 is the read address, so 0x2E gives 0x5D.
        for (int32_t address7 : {0x2C, 0x2D, 0x2E, 0x2F, 0x30})
            found.push_back(std::string(bridge) == "ali" ? lib.MBByteRead153310B9(h.base(), 0x3E, address7 * 2 + 1, 2)
                                                         : lib.MBByteRead71138086(h.base(), 0x3E, address7 * 2 + 1, 2));
        // Addresses after 0x2E read 0 even though 0x2E has just left 0x41 in the data register,
        // because each read empties that register first.
        EXPECT_EQ(found, (std::vector<int32_t>{0, 0, 0x41, 0, 0}));
    }
}

}  // namespace
