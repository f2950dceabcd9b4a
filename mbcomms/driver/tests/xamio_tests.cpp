/*
 * Runs the Xamio driver inside the simulated machine and checks it through the calls a process
 * makes. It covers loading and unloading the device and its link, who may open the device, the
 * status and bytes of each request, and how port-permission maps are granted, replaced and taken
 * away for each process. Before each test, the fixture resets the machine, maps eight fake port
 * registers at 0x60, and copies the driver image into a private directory. Each test then loads
 * the driver from that copy, opens the device and sends requests through request(). request()
 * fills the output buffer with 0x55 beforehand, so only the bytes the driver reports as returned
 * are compared.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mbcomms/driver/xamio.h"
#include "platform/windows/windows.h"
#include "sim/backends.h"
#include "sim/machine.h"
#include "tests/support/fake_host.h"

using namespace qx;
using namespace qx::win;
using namespace qx::xamio;

namespace {

// Port registers 0x60..0x67 that note whether interrupts were off at each access.
struct PortRegisters : sim::IoDevice {
    // Set in SetUp before any driver runs; note() reads it on every port access.
    Kernel* kernel = nullptr;
    // Indexed by port - 0x60. The read cases at 0x61 expect 0xAB, 0xCD, 0xEF, 0x80 back in that
    // order.
    uint8_t regs[8] = {0x10, 0xAB, 0xCD, 0xEF, 0x80, 0, 0, 0};
    int accesses = 0;
    // Stays 0 as long as every port instruction runs between KeDisableInterrupts and
    // KeEnableInterrupts; the write test checks this.
    int accessesWithInterruptsOn = 0;
    void note()
    {
        ++accesses;
        if (!kernel->interruptsDisabled()) ++accessesWithInterruptsOn;
    }
    // There is no range check here: SetUp maps only the 8 ports from 0x60 to this device, so port
    // - 0x60 stays within 0..7.
    uint8_t in8(uint16_t port) override
    {
        note();
        return regs[port - 0x60];
    }
    void out8(uint16_t port, uint8_t v) override
    {
        note();
        regs[port - 0x60] = v;
    }
};

// What one device-control call gave back. ok is its result and error the last error read right
// after it. returned is the byte count, and out is the whole output buffer, including the filler
// the driver did not write.
struct Reply {
    bool ok;
    uint32_t error;
    uint32_t returned;
    std::vector<uint8_t> out;
};

// Builds the 12-byte input of a read or write request with encode. For example, record(0x61, 0, 2)
// gives the bytes 61 00 00 00 00 00 00 00 02 00 00 00.
std::vector<uint8_t> record(uint16_t port, uint32_t value, uint8_t size)
{
    std::vector<uint8_t> r(kPortRecordBytes);
    encode({port, value, size}, r.data());
    return r;
}

// The driver loaded into a fresh kernel from its own copy of the image, and its device opened by
// the current process.
class XamioTest : public ::testing::Test {
protected:
    // Order matters: the machine is reset before the port device is mapped into it. The image is
    // copied into this process's private directory, so loading and unlinking act on a file that
    // belongs to this test alone.
    void SetUp() override
    {
        sim::Machine::resetInstance();
        ports.kernel = &machine.kernel();
        sim::Machine::instance().map(0x60, 8, &ports);
        dir = proc.createPrivateDirectory();
        image = dir + "/xamio.sys";
        // Copies the image named by QX_XAMIO_IMAGE byte for byte, so TearDown unlinks only the
        // copy.
        std::ifstream in(QX_XAMIO_IMAGE, std::ios::binary);
        std::ofstream(image, std::ios::binary) << in.rdbuf();
    }
    // Removes the copy before its directory, because rmdir needs the directory empty. Then it
    // resets the machine, so the next test starts with no driver, device or process state.
    void TearDown() override
    {
        ::unlink(image.c_str());
        ::rmdir(dir.c_str());
        sim::Machine::resetInstance();
    }

    // Fills driver, which unloadDriver needs later; driver stays null if the load fails.
    kapi::NTSTATUS load() { return machine.kernel().loadDriver("XAMIO", image, &driver); }
    // Opens the device through its global link with read and write access and no sharing. A
    // refusal gives kNoHandle, with the reason in the process's last error.
    Handle open(Process& p)
    {
        return p.createFile("\\\\.\\Global\\XAMIO", kGenericRead | kGenericWrite, kShareNone,
                            Disposition::OpenExisting);
    }
    // The error is read even after a success, so a successful request must leave ErrorSuccess as
    // the last error.
    Reply request(Process& p, Handle device, uint32_t code, const std::vector<uint8_t>& in, uint32_t outLength)
    {
        Reply r{};
        r.out.assign(outLength, 0x55);
        r.ok = p.deviceIoControl(device, code, in.data(), static_cast<uint32_t>(in.size()), r.out.data(), outLength,
                                 &r.returned);
        r.error = p.lastError();
        return r;
    }

    // Declared before machine, so host services exist while the machine is built and go only after
    // it is destroyed.
    host::ScopedHostServices host;
    Machine machine{sim::portioBackend()};
    // Binds to the machine's current process, so machine must be declared above it.
    Process& proc = machine.currentProcess();
    PortRegisters ports;
    LoadedDriver* driver = nullptr;
    std::string dir, image;
};

TEST_F(XamioTest, EntryMakesTheDeviceAndItsLinkAndUnloadRemovesBoth)
{
    ASSERT_EQ(load(), kapi::kStatusSuccess);
    const kapi::DeviceObject* device = machine.kernel().device("\\Device\\Xamio");
    ASSERT_NE(device, nullptr);
    // These are the values DriverEntry passes to IoCreateDevice: a zero-byte extension, no
    // characteristics and no exclusive access.
    EXPECT_EQ(device->deviceType, 0x22u);
    EXPECT_EQ(device->characteristics, 0u);
    EXPECT_FALSE(device->exclusive);
    EXPECT_TRUE(device->extension.empty());
    EXPECT_EQ(machine.kernel().resolveLink("\\DosDevices\\Xamio"), device);

    machine.kernel().unloadDriver(driver);  // deletes "\DosDevices\xamio": the same link
    // Both counts reach 0 only if the unload routine's differently cased link name matches the
    // link that was created.
    EXPECT_EQ(machine.kernel().deviceCount(), 0u);
    EXPECT_EQ(machine.kernel().linkCount(), 0u);
}

TEST_F(XamioTest, AFailedEntryLeavesNothingAndUnloadDeletesTheDeviceEvenWhenTheLinkStays)
{
    // Each fault is cleared before the next load, so only one creation step fails at a time.
    machine.kernel().faults.deviceCreation = true;
    EXPECT_EQ(load(), kapi::kStatusInsufficientResources);
    EXPECT_EQ(machine.kernel().linkCount(), 0u);
    machine.kernel().faults = {};

    // This time the device is created first, so DriverEntry must delete it again before it returns
    // the link's failure status.
    machine.kernel().faults.linkCreation = true;
    EXPECT_EQ(load(), kapi::kStatusInsufficientResources);  // the link's status
    EXPECT_EQ(machine.kernel().deviceCount(), 0u);
    machine.kernel().faults = {};

    ASSERT_EQ(load(), kapi::kStatusSuccess);
    // Even with link deletion failing, unload still deletes the device. The link count is not
    // checked here, because the link stays.
    machine.kernel().faults.linkDeletion = true;
    machine.kernel().unloadDriver(driver);
    EXPECT_EQ(machine.kernel().deviceCount(), 0u);  // no device outlives its driver
}

TEST_F(XamioTest, OnlyAdministratorsOpenTheDevice)
{
    ASSERT_EQ(load(), kapi::kStatusSuccess);
    // A process started with false is refused with ErrorAccessDenied, while the fixture's own
    // process opens the device.
    Process& user = machine.startProcess(false);
    EXPECT_EQ(open(user), kNoHandle);
    EXPECT_EQ(user.lastError(), ErrorAccessDenied);
    EXPECT_NE(open(proc), kNoHandle);
}

TEST_F(XamioTest, RequestsAndTheirStatuses)
{
    ASSERT_EQ(load(), kapi::kStatusSuccess);
    const Handle device = open(proc);
    struct Case {
        const char* what;
        uint32_t code;
        std::vector<uint8_t> in;
        uint32_t outLength;
        bool ok;
        std::vector<uint8_t> out;  // the bytes returned
    };
    const std::vector<uint8_t> four(4);
    // Each out lists only the bytes returned. Version without input returns nothing, because the
    // driver answers only when the input length is non-zero. Version into 2 bytes is cut to the
    // output length. In the byte read, the input value 0xFFFFFFFF is replaced by the zero-extended
    // 0xAB. Size 3, no input, and the 11-byte and 9-byte records all fail, since a record needs 12
    // bytes and a size of 1, 2 or 4.
    const Case cases[] = {
        {"version", kIoctlVersion, four, 4, true, {0xC7, 0, 0, 0}},
        {"version without input", kIoctlVersion, {}, 4, true, {}},
        {"version into 2 bytes", kIoctlVersion, four, 2, true, {0xC7, 0}},
        {"read byte", kIoctlReadPort, record(0x61, 0xFFFFFFFF, 1), 4, true, {0xAB, 0, 0, 0}},
        {"read word", kIoctlReadPort, record(0x61, 0, 2), 4, true, {0xAB, 0xCD, 0, 0}},
        {"read double word", kIoctlReadPort, record(0x61, 0, 4), 4, true, {0xAB, 0xCD, 0xEF, 0x80}},
        {"read size 3", kIoctlReadPort, record(0x61, 0, 3), 4, false, {}},
        {"read without input", kIoctlReadPort, {}, 4, false, {}},
        {"read with a short record", kIoctlReadPort, std::vector<uint8_t>(11, 1), 4, false, {}},
        {"write with a short record", kIoctlWritePort, std::vector<uint8_t>(9, 1), 0, false, {}},
        {"unknown code", 0x222044, four, 4, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply r = request(proc, device, c.code, c.in, c.outLength);
        EXPECT_EQ(r.ok, c.ok);
        // Every failing case here must report ErrorInvalidParameter.
        EXPECT_EQ(r.error, c.ok ? ErrorSuccess : ErrorInvalidParameter);
        // Only the first returned bytes are compared, so the 0x55 filler beyond them is ignored.
        EXPECT_EQ(std::vector<uint8_t>(r.out.begin(), r.out.begin() + r.returned), c.out);
    }
    EXPECT_EQ(std::vector<uint8_t>(ports.regs, ports.regs + 8),
              (std::vector<uint8_t>{0x10, 0xAB, 0xCD, 0xEF, 0x80, 0, 0, 0}));  // nothing was written
    // Every request, failed or not, must have been completed by the driver.
    EXPECT_EQ(machine.kernel().uncompletedRequests(), 0);
}

TEST_F(XamioTest, WritesTakeTheirWidthFromTheValueAndTouchNothingForABadSize)
{
    ASSERT_EQ(load(), kapi::kStatusSuccess);
    const Handle device = open(proc);
    struct Case {
        uint8_t size;
        bool ok;
        std::vector<uint8_t> regs;  // 0x61..0x64 afterwards
    };
    // The value 0x12345678 goes out little-endian from port 0x61. Size 1 writes 0x78, size 2 adds
    // 0x56 at 0x62, and size 4 writes all four bytes. Size 3 leaves the registers at zero.
    for (const Case& c : {Case{1, true, {0x78, 0, 0, 0}}, Case{2, true, {0x78, 0x56, 0, 0}},
                          Case{4, true, {0x78, 0x56, 0x34, 0x12}}, Case{3, false, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(static_cast<int>(c.size));
        // Zeroing the registers before each case lets regs show only what that case wrote.
        std::fill(ports.regs, ports.regs + 8, 0);
        const Reply r = request(proc, device, kIoctlWritePort, record(0x61, 0x12345678, c.size), 0);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(std::vector<uint8_t>(ports.regs + 1, ports.regs + 5), c.regs);
    }
    EXPECT_GT(ports.accesses, 0);
    EXPECT_EQ(ports.accessesWithInterruptsOn, 0);  // each port instruction ran with interrupts off
}

TEST_F(XamioTest, GrantOpensEveryPortToTheCallerAndRevokeClosesThemAgain)
{
    ASSERT_EQ(load(), kapi::kStatusSuccess);
    const Handle device = open(proc);
    // Before a grant, the process's own port access faults instead of reaching the device.
    EXPECT_THROW(proc.ports().in8(0x61), portio::ProtectionFault);

    EXPECT_TRUE(request(proc, device, kIoctlClosePorts, {}, 0).ok);  // nothing held: nothing happens
    EXPECT_FALSE(proc.ports().allows(0x61, 1));

    ASSERT_TRUE(request(proc, device, kIoctlOpenPorts, {}, 0).ok);
    EXPECT_EQ(proc.ports().in8(0x61), 0xAB);
    // The first port and the last four ports are both open, so the grant covers the whole 16-bit
    // range up to 0xFFFF.
    EXPECT_TRUE(proc.ports().allows(0x0000, 1));
    EXPECT_TRUE(proc.ports().allows(0xFFFC, 4));
    // Exactly one map is allocated for the grant; the revoke below frees it again.
    EXPECT_EQ(machine.kernel().outstandingAllocations(), 1u);

    ASSERT_TRUE(request(proc, device, kIoctlClosePorts, {}, 0).ok);
    EXPECT_THROW(proc.ports().in8(0x61), portio::ProtectionFault);
    EXPECT_EQ(machine.kernel().outstandingAllocations(), 0u);
}

// Each process holds at most one map of its own: a second grant replaces it, a revoke frees it,
// closing the process's handle (or ending the process) takes it away, and nothing one process does
// changes what another reaches. Map 1 is all-open exactly while some process holds a map.
TEST_F(XamioTest, EachProcessHoldsOneMapOfItsOwn)
{
    ASSERT_EQ(load(), kapi::kStatusSuccess);
    enum class Act { Grant, Revoke, Close, End };
    struct Step {
        char who;  // 'a' or 'b'
        Act act;
        const char* reach;  // the processes that can read port 0x61 afterwards
        size_t maps;        // maps allocated afterwards
    };
    struct Script {
        const char* what;
        std::vector<Step> steps;
    };
    using enum Act;
    // Worked trace of "the first to grant revokes first": after a and b grant, a's second grant
    // replaces its own map, so there are still 2 maps. a's revoke leaves b's map, so map 1 stays
    // all-open for b. a's second revoke then finds nothing to free.
    const Script scripts[] = {
        {"grant, grant, revoke", {{'a', Grant, "a", 1}, {'a', Grant, "a", 1}, {'a', Revoke, "", 0}}},
        {"a revoke without a grant",
         {{'a', Revoke, "", 0}, {'b', Grant, "b", 1}, {'a', Revoke, "b", 1}, {'b', Revoke, "", 0}}},
        {"the first to grant revokes first",
         {{'a', Grant, "a", 1},
          {'b', Grant, "ab", 2},
          {'a', Grant, "ab", 2},
          {'a', Revoke, "b", 1},
          {'a', Revoke, "b", 1},
          {'b', Revoke, "", 0}}},
        {"the last to grant revokes first",
         {{'a', Grant, "a", 1},
          {'b', Grant, "ab", 2},
          {'b', Revoke, "a", 1},
          {'b', Grant, "ab", 2},
          {'a', Revoke, "b", 1},
          {'b', Revoke, "", 0}}},
        {"handles closed", {{'a', Grant, "a", 1}, {'b', Grant, "ab", 2}, {'a', Close, "b", 1}, {'b', Close, "", 0}}},
        {"processes ended without a revoke",
         {{'a', Grant, "a", 1}, {'a', Grant, "a", 1}, {'b', Grant, "ab", 2}, {'b', End, "a", 1}, {'a', End, "", 0}}},
    };
    // The test treats a value-initialized IoMap as the all-open state of map 1.
    const portio::IoMap allOpen{};
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.what);
        // Each script gets two fresh processes, both started with true, so both may open the
        // device.
        Process* process[2] = {&machine.startProcess(true), &machine.startProcess(true)};
        Handle device[2] = {open(*process[0]), open(*process[1])};
        for (size_t i = 0; i < script.steps.size(); ++i) {
            const Step& step = script.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            // Turns 'a' and 'b' into the indices 0 and 1.
            const int who = step.who - 'a';
            Process& p = *process[who];
            switch (step.act) {
            case Grant: ASSERT_TRUE(request(p, device[who], kIoctlOpenPorts, {}, 0).ok); break;
            case Revoke: ASSERT_TRUE(request(p, device[who], kIoctlClosePorts, {}, 0).ok); break;
            case Close: ASSERT_TRUE(p.closeHandle(device[who])); break;
            case End: machine.endProcess(p); break;
            }
            for (int q = 0; q < 2; ++q) {
                SCOPED_TRACE(std::string("process ") + static_cast<char>('a' + q));
                // A process named in reach must read 0xAB from port 0x61, and any other process
                // must fault.
                if (std::string(step.reach).find(static_cast<char>('a' + q)) != std::string::npos)
                    EXPECT_EQ(process[q]->ports().in8(0x61), 0xAB);
                else EXPECT_THROW(process[q]->ports().in8(0x61), portio::ProtectionFault);
            }
            EXPECT_EQ(machine.kernel().outstandingAllocations(), step.maps);
            // Map 1 is checked both ways: it is all-open exactly while maps remain and closed
            // exactly when none remain.
            EXPECT_EQ(machine.kernel().ioAccessMap() == allOpen, step.maps > 0);
            EXPECT_EQ(machine.kernel().ioAccessMap() == portio::closedIoMap(), step.maps == 0);
        }
        // Ends both processes, so the next script starts with no maps held.
        machine.endProcess(*process[0]);
        machine.endProcess(*process[1]);
    }
}

TEST_F(XamioTest, AGrantWithoutMemoryFailsAndOpensNothing)
{
    ASSERT_EQ(load(), kapi::kStatusSuccess);
    const Handle device = open(proc);
    // The non-cached allocation fails, so openPorts sets the status before touching any map or the
    // caller's access.
    machine.kernel().faults.nonCachedAllocation = true;
    const Reply r = request(proc, device, kIoctlOpenPorts, {}, 0);
    EXPECT_FALSE(r.ok);
    // The caller sees the error that errorOfStatus maps insufficient resources to.
    EXPECT_EQ(r.error, errorOfStatus(kapi::kStatusInsufficientResources));
    EXPECT_FALSE(proc.ports().allows(0x61, 1));
}

}  // namespace
