// The motherboard road: the SMBus class finds each simulated south bridge's SMBus controller
// through KVNMbComms (bound by name, running on the simulated machine), switches its host
// interface on and reaches the board's chip through it.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/bool16.h"
#include "common/errors.h"
#include "common/hex_text.h"
#include "comport/include/kvncomport06.h"
#include "comport/src/engine.h"
#include "comport/src/objects.h"
#include "platform/com/com.h"
#include "platform/host/host.h"
#include "sim/backends.h"
#include "sim/board.h"
#include "sim/machine.h"
#include "sim/motherboard.h"
#include "sim/qx3350.h"
#include "sim/south_bridge.h"
#include "tests/support/fake_host.h"

namespace qx::comport {
namespace {

// On the wire the transfers carry this address shifted left by one: 0x5C for writes and 0x5D (0x5C
// with the low bit set) for reads, as the recorded call texts further down show.
constexpr uint8_t kChip = 0x2E;       // the board's chip, 7-bit
// The tests expect a presence probe at this address to report false, a read of it to give 0 and a
// write to it never to hold.
constexpr uint8_t kNobody = 0x2D;     // an address nothing answers at
// The write test also uses this register as a read-only one: a value written to it never holds.
constexpr uint8_t kCompanyId = 0x3E;  // reads 0x41
// The chip powers on holding 0x5A here, which is why one write case needs no change and the
// printer road reads 0x5A.
constexpr uint8_t kTmin = 0x67;       // a plain read/write register of the chip

// KVNMbComms as bound by name, with every call noted ("MBByteRead71138086(5000,3E,5D,2)", numbers
// in hexadecimal); a call whose text starts with `failOn` fails instead.
class RecordingPortIo final : public PortIoLibrary {
public:
    // One text per forwarded call, built by call() before the library is reached, so a call that
    // fails is recorded too; tests clear it just before the step they check.
    std::vector<std::string> calls;
    // Matched as a prefix of the full call text, so the parenthesis matters: "QelInp(" catches
    // QelInp but not QelInpd, and "AddMultiPort(5000" catches only the declaration of port 0x5000.
    std::string failOn;

    // Forwarded without going through call(), so it is never recorded and failOn cannot make it
    // fail.
    bool loaded() const override { return library_.loaded(); }
    // Each override below passes its arguments to call() in declaration order, which fixes the
    // order of the numbers in the recorded text.
    int32_t AddMultiPort(int32_t port, int32_t count) override
    {
        return call("AddMultiPort", {port, count}, [&] { return library_.AddMultiPort(port, count); });
    }
    int32_t RemovePort(int32_t port) override
    {
        return call("RemovePort", {port}, [&] { return library_.RemovePort(port); });
    }
    int32_t QelInp(int32_t port) override
    {
        return call("QelInp", {port}, [&] { return library_.QelInp(port); });
    }
    int32_t QelOutp(int32_t port, int32_t value) override
    {
        return call("QelOutp", {port, value}, [&] { return library_.QelOutp(port, value); });
    }
    int32_t QelInpd(int32_t port) override
    {
        return call("QelInpd", {port}, [&] { return library_.QelInpd(port); });
    }
    int32_t QelOutpd(int32_t port, int32_t value) override
    {
        return call("QelOutpd", {port, value}, [&] { return library_.QelOutpd(port, value); });
    }
    // Recorded as, for example, "MBByteRead71138086(5000,3E,5D,2)": base 0x5000, register 0x3E and
    // the chip's 8-bit read address 0x5D.
    int32_t MBByteRead71138086(int32_t base, int32_t command, int32_t address, int32_t count) override
    {
        return call("MBByteRead71138086", {base, command, address, count},
                    [&] { return library_.MBByteRead71138086(base, command, address, count); });
    }
    int32_t MBByteWrite71138086(int32_t base, int32_t command, int32_t address, int32_t data) override
    {
        return call("MBByteWrite71138086", {base, command, address, data},
                    [&] { return library_.MBByteWrite71138086(base, command, address, data); });
    }
    int32_t MBByteRead153310B9(int32_t base, int32_t command, int32_t address, int32_t count) override
    {
        return call("MBByteRead153310B9", {base, command, address, count},
                    [&] { return library_.MBByteRead153310B9(base, command, address, count); });
    }
    int32_t MBByteWrite153310B9(int32_t base, int32_t command, int32_t address, int32_t data) override
    {
        return call("MBByteWrite153310B9", {base, command, address, data},
                    [&] { return library_.MBByteWrite153310B9(base, command, address, data); });
    }

    // The calls of one function, in order.
    std::vector<std::string> named(const std::string& function) const
    {
        // Matching the name plus "(" keeps "QelInp" from also collecting the QelInpd calls;
        // rfind(..., 0) == 0 is a starts-with test.
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(function + "(", 0) == 0) out.push_back(c);
        return out;
    }

private:
    // The text is noted before failOn is checked, and a match throws AutomationError 70
    // "Permission denied" without calling the library, which is the error text the failure test
    // expects in its boxes.
    int32_t call(const char* name, std::initializer_list<int32_t> args, const std::function<int32_t()>& forward)
    {
        std::string text = std::string(name) + "(";
        // A comma goes before every argument but the first, found by the text still ending in '(';
        // hexText gives bare hexadecimal such as "CF8".
        for (int32_t a : args) text += (text.back() == '(' ? "" : ",") + hexText(a);
        text += ")";
        calls.push_back(text);
        if (!failOn.empty() && text.rfind(failOn, 0) == 0) throw AutomationError(70, "Permission denied");
        return forward();
    }
    // The binding by name that every forwarded call reaches.
    BoundPortIoLibrary library_;
};

// Controller ports as declared or handed back: "AddMultiPort(5000,1)" ... "AddMultiPort(5014,1)".
std::vector<std::string> controllerPorts(const char* function, int32_t base, const char* suffix)
{
    std::vector<std::string> out;
    // Always 21 consecutive ports from the base, so 0x5000 gives 0x5000 to 0x5014; the suffix is
    // ",1" for declarations and empty for RemovePort texts.
    for (int i = 0; i < 21; ++i) out.push_back(std::string(function) + "(" + hexText(base + i) + suffix + ")");
    return out;
}

// A message loop that runs host code at each turn, as the program's loop runs its timers.
class HookLoop final : public host::MessageLoop {
public:
    // Does nothing but run the hook, so whatever host code the hook holds runs at every turn the
    // library makes while it waits.
    void processEvents() override
    {
        if (hook) hook();
    }
    std::function<void()> hook;
};

// A fresh simulated PC per test (QX3350_SIM's bridge key picks the south bridge), the library's
// process-wide state on an engine of the test's own, KVNMbComms recorded.
class SMBusTest : public ::testing::Test {
protected:
    // The SMBus object goes first, so its destructor hands its ports back while the simulated
    // machine still exists and before the bind failures are cleared.
    void TearDown() override
    {
        smbus.reset();
        com::clearBindFailures();
        sim::Machine::resetInstance();
    }

    // The key is passed on as "bridge=<key>", either a family name such as "ich4" or a device id
    // such as "0x24138086"; calling it again gives a fresh PC.
    void useBridge(const std::string& key)
    {
        sim::installSimulatedBackends();
        sim::Machine::resetToDefault("bridge=" + key);
    }
    sim::SouthBridge& bridge() { return *sim::Machine::instance().southBridge(); }
    sim::SmbusHostController& controller() { return *bridge().host(); }
    sim::PciConfigSpace& pci() { return bridge().pci(); }
    sim::Qx3350& chip() { return sim::Machine::instance().motherboard()->chip(); }
    // The clock of the scoped host services, against which the timing tests measure the library's
    // waits.
    double now() const { return host.clock.monotonicSeconds(); }

    SMBus& create()
    {
        // make_shared builds and runs the new object's search before the old object is released,
        // so the old destructor's calls follow the new search, and a reference from an earlier
        // create is no longer valid afterwards.
        smbus = std::make_shared<SMBus>(engine);
        return *smbus;
    }
    SMBus& createOn(const std::string& key)
    {
        useBridge(key);
        return create();
    }

    host::ScopedHostServices host;
    // Shared with the engine, so the test sees every call the engine makes.
    std::shared_ptr<RecordingPortIo> ports = std::make_shared<RecordingPortIo>();
    std::shared_ptr<Engine> engine = std::make_shared<Engine>(nullptr, ports);
    // Held here so TearDown can release it before the machine is reset.
    std::shared_ptr<SMBus> smbus;
};

// ---- Finding the controller --------------------------------------------------------------------

TEST_F(SMBusTest, FindsEachBridgeAndReachesTheChipThroughIt)
{
    // The configReads column works out as 1 + 3 = 4 reads for PIIX4, 1 + 252 + 3 = 256 for every
    // ICH row, and 1 + 33 * 256 + 1 + 2 = 8452 for the intel row, whose 33 blocks of 256 reads
    // match its 33 loop turns.
    const struct {
        const char* bridge;
        const char* chipset;
        int32_t deviceId;
        int32_t base;
        size_t configReads;  // the search, the id read again, the base and enable registers
        long turns;          // message-loop turns of the search
    } cases[] = {
        {"piix4", "PIIX4 Type, Bus:0,Dev:7,Fn:3,Reg:0", 0x71138086, 0x5000, 1 + 3, 0},
        {"ich", "ICH Type  , Bus:0,Dev:0,Fn:FB,Reg:0", 0x24188086, 0x5000, 1 + 252 + 3, 0},
        {"ich0", "ICH 0     , Bus:0,Dev:0,Fn:FB,Reg:0", 0x24288086, 0x5000, 1 + 252 + 3, 0},
        {"0x24138086", "ICH Type  , Bus:0,Dev:0,Fn:FB,Reg:0", 0x24138086, 0x5000, 1 + 252 + 3, 0},
        {"0x24238086", "ICH 0     , Bus:0,Dev:0,Fn:FB,Reg:0", 0x24238086, 0x5000, 1 + 252 + 3, 0},
        {"ich2", "ICH 2     , Bus:0,Dev:0,Fn:FB,Reg:0", 0x24438086, 0x5000, 1 + 252 + 3, 0},
        {"0x24458086", "ICH Type  , Bus:0,Dev:0,Fn:FB,Reg:0", 0x24458086, 0x5000, 1 + 252 + 3, 0},
        {"ich3", "ICH 3     , Bus:0,Dev:0,Fn:FB,Reg:0", 0x24838086, 0x5000, 1 + 252 + 3, 0},
        {"ich4", "ICH 4     , Bus:0,Dev:0,Fn:FB,Reg:0", 0x24C38086, 0x5000, 1 + 252 + 3, 0},
        {"ich5", "ICH 5     , Bus:0,Dev:0,Fn:FB,Reg:0", 0x24D38086, 0x5000, 1 + 252 + 3, 0},
        {"ali", "ALi M1535+, Bus:0, Dev:7,Fn:3,Reg:0", 0x710110B9, 0x6000, 1 + 4, 0},
        // Nothing listed on an Intel host bridge: the whole search, the host bridge, then an ICH
        // is assumed at device 31, function 3.
        {"intel", "ICH Type Undefined", 1, 0x5000, 1 + 33 * 256 + 1 + 2, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bridge);
        useBridge(c.bridge);
        // Calls and loop turns are reset before create so the counts below cover this case's
        // search only.
        ports->calls.clear();
        host.loop.turns = 0;
        SMBus& s = create();

        EXPECT_EQ(s.GetChipsetINFO(), c.chipset);
        EXPECT_EQ(s.DeviceID(), c.deviceId);
        EXPECT_EQ(s.SMBusBaseAddress(), c.base);
        EXPECT_EQ(pci().reads(), c.configReads);
        EXPECT_EQ(host.loop.turns, c.turns);
        // The two configuration ports are declared four bytes wide before the 21 single controller
        // ports.
        std::vector<std::string> declared = {"AddMultiPort(CF8,4)", "AddMultiPort(CFC,4)"};
        for (const auto& p : controllerPorts("AddMultiPort", c.base, ",1")) declared.push_back(p);
        EXPECT_EQ(ports->named("AddMultiPort"), declared);
        EXPECT_TRUE(controller().enabled());

        EXPECT_EQ(s.PortRead(kChip, kCompanyId), 0x41);
        s.PortWrite(kChip, kTmin, 0x4B);
        // The write is checked at the chip itself, not only by reading it back through the same
        // road.
        EXPECT_EQ(chip().peek(kTmin), 0x4B);
        EXPECT_EQ(s.PortRead(kChip, kTmin), 0x4B);
    }
}

TEST_F(SMBusTest, TheHostInterfaceIsSwitchedOnWhereTheControllerWasFound)
{
    using Access = sim::PciConfigSpace::Access;
    // Only configuration writes are compared; each expected access gives the write flag, bus,
    // device, function, register and value, so PIIX4 and ALi are written at device 7, function 3,
    // and ICH families at device 31, function 3.
    const struct {
        const char* bridge;
        std::vector<Access> writes;
    } cases[] = {
        {"piix4", {{true, 0, 7, 3, 0xD0, 0x00010000}}},
        {"ich4", {{true, 0, 31, 3, 0x40, 0x00010000}}},
        {"intel", {{true, 0, 31, 3, 0x40, 0x00010000}}},
        {"ali", {{true, 0, 7, 3, 0xD0, 0x00000400}, {true, 0, 7, 3, 0xF0, 0x00000001}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bridge);
        createOn(c.bridge);
        std::vector<Access> writes;
        // Reads are dropped from the log here, so the search's many reads do not enter the
        // comparison.
        for (const Access& a : pci().log())
            if (a.write) writes.push_back(a);
        EXPECT_EQ(writes, c.writes);
    }
}

TEST_F(SMBusTest, ConfigurationAddressesKeepTheReservedBitsAndCarryWholeBytes)
{
    SMBus& s = createOn("piix4");
    // Worked example for the last case: 0x80000000 | 7 << 11 (0x3800) | 3 << 8 (0x300) | 0xD2
    // gives 0x80003BD2; function 251 shifted by 8 is 0xFB00, the same bits as device 31, function
    // 3, and device 32 shifted by 11 reaches 0x10000, the bus field.
    const struct {
        uint32_t latchBefore;
        uint8_t bus, device, fn, reg;
        uint32_t address;
    } cases[] = {
        {0xFF0000FF, 0, 0, 0, 0, 0xFF000003},       // bits 30:24 and 1:0 stay
        {0x00000000, 0, 0, 251, 0x20, 0x8000FB20},  // function 251 of device 0 is device 31, function 3
        {0x00000000, 0, 0, 0x1E, 0xD0, 0x80001ED0}, {0x00000000, 0, 32, 0, 0, 0x80010000},  // device 32 is bus 1
        {0x00000000, 0, 7, 3, 0xD2, 0x80003BD2},
    };
    for (const auto& c : cases) {
        // The latch is preset through the machine directly, so its reserved bits hold a known
        // pattern before the library writes its address.
        sim::Machine::instance().out32(0xCF8, c.latchBefore);
        s.ReadPCI(c.bus, c.device, c.fn, c.reg);
        EXPECT_EQ(pci().addressLatch(), c.address) << hexText(c.address);
    }
    // Device 0 on bus 0 is the host bridge, whose low 16 bits hold the vendor 0x8086.
    EXPECT_EQ(static_cast<uint32_t>(s.ReadPCI(0, 0, 0, 0)) & 0xFFFF, 0x8086u);
    EXPECT_EQ(s.ReadPCI(0, 0, 251, 0), 0xFFFFFFFF);  // nothing at device 31 on this bridge: all ones, unsigned

    // Values from 0 to 4294967295 are kept and rounded half to even (2.5 to 2, 3.5 to 4); anything
    // outside that range, negative or NaN is written as 0x80000000.
    const struct {
        double value;
        uint32_t pattern;
    } values[] = {
        {4294967295.0, 0xFFFFFFFF},
        {2147483648.0, 0x80000000},
        {0x5001, 0x5001},
        {2.5, 2},
        {3.5, 4},
        {4294967296.0, 0x80000000},
        {-1.0, 0x80000000},
        {std::numeric_limits<double>::quiet_NaN(), 0x80000000},
    };
    for (const auto& v : values) {
        s.WritePCI(0, 5, 0, 0x10, v.value);  // nothing at device 5: the configuration space logs the write
        EXPECT_EQ(pci().log().back().value, v.pattern) << v.value;
    }
}

TEST_F(SMBusTest, WithoutAListedBridgeNoPortIsTouched)
{
    const struct {
        const char* what;
        const char* bridge;
        // The prepare hooks poke the controller function's registers before the search reads them:
        // 0x5000 at 0x90 has bit 0 clear, so it is not marked as an I/O address, and 0x0001 at
        // 0x20 is marked as I/O but gives base 0.
        std::function<void(sim::SouthBridge&)> prepare;  // before the search
        std::function<void(SMBus&)> after;               // after it
        const char* chipset;
    } cases[] = {
        {"no bridge, no Intel host bridge", "none", nullptr, nullptr, "Unsupported and unrecognised"},
        {"an id nobody lists, set by the host", "piix4", nullptr, [](SMBus& s) { s.DeviceID(0x12345678); },
         "PIIX4 Type, Bus:0,Dev:7,Fn:3,Reg:0"},
        {"Intel base not in I/O space", "piix4", [](sim::SouthBridge& b) { b.smbusFunction()->poke(0x90, 0x5000); },
         nullptr, "PIIX4 Type, Bus:0,Dev:7,Fn:3,Reg:0"},
        {"Intel base 0", "ich4", [](sim::SouthBridge& b) { b.smbusFunction()->poke(0x20, 0x0001); }, nullptr,
         "ICH 4     , Bus:0,Dev:0,Fn:FB,Reg:0"},
        {"base register all ones", "intel", [](sim::SouthBridge& b) { b.smbusFunction()->poke(0x20, 0xFFFFFFFF); },
         nullptr, "ICH Type Undefined"},
        {"ALi base 0", "ali", [](sim::SouthBridge& b) { b.smbusFunction()->poke(0xE0, 0x0000FFFF); }, nullptr,
         "ALi M1535+, Bus:0, Dev:7,Fn:3,Reg:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useBridge(c.bridge);
        if (c.prepare) c.prepare(bridge());
        ports->calls.clear();
        SMBus& s = create();
        EXPECT_EQ(s.GetChipsetINFO(), c.chipset);
        // For the id set by the host the search did find PIIX4, so the base and port checks only
        // apply to the cases where the search itself found nothing.
        if (c.after) {
            c.after(s);
        } else {
            EXPECT_EQ(ports->named("AddMultiPort"),
                      (std::vector<std::string>{"AddMultiPort(CF8,4)", "AddMultiPort(CFC,4)"}));
            EXPECT_EQ(s.SMBusBaseAddress(), 0);
            if (bridge().host()) {
                EXPECT_FALSE(controller().enabled());
            }
        }

        // From here on, no port may be touched and the clock must not move, so none of the three
        // calls may wait or reach KVNMbComms.
        ports->calls.clear();
        const double t0 = now();
        EXPECT_FALSE(s.DevicePresent(kChip));
        EXPECT_EQ(s.PortRead(kChip, kCompanyId), 0);
        s.PortWrite(kChip, kTmin, 0x4B);
        EXPECT_TRUE(ports->calls.empty());
        EXPECT_EQ(now(), t0);
    }
}

TEST_F(SMBusTest, ASecondSearchForgetsWhatTheFirstFound)
{
    // The intel search leaves DeviceID at 1, an ICH assumed with no listed id.
    SMBus& first = createOn("intel");
    ASSERT_EQ(first.DeviceID(), 1);

    useBridge("ali");
    SMBus& second = create();
    EXPECT_EQ(second.DeviceID(), 0x710110B9);
    EXPECT_EQ(second.PortRead(kChip, kCompanyId), 0x41);
    // Exactly one ALi read export call: the second search's family alone picks the transfers, and
    // the read is not repeated.
    EXPECT_EQ(ports->named("MBByteRead153310B9").size(), 1u);

    useBridge("none");
    SMBus& third = create();
    EXPECT_EQ(third.DeviceID(), 0);
    EXPECT_EQ(third.SMBusBaseAddress(), 0);
    // After a search that found nothing, even a port inside the old ALi table is refused without a
    // call.
    ports->calls.clear();
    EXPECT_EQ(third.ReadBase(0x6000), 0);
    EXPECT_EQ(third.PortRead(kChip, kCompanyId), 0);
    EXPECT_TRUE(ports->calls.empty());
}

TEST_F(SMBusTest, TheRootCreatedByNameReachesTheChipOnBothRoads)
{
    useBridge("ali");
    // The default engine is reset so the root created by name binds its libraries by name, not
    // through the test's recording engine; it is reset again at the end.
    Engine::resetDefaultInstance();  // the libraries bound by name
    auto root = com::CreateObjectAs<KVNComPort06::_KVNComPort>("KVNComPort06.KVNComPort");
    EXPECT_TRUE(host.boxes.shown.empty());
    auto mb = root->SMBus();
    EXPECT_EQ(mb->GetChipsetINFO(), "ALi M1535+, Bus:0, Dev:7,Fn:3,Reg:0");
    EXPECT_EQ(mb->PortRead(kChip, kCompanyId), 0x41);
    mb->PortWrite(kChip, kTmin, 0x4B);
    auto printer = root->PrinterPort()->SMBusProtocall();
    // The printer road takes the 8-bit address, so kChip * 2 (0x5C) is passed to it.
    printer->DataInverted(kFalse);                         // the board's plain wiring
    EXPECT_EQ(chip().peek(kTmin), 0x4B);                   // the motherboard's chip
    // Reading 0x5A there while the motherboard's chip holds 0x4B shows the two roads reach
    // different chips.
    EXPECT_EQ(printer->PortRead(kChip * 2, kTmin), 0x5A);  // the board's own chip, as it powered on
    // The objects are released before the default engine is reset again.
    printer.reset();
    root.reset();
    mb.reset();
    Engine::resetDefaultInstance();
}

// ---- Transfers ---------------------------------------------------------------------------------

TEST_F(SMBusTest, EachFamilyCallsItsOwnTransfers)
{
    // Intel reads are a single export call; ALi reads are wrapped in a status read of 0x6000
    // before the export and a write of 0xF0 to it after; the presence sequences are the exact port
    // writes and the final status read of each family.
    const struct {
        const char* bridge;
        std::vector<std::string> read;
        std::vector<std::string> present;
    } cases[] = {
        {"ich3",
         {"MBByteRead71138086(5000,3E,5D,2)"},
         {"QelOutp(5003,0)", "QelOutp(5004,5D)", "QelOutp(5000,1F)", "QelOutp(5002,48)", "QelInp(5000)"}},
        {"ali",
         {"QelInp(6000)", "MBByteRead153310B9(6000,3E,5D,2)", "QelOutp(6000,F0)"},
         {"QelOutp(6000,F0)", "QelOutp(6007,0)", "QelOutp(6003,5D)", "QelOutp(6001,20)", "QelOutp(6002,FF)",
          "QelInp(6000)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bridge);
        SMBus& s = createOn(c.bridge);
        controller().latency = 0;  // the presence probe reads the status at once

        ports->calls.clear();
        host.loop.turns = 0;
        double t0 = now();
        EXPECT_EQ(s.PortRead(kChip, kCompanyId), 0x41);
        EXPECT_EQ(ports->calls, c.read);
        // A read waits at least 20 ms and turns the message loop while doing so, whereas the
        // presence probe below sleeps exactly 5 ms without a turn.
        EXPECT_GE(now() - t0, 0.020 - 1e-12);  // the export's wait
        EXPECT_GT(host.loop.turns, 0);

        ports->calls.clear();
        host.loop.turns = 0;
        t0 = now();
        EXPECT_TRUE(s.DevicePresent(kChip));
        EXPECT_EQ(ports->calls, c.present);
        EXPECT_NEAR(now() - t0, 0.005, 1e-9);
        EXPECT_EQ(host.loop.turns, 0);  // slept, without a turn of the loop
        EXPECT_FALSE(s.DevicePresent(kNobody));

        ports->calls.clear();
        s.PortWrite(kChip, kTmin, 0x3C);
        // Register 0x67 goes as the command, 0x5C is the chip's 8-bit write address and 0x3C the
        // data; every repeated write of PortWrite must carry the same arguments.
        const std::string write = std::string(c.bridge) == "ali" ? "MBByteWrite153310B9(6000,67,5C,3C)"
                                                                 : "MBByteWrite71138086(5000,67,5C,3C)";
        const auto writes = ports->named(write.substr(0, write.find('(')));
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes, std::vector<std::string>(writes.size(), write));
    }
}

TEST_F(SMBusTest, AnAddressNobodyAnswersReadsZeroRightAfterTheChipAnswered)
{
    for (const char* bridge : {"piix4", "ich5", "ali"}) {
        SCOPED_TRACE(bridge);
        SMBus& s = createOn(bridge);
        // The chip answers first, so a zero from the next addresses cannot be a value left over
        // from it.
        ASSERT_EQ(s.PortRead(kChip, kCompanyId), 0x41);
        EXPECT_EQ(s.PortRead(kNobody, kCompanyId), 0);
        EXPECT_EQ(s.PortRead(0x2C, kCompanyId), 0);
    }
}

TEST_F(SMBusTest, PortWriteWritesForATenthOfASecondAndGivesUpAfterHalfASecond)
{
    struct Case {
        const char* what;
        uint8_t address, reg, data;
        // The upper bounds add 40 ms to each limit, room for one round past it, since a round
        // takes 20 to 35 ms.
        double least, most;  // seconds
        bool heldAtEnd;
    };
    // One round (a read and a write) takes 20 to 35 ms.
    const Case cases[] = {
        {"value already held", kChip, kTmin, 0x5A, 0.1, 0.1 + 0.04, true},
        {"new value", kChip, kTmin, 0x4B, 0.1, 0.1 + 0.04, true},
        {"read-only register", kChip, kCompanyId, 0x12, 0.5, 0.5 + 0.04, false},
        {"nobody answers", kNobody, kTmin, 0x4B, 0.5, 0.5 + 0.04, false},
    };
    for (const char* bridge : {"piix4", "ali"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(bridge) + ": " + c.what);
            SMBus& s = createOn(bridge);
            int writes = 0;
            // Counts the chip's writes to the register under test, so a value already held is
            // still seen to be written repeatedly.
            chip().afterWrite = [&](uint8_t reg, uint8_t) { writes += reg == c.reg; };
            const double t0 = now();
            s.PortWrite(c.address, c.reg, c.data);
            EXPECT_GE(now() - t0, c.least);
            EXPECT_LT(now() - t0, c.most);
            EXPECT_EQ(chip().peek(c.reg) == c.data, c.heldAtEnd);
            if (c.address == kChip && c.heldAtEnd) {
                EXPECT_GE(writes, 4);  // written all the while
            }
        }
    }
}

// Status registers that hold a value whatever is written to them.
struct StuckStatus : sim::IoDevice {
    // Only the first of each 16 ports, the status register at the base, returns the stuck value;
    // writes are dropped, so the status can never be cleared.
    uint8_t status;
    explicit StuckStatus(uint8_t s) : status(s) {}
    uint8_t in8(uint16_t port) override { return (port & 0xF) == 0 ? status : 0; }
    void out8(uint16_t, uint8_t) override {}
};

TEST_F(SMBusTest, EveryWaitEndsWhenTheControllerNeverFinishes)
{
    for (const char* bridge : {"ich4", "ali"}) {
        SCOPED_TRACE(bridge);
        SMBus& s = createOn(bridge);
        // The controller never finishes any transfer.
        controller().latency = -1;

        const struct {
            const char* what;
            std::function<void()> call;
            double most;
        } waits[] = {
            {"read", [&] { EXPECT_EQ(s.PortRead(kChip, kCompanyId), 0); }, 0.005 + 0.020 + 0.001},
            {"read again", [&] { EXPECT_EQ(s.PortRead(kChip, kCompanyId), 0); }, 0.005 + 0.020 + 0.001},
            {"presence", [&] { s.DevicePresent(kChip); }, 0.005 + 0.001},
            {"write", [&] { s.PortWrite(kChip, kTmin, 0x4B); }, 0.5 + 0.04},
        };
        for (const auto& w : waits) {
            SCOPED_TRACE(w.what);
            const double t0 = now();
            w.call();
            EXPECT_LT(now() - t0, w.most);
        }
        // None of the unfinished writes reached the chip.
        EXPECT_NE(chip().peek(kTmin), 0x4B);
    }

    // An Intel controller whose done bit never clears: each write waits 100 ms for it, then goes
    // ahead.
    SMBus& s = createOn("piix4");
    StuckStatus stuck(0x02);
    // Ports 0x5000 to 0x500F now answer from the stub instead of the simulated controller, until
    // unmap below.
    sim::Machine::instance().map(0x5000, 16, &stuck);
    ports->calls.clear();
    const double t0 = now();
    s.PortWrite(kChip, kTmin, 0x4B);
    // Half a second of writing plus the 100 ms wait for the stuck bit and a margin; three to five
    // rounds fit into it.
    EXPECT_LT(now() - t0, 0.5 + 0.13);
    const size_t writes = ports->named("MBByteWrite71138086").size();
    EXPECT_GE(writes, 3u);
    EXPECT_LE(writes, 5u);
    sim::Machine::instance().unmap(&stuck);
}

// The waits sleep between looks at the controller: each round of a write (a read and a write)
// looks at the status register a few times, not every few microseconds of its waits.
TEST_F(SMBusTest, WaitsSleepBetweenLooksAtTheStatusRegister)
{
    const struct {
        const char* bridge;
        const char* write;
        std::string statusRead, statusWrite;
    } cases[] = {
        {"piix4", "MBByteWrite71138086", "QelInp(5000)", "QelOutp(5000,"},
        {"ali", "MBByteWrite153310B9", "QelInp(6000)", "QelOutp(6000,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bridge);
        SMBus& s = createOn(c.bridge);
        ports->calls.clear();
        s.PortWrite(kChip, kTmin, 0x4B);
        ASSERT_EQ(chip().peek(kTmin), 0x4B);
        // Each export write marks one round, and the status register may be read or written at
        // most 6 times per round plus one, which rules out polling it throughout every wait.
        const size_t rounds = ports->named(c.write).size();
        size_t statusAccesses = 0;
        for (const std::string& call : ports->calls)
            statusAccesses += call == c.statusRead || call.rfind(c.statusWrite, 0) == 0;
        EXPECT_GE(rounds, 4u);
        EXPECT_LE(statusAccesses, 6 * (rounds + 1));
    }
}

TEST_F(SMBusTest, ATransferCannotStartInsideAnother)
{
    SMBus& s = createOn("piix4");
    HookLoop loop;
    // Every turn the library makes from now on tries to start a read in the middle of the write.
    host::services().messageLoop = &loop;
    std::vector<int32_t> refused;
    loop.hook = [&] {
        try {
            s.PortRead(kChip, kCompanyId);
        } catch (const AutomationError& e) {
            refused.push_back(e.number());
        }
    };
    s.PortWrite(kChip, kTmin, 0x4B);
    EXPECT_FALSE(refused.empty());
    // Every attempt is refused with TransferInProgress, and the write still completes.
    EXPECT_EQ(refused, std::vector<int32_t>(refused.size(), static_cast<int32_t>(ErrorCode::TransferInProgress)));
    EXPECT_EQ(chip().peek(kTmin), 0x4B);

    loop.hook = nullptr;
    EXPECT_EQ(s.PortRead(kChip, kTmin), 0x4B);  // free again
}

// ---- Raw registers, failures and the end ---------------------------------------------------------

TEST_F(SMBusTest, ControllerRegistersAreReachedThroughThePortTableOnly)
{
    SMBus& s = createOn("piix4");
    // The controller's registers are reached through ports 0x5000 to 0x5014 only; a value outside
    // 0 to 255 throws.
    s.WriteBase(0x5003, 0xA5);
    EXPECT_EQ(controller().peek(3), 0xA5);
    EXPECT_EQ(s.ReadBase(0x5003), 0xA5);
    EXPECT_THROW(s.WriteBase(0x5003, 300), AutomationError);
    EXPECT_THROW(s.WriteBase(0x5003, -1), AutomationError);

    ports->calls.clear();
    // 0x5015 and 0x4FFF fall outside the table: the read gives 0 and the write is dropped, neither
    // making a call.
    EXPECT_EQ(s.ReadBase(0x5015), 0);  // just past the table
    s.WriteBase(0x4FFF, 1);
    EXPECT_TRUE(ports->calls.empty());

    // A failing port read gives 0, and a failing port write is swallowed.
    ports->failOn = "QelInp(";
    EXPECT_EQ(s.ReadBase(0x5003), 0);
    ports->failOn = "QelOutp(";
    EXPECT_NO_THROW(s.WriteBase(0x5003, 1));
    ports->failOn.clear();

    // A base set by the host: its ports are declared, the old ones are not handed back.
    ports->calls.clear();
    s.SMBusBaseAddress(0x300);
    EXPECT_EQ(ports->calls, controllerPorts("AddMultiPort", 0x300, ",1"));
    EXPECT_EQ(s.SMBusBaseAddress(), 0x300);
    ports->calls.clear();
    EXPECT_EQ(s.ReadBase(0x5003), 0);
    // Only the new table 0x300 to 0x314 counts now, so 0x5003 reads 0 with no call, while 0x314
    // makes one QelInp call.
    EXPECT_EQ(s.ReadBase(0x314), 0xFF);  // nothing there on the PC
    EXPECT_EQ(ports->calls, std::vector<std::string>{"QelInp(314)"});

    // A base of 0 set by the host is no controller: no port table, and transfers touch no port.
    ports->calls.clear();
    s.SMBusBaseAddress(0);
    EXPECT_EQ(s.SMBusBaseAddress(), 0);
    EXPECT_EQ(s.PortRead(0x2E, 0x3E), 0);
    s.PortWrite(0x2E, 0x40, 0x01);
    EXPECT_EQ(s.ReadBase(0x3), 0);
    EXPECT_TRUE(ports->calls.empty());
}

TEST_F(SMBusTest, FailuresShowTheirBoxes)
{
    using host::RecordedBox;
    // KVNMbComms cannot be loaded: no search, an empty chipset text.
    com::failLibrary("KVNMbComms", 48, "Error in loading library: libKVNMbComms.so");
    // The library fails to load, so a critical box titled "SMBus ClassInit" is shown and the
    // search reads no configuration register.
    SMBus& missing = createOn("piix4");
    EXPECT_EQ(host.boxes.shown, (std::vector<RecordedBox>{{"Error: 48, Error in loading library: libKVNMbComms.so",
                                                           "SMBus ClassInit", host::MsgIcon::Critical}}));
    EXPECT_EQ(missing.GetChipsetINFO(), "");
    EXPECT_EQ(pci().reads(), 0u);
    com::clearBindFailures();

    // A port the search cannot declare ends the search.
    host.boxes.shown.clear();
    // Failing only the declaration of 0x5000 stops the search with a box titled "Hardware SMBus
    // SetupBasics".
    ports->failOn = "AddMultiPort(5000";
    SMBus& s = createOn("piix4");
    EXPECT_EQ(host.boxes.shown, (std::vector<RecordedBox>{{"Error: 70, Permission denied", "Hardware SMBus SetupBasics",
                                                           host::MsgIcon::Critical}}));

    // A configuration read that fails gives 0 after its box; a failing write reaches the caller.
    host.boxes.shown.clear();
    // The failing read shows a box and gives 0; the failing write throws to the caller and shows
    // no box.
    ports->failOn = "QelInpd(";
    EXPECT_EQ(s.ReadPCI(0, 7, 3, 0), 0);
    EXPECT_EQ(host.boxes.shown, (std::vector<RecordedBox>{{"Error: 70, Permission denied",
                                                           "Hardware SMBus, mvarReadPCI", host::MsgIcon::Critical}}));
    host.boxes.shown.clear();
    ports->failOn = "QelOutpd(";
    EXPECT_THROW(s.WritePCI(0, 7, 3, 0xD0, 0), AutomationError);
    EXPECT_TRUE(host.boxes.shown.empty());
}

// KVNMbComms's functions are looked up at their first call and kept: a lookup that fails is
// tried again at the next call, a function once found is called without looking it up again.
TEST_F(SMBusTest, EachLibraryFunctionIsLookedUpUntilFoundAndThenKept)
{
    useBridge("piix4");
    BoundPortIoLibrary library;
    com::failFunction("KVNMbComms", "QelInpd", 453, "Can't find library entry point");
    // While the lookup fails, each call throws; once it succeeds, the same object keeps the
    // function, so a later failure of the lookup does not reach it, while a new object still
    // throws.
    EXPECT_THROW(library.QelInpd(0xCF8), AutomationError);
    com::clearBindFailures();
    const int32_t address = library.QelInpd(0xCF8);

    com::failFunction("KVNMbComms", "QelInpd", 453, "Can't find library entry point");
    EXPECT_EQ(library.QelInpd(0xCF8), address);
    EXPECT_THROW(BoundPortIoLibrary().QelInpd(0xCF8), AutomationError);
}

TEST_F(SMBusTest, DestructionHandsThePortsBack)
{
    const struct {
        const char* bridge;
        int32_t base;  // 0: no controller
    } cases[] = {{"ich4", 0x5000}, {"ali", 0x6000}, {"none", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bridge);
        createOn(c.bridge);
        ports->calls.clear();
        // Releasing the object hands back the 21 controller ports, if any were declared, and then
        // CF8 and CFC, in that order.
        smbus.reset();
        std::vector<std::string> expected;
        if (c.base) expected = controllerPorts("RemovePort", c.base, "");
        expected.push_back("RemovePort(CF8)");
        expected.push_back("RemovePort(CFC)");
        EXPECT_EQ(ports->calls, expected);
    }

    // Nothing to hand back to a library that never loaded.
    auto unloaded = std::make_shared<RecordingPortIo>();
    com::failLibrary("KVNMbComms", 48, "Error in loading library");
    {
        // The block ends the object's life at once; with the library never loaded, no port is
        // handed back.
        SMBus s(std::make_shared<Engine>(nullptr, unloaded));
    }
    EXPECT_EQ(unloaded->named("RemovePort"), std::vector<std::string>{});
}

}  // namespace
}  // namespace qx::comport
