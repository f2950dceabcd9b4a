/*
 * Tests, on a simulated Windows machine, that the port I/O library installs its kernel driver when
 * loaded into a process and removes it when unloaded. The fixture gives each test a fresh machine
 * whose private directories go under a temporary folder, and TearDown requires that folder to be
 * empty again. Tests drive MbComms::EntryPoint with attach and detach reasons. They compare the
 * process trace after traceOf has replaced the generated private directory with <dir>, and count
 * tallies lines by prefix. The checks cover the exact call order, behaviour per system version,
 * rollback after each kind of failed load, replacing a stale service, and reuse and removal of a
 * driver shared by several processes.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "mbcomms/port_io_library.h"
#include "sim/backends.h"
#include "sim/machine.h"
#include "tests/support/fake_host.h"

using namespace qx;
using namespace qx::mbcomms;
using win::Process;

namespace {

// Reason codes for EntryPoint: 1 loads the library into a process and 0 unloads it.
constexpr uint32_t kAttach = 1, kDetach = 0;

// Names in dir other than . and ..; a directory that cannot be opened yields an empty list, so a
// missing folder counts as empty.
std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

// The process's trace with the private directory written as <dir>.
std::vector<std::string> traceOf(const Process& p, const std::string& privateBase)
{
    std::vector<std::string> lines;
    for (std::string line : p.trace) {
        const auto at = line.find(privateBase + "/qx3350-");
        // Only the first occurrence in each line is replaced. The 14 extra characters cover the 8
        // of "/qx3350-" and the 6 after them, so "<base>/qx3350-abcdef/xamio.sys" becomes
        // "<dir>/xamio.sys".
        if (at != std::string::npos) line.replace(at, privateBase.size() + 14, "<dir>");
        lines.push_back(line);
    }
    return lines;
}

// Counts lines that start with prefix: rfind from position 0 can only match at the start, so
// "CreateService XAMIO" counts for "CreateService" but "OpenService XAMIO" does not count for
// "Service".
long count(const std::vector<std::string>& lines, const std::string& prefix)
{
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// A fresh simulated Windows machine whose private directories go to a folder of the test's own.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resets the sim::Machine singleton before each test, so nothing mapped by an earlier test
        // carries over.
        sim::Machine::resetInstance();
        // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder; the
        // edited pattern then becomes base.
        char pattern[] = "/tmp/qx-install-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base = pattern;
        // Every private directory the library creates lands under base, which traceOf and TearDown
        // both rely on.
        machine.privateDirectoryBase = base;
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so a leftover file both fails this check and leaves
        // the folder behind in /tmp.
        EXPECT_TRUE(entries(base).empty()) << "something was left in the private folder";
        ::rmdir(base.c_str());
    }

    // Nothing of the library is on the machine.
    void expectNothingInstalled(Process& p)
    {
        // Checks each place an install leaves a mark: services, loaded drivers, devices, links,
        // kernel allocations, private files, open handles and port access.
        EXPECT_EQ(machine.serviceCount(), 0u);
        EXPECT_EQ(machine.kernel().loadedDriverCount(), 0u);
        EXPECT_EQ(machine.kernel().deviceCount(), 0u);
        EXPECT_EQ(machine.kernel().linkCount(), 0u);
        EXPECT_EQ(machine.kernel().outstandingAllocations(), 0u);
        EXPECT_TRUE(entries(base).empty());
        EXPECT_EQ(p.openHandleCount(), 0u);
        EXPECT_FALSE(p.ports().allows(0xCF8, 4));
    }

    // Declared first, so it is constructed before machine and destroyed after it.
    host::ScopedHostServices host;
    // Built before SetUp runs, so its private directory base points at base only once SetUp has
    // set it.
    win::Machine machine{sim::portioBackend()};
    Process& proc = machine.currentProcess();
    std::string base;
};

TEST_F(InstallTest, TheDriversWholeLifeInOrder)
{
    MbComms lib(proc, libraryModule());
    ASSERT_TRUE(lib.EntryPoint(kAttach));
    // The driver resource must exist, since find's result is dereferenced; its size is what the
    // WriteFile line must report as both requested and written.
    const std::string size = std::to_string(libraryModule().find("DRIVERDATA", "XAMIODRV")->size);
    EXPECT_EQ(traceOf(proc, base), (std::vector<std::string>{
                                       "GetVersion",
                                       "CreateFile \\\\.\\Global\\XAMIO: 2",  // no driver running yet
                                       "FindResource XAMIODRV DRIVERDATA",
                                       "CreateDirectory <dir>",
                                       "CreateFile <dir>/xamio.sys",
                                       "WriteFile " + size + " of " + size,
                                       "CloseHandle <dir>/xamio.sys",
                                       "OpenSCManager connect",  // a leftover service is stopped
                                       "OpenService XAMIO stop: 1060",
                                       "CloseServiceHandle manager",
                                       "OpenSCManager all",  // and deleted
                                       "OpenService XAMIO all: 1060",
                                       "CloseServiceHandle manager",
                                       "OpenSCManager all",
                                       "CreateService XAMIO <dir>/XAMIO.sys",
                                       "CloseServiceHandle XAMIO",
                                       "CloseServiceHandle manager",
                                       "OpenSCManager connect",
                                       "OpenService XAMIO start",
                                       "StartService XAMIO",
                                       "CloseServiceHandle XAMIO",
                                       "CloseServiceHandle manager",
                                       "CreateFile \\\\.\\Global\\XAMIO",
                                       "DeleteFile <dir>/xamio.sys",
                                       "RemoveDirectory <dir>",
                                       "DeviceIoControl 0x22204C",
                                   }));
    const win::Service* service = machine.service("XAMIO");
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->displayName, "XAMIO");
    EXPECT_EQ(service->type, win::kServiceKernelDriver);
    EXPECT_EQ(service->startType, win::kServiceDemandStart);
    EXPECT_EQ(service->errorControl, win::kServiceErrorNormal);
    EXPECT_EQ(service->state, win::ServiceState::Running);
    EXPECT_TRUE(entries(base).empty());  // the driver file is gone once the driver runs
    // Port 0 and the four bytes from 0xFFFC are the two ends of the 16-bit port space, so attach
    // opened the whole range to this process.
    EXPECT_TRUE(proc.ports().allows(0x0000, 1));
    EXPECT_TRUE(proc.ports().allows(0xFFFC, 4));

    // Cleared so that the next comparison sees only the calls made by detach.
    proc.trace.clear();
    ASSERT_TRUE(lib.EntryPoint(kDetach));
    EXPECT_EQ(traceOf(proc, base), (std::vector<std::string>{
                                       "GetVersion",
                                       "DeviceIoControl 0x222050",
                                       "CloseHandle \\Device\\Xamio",
                                       "OpenSCManager connect",
                                       "OpenService XAMIO stop",
                                       "ControlService XAMIO stop",
                                       "CloseServiceHandle XAMIO",
                                       "CloseServiceHandle manager",
                                       "OpenSCManager all",
                                       "OpenService XAMIO all",
                                       "DeleteService XAMIO",
                                       "CloseServiceHandle XAMIO",
                                       "CloseServiceHandle manager",
                                   }));
    expectNothingInstalled(proc);
    // After detach, a port read through the library raises ProtectionFault instead of reaching the
    // port.
    EXPECT_THROW(lib.QelInp(0x61), portio::ProtectionFault);
}

TEST_F(InstallTest, WhatEachSystemGets)
{
    // One row per system: versionFails makes the version query itself fail; the last four flags
    // are the expected attach result, service presence, port access and detach result.
    struct Case {
        const char* system;
        host::OsVersionRecord version;
        bool versionFails;
        bool loads;
        bool installs;
        bool portsOpen;
        bool unloads;
    };
    // Only the Windows 98 row loads without installing a service yet still gets its ports; NT 4
    // and a failed version query are refused, and their detach also returns false.
    const Case cases[] = {
        {"Windows 98", {4, 10, 1998, 1, " A "}, false, true, false, true, true},
        {"Windows NT 4", {4, 0, 1381, 2, "Service Pack 6"}, false, false, false, false, false},
        {"Windows 2000", {5, 0, 2195, 2, "Service Pack 4"}, false, true, true, true, true},
        {"Windows XP", {5, 1, 2600, 2, "Service Pack 2"}, false, true, true, true, true},
        {"no version", {5, 1, 2600, 2, ""}, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        host.os.record = c.version;
        Process& p = machine.startProcess();  // its port protection follows the system
        // Every row assigns this fault, so a failing query from the previous row never leaks into
        // the next one.
        machine.faults.versionQuery = c.versionFails;
        MbComms lib(p, libraryModule());
        EXPECT_EQ(lib.EntryPoint(kAttach), c.loads);
        EXPECT_EQ(machine.service("XAMIO") != nullptr, c.installs);
        EXPECT_EQ(p.ports().allows(0x378, 1), c.portsOpen);
        // Where no service is expected, the library must not even create its private directory.
        if (!c.installs) {
            EXPECT_EQ(count(p.trace, "CreateDirectory"), 0);
        }
        EXPECT_EQ(lib.EntryPoint(kDetach), c.unloads);
        // Whatever attach did, no service remains after detach.
        EXPECT_EQ(machine.serviceCount(), 0u);
        EXPECT_EQ(lib.EntryPoint(2), true);  // thread attach and detach do nothing
        EXPECT_EQ(lib.EntryPoint(3), true);
    }
}

TEST_F(InstallTest, AFailedLoadLeavesNoFileNoServiceAndNoOpenPorts)
{
    // Bytes that are not a driver image, stored in broken under the driver's resource type and
    // name.
    const uint8_t garbage[] = {'n', 'o', 't', ' ', 'a', ' ', 'd', 'r', 'i', 'v', 'e', 'r'};
    // empty holds no driver resource at all; both modules carry the library's module name.
    win::Module empty("KVNMbComms"), broken("KVNMbComms");
    broken.addResource({"DRIVERDATA", "XAMIODRV", 0x404, garbage, sizeof garbage});
    struct Case {
        const char* what;
        std::function<void()> fault;
        const win::Module* module;
        // How many CreateService calls each failure must produce before the library gives up.
        long createServiceCalls;
    };
    // The first five faults stop the load before any CreateService; a bad image or a device that
    // cannot be created give three calls, and refused ports give one.
    const Case cases[] = {
        {"not an administrator", [&] { proc.administrator = false; }, nullptr, 0},
        {"no private directory", [&] { machine.privateDirectoryBase = "/dev/null/x"; }, nullptr, 0},
        {"driver file refused", [&] { machine.faults.fileCreation = true; }, nullptr, 0},
        {"short write", [&] { machine.faults.shortWrite = 1; }, nullptr, 0},
        {"no driver in the library", [] {}, &empty, 0},
        {"not a driver image", [] {}, &broken, 3},
        {"the driver does not start", [&] { machine.kernel().faults.deviceCreation = true; }, nullptr, 3},
        {"the ports are refused", [&] { machine.kernel().faults.nonCachedAllocation = true; }, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case restores administrator rights, the private folder, both fault sets and the
        // trace, because the previous case's fault is still in place.
        proc.administrator = true;
        machine.privateDirectoryBase = base;
        machine.faults = {};
        machine.kernel().faults = {};
        proc.trace.clear();
        c.fault();
        // A null module means the library's real module.
        MbComms lib(proc, c.module ? *c.module : libraryModule());
        EXPECT_FALSE(lib.EntryPoint(kAttach));
        EXPECT_EQ(count(proc.trace, "CreateService"), c.createServiceCalls);
        if (c.createServiceCalls == 3) {
            EXPECT_EQ(count(proc.trace, "SetFileAttributes"), 1);  // the second attempt
        }
        // Every failure must roll back fully, and hDevice must stay unset.
        expectNothingInstalled(proc);
        EXPECT_EQ(lib.hDevice, win::kNoHandle);
    }
}

TEST_F(InstallTest, AServiceLeftFromAnEarlierRunIsReplaced)
{
    // Another process leaves a service named "Xamio" with display name "old" and a driver path
    // that does not exist.
    Process& earlier = machine.startProcess();
    const win::Handle manager = earlier.openServiceManager(win::kManagerAllAccess);
    earlier.closeServiceHandle(earlier.createService(manager, "Xamio", "old", win::kServiceAllAccess,
                                                     win::kServiceKernelDriver, win::kServiceDemandStart,
                                                     win::kServiceErrorNormal, "/nowhere/XAMIO.sys"));
    earlier.closeServiceHandle(manager);

    MbComms lib(proc, libraryModule());
    ASSERT_TRUE(lib.EntryPoint(kAttach));
    // One DeleteService shows the library found the leftover, created in other letter case, under
    // XAMIO; the new display name shows its own service took the place.
    EXPECT_EQ(count(proc.trace, "DeleteService"), 1);
    EXPECT_EQ(machine.service("XAMIO")->displayName, "XAMIO");
    EXPECT_TRUE(lib.EntryPoint(kDetach));
    expectNothingInstalled(proc);
}

TEST_F(InstallTest, ARunningDriverIsReusedAndNotRemovedFromUnderItsUser)
{
    MbComms first(proc, libraryModule());
    ASSERT_TRUE(first.EntryPoint(kAttach));

    // startProcess(false) makes a process without administrator rights.
    Process& user = machine.startProcess(false);
    MbComms refused(user, libraryModule());
    EXPECT_FALSE(refused.EntryPoint(kAttach));  // not an administrator: the device does not open

    Process& second = machine.startProcess(true);
    MbComms reuser(second, libraryModule());
    ASSERT_TRUE(reuser.EntryPoint(kAttach));
    EXPECT_TRUE(second.ports().allows(0xCF8, 4));
    // Neither later process may start, stop or delete the shared service.
    for (const auto* t : {&user.trace, &second.trace})
        for (const char* op : {"StartService", "ControlService", "DeleteService"}) EXPECT_EQ(count(*t, op), 0) << op;
    EXPECT_EQ(count(second.trace, "CreateDirectory"), 0);  // nothing written, nothing installed
    EXPECT_EQ(count(second.trace, "CreateService"), 0);

    ASSERT_TRUE(reuser.EntryPoint(kDetach));
    ASSERT_NE(machine.service("XAMIO"), nullptr);
    EXPECT_EQ(machine.service("XAMIO")->state, win::ServiceState::Running);  // the first still holds it
    EXPECT_NE(machine.kernel().device("\\Device\\Xamio"), nullptr);

    // Only when the installer detaches, as the last user, is everything removed.
    ASSERT_TRUE(first.EntryPoint(kDetach));
    expectNothingInstalled(proc);
}

// Processes load and unload the library in turn, some ending without their unload. Each reaches
// the ports between its load and its unload with a map of its own; the driver stays while any
// process has its device open, and whichever process unloads last removes it, installer or not.
TEST_F(InstallTest, TheLastProcessToUnloadRemovesTheDriver)
{
    // End ends a process through endProcess, without its unload.
    enum class Event { Load, Unload, End };
    struct Step {
        char who;  // 'a' (which installs the driver), 'b' or 'c'
        Event event;
        const char* reach;  // the processes that can read port 0x61 afterwards
        size_t maps;        // permission maps allocated afterwards
        bool driver;        // the service, the driver, its device and its link remain afterwards
    };
    struct Script {
        const char* what;
        std::vector<Step> steps;
    };
    using enum Event;
    // In the first script, after b loads both a and b reach the port with two maps; after a
    // unloads only b does, with one map and the driver still present; after b unloads nothing is
    // left.
    const Script scripts[] = {
        {"the installer unloads first",
         {{'a', Load, "a", 1, true},
          {'b', Load, "ab", 2, true},
          {'a', Unload, "b", 1, true},
          {'b', Unload, "", 0, false}}},
        {"the installer unloads last",
         {{'a', Load, "a", 1, true},
          {'b', Load, "ab", 2, true},
          {'b', Unload, "a", 1, true},
          {'a', Unload, "", 0, false}}},
        {"the installer ended without unloading",
         {{'a', Load, "a", 1, true}, {'a', End, "", 0, true}, {'b', Load, "b", 1, true}, {'b', Unload, "", 0, false}}},
        {"the installer ended, then two processes unload in the order they loaded",
         {{'a', Load, "a", 1, true},
          {'a', End, "", 0, true},
          {'b', Load, "b", 1, true},
          {'c', Load, "bc", 2, true},
          {'b', Unload, "c", 1, true},
          {'c', Unload, "", 0, false}}},
        {"the installer ended, then two processes unload in the other order",
         {{'a', Load, "a", 1, true},
          {'a', End, "", 0, true},
          {'b', Load, "b", 1, true},
          {'c', Load, "bc", 2, true},
          {'c', Unload, "b", 1, true},
          {'b', Unload, "", 0, false}}},
        {"a second process ended without unloading",
         {{'a', Load, "a", 1, true},
          {'b', Load, "ab", 2, true},
          {'b', End, "a", 1, true},
          {'a', Unload, "", 0, false}}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.what);
        win::Machine pc{sim::portioBackend()};  // each script on a machine of its own
        pc.privateDirectoryBase = base;
        // Three administrator processes; lib[i] is bound to process[i], and the letters 'a' to 'c'
        // index both.
        Process* process[3] = {&pc.startProcess(true), &pc.startProcess(true), &pc.startProcess(true)};
        MbComms lib[3] = {
            {*process[0], libraryModule()}, {*process[1], libraryModule()}, {*process[2], libraryModule()}};
        for (size_t i = 0; i < script.steps.size(); ++i) {
            const Step& step = script.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const int who = step.who - 'a';
            // Read before the step runs, so a Load knows whether it found the driver already
            // installed.
            const bool running = pc.service("XAMIO") != nullptr;
            switch (step.event) {
            case Load:
                ASSERT_TRUE(lib[who].EntryPoint(kAttach));
                EXPECT_EQ(count(process[who]->trace, "CreateService"), running ? 0 : 1);  // a running driver is reused
                break;
            case Unload: ASSERT_TRUE(lib[who].EntryPoint(kDetach)); break;
            case End: pc.endProcess(*process[who]); break;
            }
            for (int q = 0; q < 3; ++q) {
                SCOPED_TRACE(std::string("process ") + static_cast<char>('a' + q));
                // A process whose letter is in reach must read port 0x61 without a fault; every
                // other one, ended processes included, must fault.
                if (std::string(step.reach).find(static_cast<char>('a' + q)) != std::string::npos)
                    EXPECT_NO_THROW(lib[q].QelInp(0x61));
                else EXPECT_THROW(lib[q].QelInp(0x61), portio::ProtectionFault);
            }
            EXPECT_EQ(pc.kernel().outstandingAllocations(), step.maps);
            // The kernel's I/O map equals the closed map exactly when no permission map is
            // allocated.
            EXPECT_EQ(pc.kernel().ioAccessMap() == portio::closedIoMap(), step.maps == 0);
            // The service, driver, device and link appear and disappear together.
            const size_t one = step.driver ? 1 : 0;
            EXPECT_EQ(pc.serviceCount(), one);
            EXPECT_EQ(pc.kernel().loadedDriverCount(), one);
            EXPECT_EQ(pc.kernel().deviceCount(), one);
            EXPECT_EQ(pc.kernel().linkCount(), one);
            if (const win::Service* service = pc.service("XAMIO")) {
                EXPECT_EQ(service->state, win::ServiceState::Running);  // nothing removed from under a user
                EXPECT_FALSE(service->markedForDelete);
            }
            EXPECT_TRUE(entries(base).empty());  // the driver file is gone once the driver runs
        }
        // At the end no process holds a handle, including those that ended without unloading.
        for (Process* p : process) EXPECT_EQ(p->openHandleCount(), 0u);
    }
}

}  // namespace
