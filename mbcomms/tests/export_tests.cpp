#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mbcomms/port_io_library.h"
#include "mbcomms/tests/host_controller_models.h"

using namespace qx;
using namespace qx::mbcomms;
using qx::test::PortAccess;

namespace {

constexpr int P = win::kPriorityTimeCritical;
constexpr int kCallerPriority = win::kPriorityHighest;

// Byte registers that note each access and the calling thread's priority.
struct Registers : sim::IoDevice {
    uint16_t base;
    uint8_t regs[16] = {};
    std::vector<int> priorities;
    explicit Registers(uint16_t b) : base(b) {}
    uint8_t in8(uint16_t port) override
    {
        priorities.push_back(win::threadPriority());
        return regs[port - base];
    }
    void out8(uint16_t port, uint8_t v) override
    {
        priorities.push_back(win::threadPriority());
        regs[port - base] = v;
    }
};

// The library loaded on a fresh simulated machine, with registers at 0x370 and the two host
// controllers (Intel at 0x5000, ALi at 0x6000), each with the chip at 0x2E whose register 0x3E
// reads 0x41.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Machine::resetInstance();
        sim::Machine::instance().map(0x370, 16, &registers);
        sim::Machine::instance().map(0xCF8, 8, &config);
        intel = std::make_unique<test::IntelHostModel>(0x5000);
        ali = std::make_unique<test::AliHostModel>(0x6000);
        for (test::HostModel* h : {static_cast<test::HostModel*>(intel.get()), static_cast<test::HostModel*>(ali.get())}) {
            h->slaves[0x2E].fill(0);
            h->slaves[0x2E][0x3E] = 0x41;
            h->slaves[0x2E][0x40] = 0xC8;
        }
        ASSERT_TRUE(lib.EntryPoint(1));
        win::setThreadPriority(kCallerPriority);
    }
    void TearDown() override
    {
        win::setThreadPriority(win::kPriorityNormal);
        lib.EntryPoint(0);
        sim::Machine::resetInstance();
    }
    double now() const { return host.clock.monotonicSeconds(); }

    host::ScopedHostServices host;
    win::Machine machine{portio::simulatedBackend()};
    MbComms lib{machine.currentProcess(), libraryModule()};
    Registers registers{0x370};
    Registers config{0xCF8};
    std::unique_ptr<test::IntelHostModel> intel;
    std::unique_ptr<test::AliHostModel> ali;
};

TEST_F(ExportTest, WidthsSignsAndTheLowSixteenBitsOfThePort)
{
    registers.regs[8] = 0xC8;  // 0x378
    registers.regs[9] = 0xC8;
    EXPECT_EQ(lib.QelInp(0x378), static_cast<int32_t>(0xFFFFFFC8));
    EXPECT_EQ(lib.QelInp(0x10378), static_cast<int32_t>(0xFFFFFFC8));
    EXPECT_EQ(lib.QelInpw(0x378), 0x0000C8C8);
    config.regs[0] = 0x01;
    config.regs[3] = 0x80;
    EXPECT_EQ(static_cast<uint32_t>(lib.QelInpd(0xCF8)), 0x80000001u);

    EXPECT_EQ(lib.QelOutp(0x10378, 0x1AB), 0);
    EXPECT_EQ(registers.regs[8], 0xAB);
    EXPECT_EQ(lib.QelOutpw(0x10CF8, 0x12345678), 0);
    EXPECT_EQ(config.regs[0], 0x78);
    EXPECT_EQ(config.regs[1], 0x56);
    EXPECT_EQ(config.regs[2], 0x00);  // a word writes two bytes only
    EXPECT_EQ(lib.QelOutpd(0xCF8, static_cast<int32_t>(0x8000FB40)), 0);
    EXPECT_EQ(static_cast<uint32_t>(lib.QelInpd(0xCF8)), 0x8000FB40u);
}

TEST_F(ExportTest, PortSequencesRunTimeCriticalAndGiveTheCallerItsPriorityBack)
{
    const std::vector<std::pair<const char*, std::function<void()>>> bracketed = {
        {"QelInp", [&] { lib.QelInp(0x378); }},
        {"QelOutp", [&] { lib.QelOutp(0x378, 1); }},
        {"QelInpw", [&] { lib.QelInpw(0x378); }},
        {"QelOutpw", [&] { lib.QelOutpw(0x378, 1); }},
        {"QelInpd", [&] { lib.QelInpd(0x378); }},
        {"QelOutpd", [&] { lib.QelOutpd(0x378, 1); }},
        {"MBByteWrite71138086", [&] { lib.MBByteWrite71138086(0x370, 1, 2, 3); }},
        {"MBByteWrite153310B9", [&] { lib.MBByteWrite153310B9(0x370, 1, 2, 3); }},
    };
    for (const auto& [name, call] : bracketed) {
        SCOPED_TRACE(name);
        registers.priorities.clear();
        call();
        ASSERT_FALSE(registers.priorities.empty());
        EXPECT_EQ(registers.priorities, std::vector<int>(registers.priorities.size(), P));
        EXPECT_EQ(win::threadPriority(), kCallerPriority);
    }
    for (const auto& read : std::vector<std::function<void()>>{[&] { lib.MBByteRead71138086(0x370, 1, 3, 0); },
                                                               [&] { lib.MBByteRead153310B9(0x370, 1, 3, 0); }}) {
        registers.priorities.clear();
        read();
        EXPECT_EQ(registers.priorities, std::vector<int>(registers.priorities.size(), kCallerPriority));
    }
    // A fault in the middle of a sequence still gives the priority back.
    EXPECT_THROW(MbComms(machine.startProcess(), libraryModule()).QelOutp(0x378, 1), portio::ProtectionFault);
    EXPECT_EQ(win::threadPriority(), kCallerPriority);
}

TEST_F(ExportTest, DeclaringPortsDoesNothingAndAlwaysSucceeds)
{
    MbComms unloaded(machine.startProcess(), libraryModule());  // no port permission at all
    for (const auto& [port, n] : std::vector<std::pair<int32_t, int32_t>>{{0x5000, 1}, {-1, -1}, {0, 0x7FFFFFFF}}) {
        EXPECT_EQ(unloaded.AddMultiPort(port, n), 1);
        EXPECT_EQ(unloaded.RemovePort(port), 1);
    }
    EXPECT_TRUE(registers.priorities.empty());
}

TEST_F(ExportTest, PortsOutsideThePermissionFaultWithoutTouchingTheDevice)
{
    MbComms unloaded(machine.startProcess(), libraryModule());
    EXPECT_THROW(unloaded.QelInp(0x378), portio::ProtectionFault);
    EXPECT_THROW(unloaded.QelOutpd(0xCF8, 0), portio::ProtectionFault);
    EXPECT_THROW(unloaded.MBByteRead71138086(0x5000, 0x3E, 0x5D, 2), portio::ProtectionFault);
    try {
        unloaded.QelOutp(0x378, 1);
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.number(), 70);
    }
    EXPECT_TRUE(registers.priorities.empty());
    EXPECT_TRUE(intel->log.empty());
}

TEST_F(ExportTest, TheDriverReadsAndWritesSinglePorts)
{
    EXPECT_EQ(lib.IssuePortVal(0x378, 0x12345678, 1), 1);
    EXPECT_EQ(registers.regs[8], 0x78);
    EXPECT_EQ(lib.IssuePortVal(0x378, 0x12345678, 4), 1);
    EXPECT_EQ(registers.regs[11], 0x12);

    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(lib.ReclaimPortVal(0x378, &value, 2), 1);
    EXPECT_EQ(value, 0x5678u);
    EXPECT_EQ(lib.ReclaimPortVal(0x378, &value, 3), 0);  // the driver refuses the size
    EXPECT_EQ(value, 0x5678u);
    EXPECT_EQ(lib.IssuePortVal(0x378, 0xFF, 0), 0);
    EXPECT_EQ(registers.regs[8], 0x78);

    MbComms unloaded(machine.startProcess(), libraryModule());  // no device
    EXPECT_EQ(unloaded.IssuePortVal(0x378, 1, 1), 0);
    EXPECT_EQ(unloaded.ReclaimPortVal(0x378, &value, 1), 0);
}

TEST_F(ExportTest, IntelReadSequenceWaitsCountTimesTenMilliseconds)
{
    intel->latency = 0.001;
    const double t0 = now();
    EXPECT_EQ(lib.MBByteRead71138086(0x5000, 0x3E, 0x5D, 2), 0x41);
    EXPECT_DOUBLE_EQ(now() - t0, 0.020);
    const int c = kCallerPriority;
    EXPECT_EQ(intel->log, (std::vector<PortAccess>{{true, 6, 0, c},
                                                   {true, 5, 0, c},
                                                   {true, 3, 0x3E, c},
                                                   {true, 4, 0x5D, c},
                                                   {true, 0, 0x1F, c},
                                                   {true, 2, 0x48, c},
                                                   {false, 5, 0x41, c}}));
    EXPECT_EQ(lib.MBByteRead71138086(0x5000, 0x40, 0x5D, 2), static_cast<int32_t>(0xFFFFFFC8));  // sign-extended
}

TEST_F(ExportTest, ReadsEndAfterTheirWaitEvenWhenTheControllerNeverFinishes)
{
    struct Case {
        const char* what;
        double latency;
        int32_t count;
        double waited;
    };
    for (const Case& c : {Case{"never finishes", -1, 2, 0.020}, Case{"slow, count 0", 0.005, 0, 0.0},
                          Case{"never finishes, count 0", -1, 0, 0.0}}) {
        SCOPED_TRACE(c.what);
        for (test::HostModel* h : {static_cast<test::HostModel*>(intel.get()), static_cast<test::HostModel*>(ali.get())}) {
            h->latency = c.latency;
            h->regs[5] = h->regs[4] = 0x41;  // left by an earlier transfer
        }
        double t0 = now();
        EXPECT_EQ(lib.MBByteRead71138086(0x5000, 0x3E, 0x5D, c.count), 0);
        EXPECT_DOUBLE_EQ(now() - t0, c.waited);
        t0 = now();
        EXPECT_EQ(lib.MBByteRead153310B9(0x6000, 0x3E, 0x5D, c.count), 0);
        EXPECT_DOUBLE_EQ(now() - t0, c.waited);
    }
}

TEST_F(ExportTest, WritesReturnAtOnceAndTheChipTakesTheByte)
{
    const double t0 = now();
    EXPECT_EQ(lib.MBByteWrite71138086(0x5000, 0x40, 0x5C, 0x9A), 0);
    EXPECT_EQ(lib.MBByteWrite153310B9(0x6000, 0x41, 0x5C, 0x9B), 0);
    EXPECT_EQ(now(), t0);
    EXPECT_EQ(intel->log, (std::vector<PortAccess>{
                              {true, 6, 0, P}, {true, 3, 0x40, P}, {true, 4, 0x5C, P}, {true, 5, 0x9A, P}, {true, 2, 0x48, P}}));
    EXPECT_EQ(ali->log, (std::vector<PortAccess>{{true, 0, 0xF0, P},
                                                 {true, 7, 0x41, P},
                                                 {true, 3, 0x5C, P},
                                                 {true, 4, 0x9B, P},
                                                 {true, 1, 0x20, P},
                                                 {true, 2, 0, P}}));
    host.clock.advance(0.001);
    EXPECT_EQ(lib.QelInp(0x5000), 0x02);  // done, acknowledged
    EXPECT_EQ(intel->slaves[0x2E][0x40], 0x9A);
    EXPECT_EQ(lib.MBByteRead153310B9(0x6000, 0x41, 0x5D, 2), static_cast<int32_t>(static_cast<int8_t>(0x9B)));
}

TEST_F(ExportTest, AliReadSequence)
{
    EXPECT_EQ(lib.MBByteRead153310B9(0x6000, 0x3E, 0x5D, 2), 0x41);
    const int c = kCallerPriority;
    EXPECT_EQ(ali->log, (std::vector<PortAccess>{{true, 0, 0xF0, c},
                                                 {true, 4, 0, c},  // the data register starts empty
                                                 {true, 7, 0x3E, c},
                                                 {true, 3, 0x5D, c},
                                                 {true, 1, 0x20, c},
                                                 {true, 2, 0, c},
                                                 {false, 4, 0x41, c}}));
}

TEST_F(ExportTest, AnAddressWhereNoDeviceAnswersReadsZeroRightAfterTheChipAnswered)
{
    // The device search reads register 0x3E at each address; only 0x2E holds the chip.
    std::vector<int32_t> intelFound, aliFound;
    for (int32_t address7 : {0x2C, 0x2D, 0x2E, 0x2F, 0x30}) {
        intelFound.push_back(lib.MBByteRead71138086(0x5000, 0x3E, address7 * 2 + 1, 2));
        aliFound.push_back(lib.MBByteRead153310B9(0x6000, 0x3E, address7 * 2 + 1, 2));
    }
    EXPECT_EQ(intelFound, (std::vector<int32_t>{0, 0, 0x41, 0, 0}));
    EXPECT_EQ(aliFound, (std::vector<int32_t>{0, 0, 0x41, 0, 0}));
}

}  // namespace
