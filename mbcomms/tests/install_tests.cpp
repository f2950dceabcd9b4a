#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "mbcomms/port_io_library.h"
#include "sim/machine.h"
#include "tests/support/fake_host.h"

using namespace qx;
using namespace qx::mbcomms;
using win::Process;

namespace {

constexpr uint32_t kAttach = 1, kDetach = 0;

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
        if (at != std::string::npos) line.replace(at, privateBase.size() + 14, "<dir>");
        lines.push_back(line);
    }
    return lines;
}

long count(const std::vector<std::string>& lines, const std::string& prefix)
{
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// A fresh simulated Windows machine whose private directories go to a folder of the test's own.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Machine::resetInstance();
        char pattern[] = "/tmp/qx-install-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base = pattern;
        machine.privateDirectoryBase = base;
    }
    void TearDown() override
    {
        EXPECT_TRUE(entries(base).empty()) << "something was left in the private folder";
        ::rmdir(base.c_str());
    }

    // Nothing of the library is on the machine.
    void expectNothingInstalled(Process& p)
    {
        EXPECT_EQ(machine.serviceCount(), 0u);
        EXPECT_EQ(machine.kernel().loadedDriverCount(), 0u);
        EXPECT_EQ(machine.kernel().deviceCount(), 0u);
        EXPECT_EQ(machine.kernel().linkCount(), 0u);
        EXPECT_EQ(machine.kernel().outstandingAllocations(), 0u);
        EXPECT_TRUE(entries(base).empty());
        EXPECT_EQ(p.openHandleCount(), 0u);
        EXPECT_FALSE(p.ports().allows(0xCF8, 4));
    }

    host::ScopedHostServices host;
    win::Machine machine{portio::simulatedBackend()};
    Process& proc = machine.currentProcess();
    std::string base;
};

TEST_F(InstallTest, TheDriversWholeLifeInOrder)
{
    MbComms lib(proc, libraryModule());
    ASSERT_TRUE(lib.EntryPoint(kAttach));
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
    EXPECT_TRUE(proc.ports().allows(0x0000, 1));
    EXPECT_TRUE(proc.ports().allows(0xFFFC, 4));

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
    EXPECT_THROW(lib.QelInp(0x61), portio::ProtectionFault);
}

TEST_F(InstallTest, WhatEachSystemGets)
{
    struct Case {
        const char* system;
        host::OsVersionRecord version;
        bool versionFails;
        bool loads;
        bool installs;
        bool portsOpen;
        bool unloads;
    };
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
        machine.faults.versionQuery = c.versionFails;
        MbComms lib(p, libraryModule());
        EXPECT_EQ(lib.EntryPoint(kAttach), c.loads);
        EXPECT_EQ(machine.service("XAMIO") != nullptr, c.installs);
        EXPECT_EQ(p.ports().allows(0x378, 1), c.portsOpen);
        if (!c.installs) {
            EXPECT_EQ(count(p.trace, "CreateDirectory"), 0);
        }
        EXPECT_EQ(lib.EntryPoint(kDetach), c.unloads);
        EXPECT_EQ(machine.serviceCount(), 0u);
        EXPECT_EQ(lib.EntryPoint(2), true);  // thread attach and detach do nothing
        EXPECT_EQ(lib.EntryPoint(3), true);
    }
}

TEST_F(InstallTest, AFailedLoadLeavesNoFileNoServiceAndNoOpenPorts)
{
    const uint8_t garbage[] = {'n', 'o', 't', ' ', 'a', ' ', 'd', 'r', 'i', 'v', 'e', 'r'};
    win::Module empty("KVNMbComms"), broken("KVNMbComms");
    broken.addResource({"DRIVERDATA", "XAMIODRV", 0x404, garbage, sizeof garbage});
    struct Case {
        const char* what;
        std::function<void()> fault;
        const win::Module* module;
        long createServiceCalls;
    };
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
        proc.administrator = true;
        machine.privateDirectoryBase = base;
        machine.faults = {};
        machine.kernel().faults = {};
        proc.trace.clear();
        c.fault();
        MbComms lib(proc, c.module ? *c.module : libraryModule());
        EXPECT_FALSE(lib.EntryPoint(kAttach));
        EXPECT_EQ(count(proc.trace, "CreateService"), c.createServiceCalls);
        if (c.createServiceCalls == 3) {
            EXPECT_EQ(count(proc.trace, "SetFileAttributes"), 1);  // the second attempt
        }
        expectNothingInstalled(proc);
        EXPECT_EQ(lib.hDevice, win::kNoHandle);
    }
}

TEST_F(InstallTest, AServiceLeftFromAnEarlierRunIsReplaced)
{
    Process& earlier = machine.startProcess();
    const win::Handle manager = earlier.openServiceManager(win::kManagerAllAccess);
    earlier.closeServiceHandle(earlier.createService(manager, "Xamio", "old", win::kServiceAllAccess,
                                                     win::kServiceKernelDriver, win::kServiceDemandStart,
                                                     win::kServiceErrorNormal, "/nowhere/XAMIO.sys"));
    earlier.closeServiceHandle(manager);

    MbComms lib(proc, libraryModule());
    ASSERT_TRUE(lib.EntryPoint(kAttach));
    EXPECT_EQ(count(proc.trace, "DeleteService"), 1);
    EXPECT_EQ(machine.service("XAMIO")->displayName, "XAMIO");
    EXPECT_TRUE(lib.EntryPoint(kDetach));
    expectNothingInstalled(proc);
}

TEST_F(InstallTest, ARunningDriverIsReusedAndNotRemovedFromUnderItsUser)
{
    MbComms first(proc, libraryModule());
    ASSERT_TRUE(first.EntryPoint(kAttach));

    Process& user = machine.startProcess(false);
    MbComms refused(user, libraryModule());
    EXPECT_FALSE(refused.EntryPoint(kAttach));  // not an administrator: the device does not open

    Process& second = machine.startProcess(true);
    MbComms reuser(second, libraryModule());
    ASSERT_TRUE(reuser.EntryPoint(kAttach));
    EXPECT_TRUE(second.ports().allows(0xCF8, 4));
    for (const auto* t : {&user.trace, &second.trace})
        for (const char* op : {"StartService", "ControlService", "DeleteService"}) EXPECT_EQ(count(*t, op), 0) << op;
    EXPECT_EQ(count(second.trace, "CreateDirectory"), 0);  // nothing written, nothing installed
    EXPECT_EQ(count(second.trace, "CreateService"), 0);

    ASSERT_TRUE(reuser.EntryPoint(kDetach));
    ASSERT_NE(machine.service("XAMIO"), nullptr);
    EXPECT_EQ(machine.service("XAMIO")->state, win::ServiceState::Running);  // the first still holds it
    EXPECT_NE(machine.kernel().device("\\Device\\Xamio"), nullptr);

    ASSERT_TRUE(first.EntryPoint(kDetach));
    expectNothingInstalled(proc);
}

// Two processes share the driver: whichever unloads first, the other keeps its ports; the
// service goes only when the process that created it unloads last. A process that reused a
// running driver never removes it.
TEST_F(InstallTest, TwoProcessesShareTheDriver)
{
    for (const bool creatorFirst : {false, true}) {
        SCOPED_TRACE(creatorFirst ? "the creator unloads first" : "the reuser unloads first");
        Process& a = machine.startProcess(true);
        Process& b = machine.startProcess(true);
        MbComms creator(a, libraryModule());
        MbComms reuser(b, libraryModule());
        ASSERT_TRUE(creator.EntryPoint(kAttach));
        ASSERT_TRUE(reuser.EntryPoint(kAttach));
        ASSERT_EQ(count(b.trace, "CreateService"), 0);

        MbComms& firstOut = creatorFirst ? creator : reuser;
        MbComms& lastOut = creatorFirst ? reuser : creator;
        Process& stays = creatorFirst ? b : a;
        ASSERT_TRUE(firstOut.EntryPoint(kDetach));
        EXPECT_TRUE(stays.ports().allows(0xCF8, 4));
        EXPECT_NO_THROW(stays.ports().in32(0xCF8));
        ASSERT_NE(machine.service("XAMIO"), nullptr);
        EXPECT_EQ(machine.service("XAMIO")->state, win::ServiceState::Running);

        ASSERT_TRUE(lastOut.EntryPoint(kDetach));
        EXPECT_FALSE(stays.ports().allows(0xCF8, 4));
        EXPECT_EQ(count(b.trace, "DeleteService"), 0);
        if (creatorFirst) {
            // The creator could not remove a driver still in use; the reuser leaves it installed.
            ASSERT_NE(machine.service("XAMIO"), nullptr);
            EXPECT_EQ(count(a.trace, "DeleteService"), 0);
        } else {
            EXPECT_EQ(machine.service("XAMIO"), nullptr);
            EXPECT_EQ(count(a.trace, "DeleteService"), 1);
        }
        EXPECT_EQ(machine.kernel().outstandingAllocations(), 0u);
    }
}

// A driver left running by a process that ended without its unload is reused; the ended
// process's grant went with its handle, and the reuser's unload leaves the driver installed, as it
// is not the reuser's to remove, with map 1 closed and nothing of it allocated.
TEST_F(InstallTest, ADriverLeftRunningByAnEndedProcessIsReusedAndLeftInstalled)
{
    Process& ended = machine.startProcess();
    MbComms gone(ended, libraryModule());
    ASSERT_TRUE(gone.EntryPoint(kAttach));
    machine.endProcess(ended);  // no detach: the service stays
    ASSERT_NE(machine.service("XAMIO"), nullptr);
    EXPECT_EQ(machine.kernel().outstandingAllocations(), 0u);
    EXPECT_EQ(machine.kernel().ioAccessMap(), portio::closedIoMap());

    MbComms lib(proc, libraryModule());
    ASSERT_TRUE(lib.EntryPoint(kAttach));
    EXPECT_EQ(count(proc.trace, "CreateService"), 0);
    EXPECT_EQ(machine.kernel().outstandingAllocations(), 1u);
    ASSERT_TRUE(lib.EntryPoint(kDetach));
    EXPECT_EQ(count(proc.trace, "DeleteService"), 0);
    EXPECT_NE(machine.service("XAMIO"), nullptr);
    EXPECT_FALSE(proc.ports().allows(0xCF8, 4));
    EXPECT_EQ(machine.kernel().outstandingAllocations(), 0u);
    EXPECT_EQ(machine.kernel().ioAccessMap(), portio::closedIoMap());
}

}  // namespace
