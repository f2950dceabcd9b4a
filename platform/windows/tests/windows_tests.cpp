/*
 * Exercises the simulated machine end to end through its processes: the service life cycle and
 * rights, driver load failures, buffered device control, handle cleanup when a process ends,
 * case-insensitive file calls with injected faults, version and port protection, and per-thread
 * priority with the fake clock. Each MachineTest builds a fresh Machine over the simulated port
 * backend, with host services replaced for the test's lifetime, and copies the test driver image
 * into a private directory. The copy is named in lower case while services name it in upper case,
 * so every load passes through the case-insensitive file lookup.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/windows.h"
#include "sim/backends.h"
#include "tests/support/fake_host.h"

using namespace qx;
using namespace qx::win;

namespace {

// Yields an empty vector when the file cannot be opened, which SetUp turns into an early failure.
std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// lstat, so a dangling symbolic link still counts as existing.
bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A fresh machine with the test driver's image in a private directory as "testdrv.sys".
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = proc.createPrivateDirectory();
        ASSERT_FALSE(dir.empty());
        image = dir + "/testdrv.sys";
        // QX_TEST_DRIVER names the driver image that is copied into the private directory.
        const auto bytes = readAll(QX_TEST_DRIVER);
        ASSERT_FALSE(bytes.empty());
        std::ofstream(image, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // rmdir only succeeds on an empty directory, so a test that leaves extra files must delete
    // them itself.
    void TearDown() override
    {
        ::unlink(image.c_str());
        ::rmdir(dir.c_str());
    }

    // Creates the service with an image path in other letter case than the file, as an administrator.
    Handle create(Handle& manager)
    {
        // The manager comes back through the parameter so a test can create further services with
        // it and close it.
        manager = proc.openServiceManager(kManagerAllAccess);
        return proc.createService(manager, "TESTDRV", "TESTDRV", kServiceAllAccess, kServiceKernelDriver,
                                  kServiceDemandStart, kServiceErrorNormal, dir + "/TESTDRV.SYS");
    }

    // Members are built in declaration order, so the host services exist before the Machine, whose
    // first process reads the host's version in its constructor.
    host::ScopedHostServices host;
    Machine machine{sim::portioBackend()};
    // The administrator process the Machine starts in its constructor.
    Process& proc = machine.currentProcess();
    std::string dir, image;
};

TEST_F(MachineTest, ServiceLifeWithMarkedForDeleteAndAStopThatWaitsForTheDevice)
{
    Handle manager = kNoHandle;
    const Handle service = create(manager);
    ASSERT_NE(service, kNoHandle);
    // Service names are compared upper-cased, so "testdrv" collides with "TESTDRV".
    EXPECT_EQ(proc.createService(manager, "testdrv", "x", kServiceAllAccess, kServiceKernelDriver, kServiceDemandStart,
                                 kServiceErrorNormal, image),
              kNoHandle);
    EXPECT_EQ(proc.lastError(), ErrorServiceExists);

    ASSERT_TRUE(proc.startService(service));
    EXPECT_EQ(machine.service("TestDrv")->state, ServiceState::Running);
    // Device names are looked up without regard to case.
    EXPECT_NE(machine.kernel().device("\\DEVICE\\TESTDRV"), nullptr);
    EXPECT_FALSE(proc.startService(service));
    EXPECT_EQ(proc.lastError(), ErrorServiceAlreadyRunning);

    // The "\\.\" and "Global\" prefixes are stripped and the rest is resolved through the link
    // "\DosDevices\testdrv".
    const Handle device =
        proc.createFile("\\\\.\\Global\\testdrv", kGenericRead | kGenericWrite, kShareNone, Disposition::OpenExisting);
    ASSERT_NE(device, kNoHandle);
    EXPECT_FALSE(proc.controlService(service, kServiceControlStop));  // the device is open
    EXPECT_EQ(proc.lastError(), ErrorServiceCannotAcceptControl);
    EXPECT_TRUE(proc.closeHandle(device));

    // Deleting only marks the service; it stays while it runs and while handles to it are open.
    EXPECT_TRUE(proc.deleteService(service));
    EXPECT_EQ(proc.createService(manager, "TESTDRV", "TESTDRV", kServiceAllAccess, kServiceKernelDriver,
                                 kServiceDemandStart, kServiceErrorNormal, image),
              kNoHandle);
    EXPECT_EQ(proc.lastError(), ErrorServiceMarkedForDelete);
    EXPECT_NE(machine.service("TESTDRV"), nullptr);  // still running

    // With the device closed the stop succeeds and the driver's unload routine deletes its link
    // and device.
    EXPECT_TRUE(proc.controlService(service, kServiceControlStop));
    EXPECT_EQ(machine.kernel().deviceCount(), 0u);  // the driver's unload routine ran
    EXPECT_EQ(machine.kernel().linkCount(), 0u);
    EXPECT_EQ(machine.kernel().loadedDriverCount(), 0u);
    EXPECT_NE(machine.service("TESTDRV"), nullptr);  // our handle is still open
    // Closing the last handle of a marked, stopped service erases it.
    EXPECT_TRUE(proc.closeServiceHandle(service));
    EXPECT_EQ(machine.service("TESTDRV"), nullptr);
    EXPECT_TRUE(proc.closeServiceHandle(manager));
    EXPECT_EQ(proc.openHandleCount(), 0u);
}

TEST_F(MachineTest, UsersMayConnectButNotInstallControlOrOpenTheDevice)
{
    Handle manager = kNoHandle;
    const Handle service = create(manager);
    ASSERT_TRUE(proc.startService(service));

    // A process without administrator rights.
    Process& user = machine.startProcess(false);
    // Any access bit beyond connect needs an administrator.
    EXPECT_EQ(user.openServiceManager(kManagerAllAccess), kNoHandle);
    EXPECT_EQ(user.lastError(), ErrorAccessDenied);
    const Handle connected = user.openServiceManager(kManagerConnect);
    ASSERT_NE(connected, kNoHandle);
    // A non-administrator may ask only for the query-status right.
    EXPECT_EQ(user.openService(connected, "TESTDRV", kServiceStop), kNoHandle);
    EXPECT_EQ(user.lastError(), ErrorAccessDenied);
    // The link resolves, but the kernel refuses to open the device for a non-administrator.
    EXPECT_EQ(user.createFile("\\\\.\\TESTDRV", kGenericRead, kShareNone, Disposition::OpenExisting), kNoHandle);
    EXPECT_EQ(user.lastError(), ErrorAccessDenied);

    // An administrator's handle lacking the right is refused as well.
    const Handle startOnly = proc.openService(manager, "TESTDRV", kServiceStart);
    // The handle's own rights are checked even for an administrator; this one lacks the delete
    // right.
    EXPECT_FALSE(proc.deleteService(startOnly));
    EXPECT_EQ(proc.lastError(), ErrorAccessDenied);
}

TEST_F(MachineTest, AServiceThatCannotStartStaysStoppedAndLeavesNoDevice)
{
    struct Case {
        const char* what;
        std::string imagePath;
        bool failDeviceCreation;
        uint32_t error;
    };
    const std::string notADriver = dir + "/notes.txt";
    std::ofstream(notADriver) << "not a driver";
    // Each case creates, fails to start, deletes and closes its service; a marked, stopped service
    // with no handles is erased, so the next case can reuse the name.
    for (const Case& c : {Case{"missing image", dir + "/missing.sys", false, ErrorFileNotFound},
                          Case{"not an image", notADriver, false, ErrorBadExeFormat},
                          Case{"entry point fails", image, true, ErrorNoSystemResources}}) {
        SCOPED_TRACE(c.what);
        // Assigned in every iteration, so only the last case runs with device creation failing.
        machine.kernel().faults.deviceCreation = c.failDeviceCreation;
        const Handle manager = proc.openServiceManager(kManagerAllAccess);
        const Handle service =
            proc.createService(manager, "TESTDRV", "TESTDRV", kServiceAllAccess, kServiceKernelDriver,
                               kServiceDemandStart, kServiceErrorNormal, c.imagePath);
        EXPECT_FALSE(proc.startService(service));
        // The entry point's failure reaches the process as ErrorNoSystemResources, which
        // errorOfStatus gives only for an insufficient-resources status.
        EXPECT_EQ(proc.lastError(), c.error);
        EXPECT_EQ(machine.service("TESTDRV")->state, ServiceState::Stopped);
        EXPECT_EQ(machine.kernel().deviceCount(), 0u);
        EXPECT_EQ(machine.kernel().loadedDriverCount(), 0u);
        EXPECT_TRUE(proc.deleteService(service));
        proc.closeServiceHandle(service);
        proc.closeServiceHandle(manager);
        EXPECT_EQ(machine.serviceCount(), 0u);
    }
    ::unlink(notADriver.c_str());
}

TEST_F(MachineTest, DeviceControlIsBufferedAndAFailureReturnsNoBytes)
{
    Handle manager = kNoHandle;
    ASSERT_TRUE(proc.startService(create(manager)));
    const Handle device =
        proc.createFile("\\\\.\\TestDrv", kGenericRead | kGenericWrite, kShareNone, Disposition::OpenExisting);

    const uint8_t in[3] = {1, 2, 3};
    uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    uint32_t returned = 99;
    // Echo of 3 bytes into an 8-byte output: 3 are returned and the other five keep their 9s.
    ASSERT_TRUE(proc.deviceIoControl(device, 0x222000, in, 3, out, 8, &returned));
    EXPECT_EQ(returned, 3u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{1, 2, 3, 9, 9, 9, 9, 9}));

    // The driver reports 8 bytes of 0xEE with a failure status, yet the caller gets 0 bytes and an
    // unchanged buffer.
    EXPECT_FALSE(proc.deviceIoControl(device, 0x222004, in, 3, out, 8, &returned));
    EXPECT_EQ(proc.lastError(), ErrorInvalidParameter);
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(out[0], 1);  // untouched
    EXPECT_EQ(machine.kernel().uncompletedRequests(), 0);

    // An unknown handle fails before the kernel is reached; returned was already set to 0.
    EXPECT_FALSE(proc.deviceIoControl(kNoHandle, 0x222000, in, 3, out, 8, &returned));
    EXPECT_EQ(proc.lastError(), ErrorInvalidHandle);
    // A failure's trace line is the operation with the hex code, then ": " and the error number.
    EXPECT_EQ(proc.trace.back(), "DeviceIoControl 0x222000: 6");
}

TEST_F(MachineTest, AnEndedProcessHasItsHandlesClosedSoTheServiceCanStop)
{
    Handle manager = kNoHandle;
    const Handle service = create(manager);
    ASSERT_TRUE(proc.startService(service));
    // A second administrator process that keeps the device open.
    Process& other = machine.startProcess(true);
    ASSERT_NE(other.createFile("\\\\.\\Global\\TESTDRV", kGenericRead, kShareNone, Disposition::OpenExisting),
              kNoHandle);
    EXPECT_FALSE(proc.controlService(service, kServiceControlStop));
    // Ending the process closes all of its handles, including the device, so the driver is no
    // longer in use.
    machine.endProcess(other);
    EXPECT_TRUE(other.ended());
    EXPECT_TRUE(proc.controlService(service, kServiceControlStop));
}

TEST_F(MachineTest, FilesCompareWithoutCaseAndFaultsShowAsWindowsWouldReportThem)
{
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // createPrivateDirectory leaves the directory readable, writable and searchable by the owner
    // only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // private: owner only
    const std::string second = proc.createPrivateDirectory();
    EXPECT_NE(second, dir);
    EXPECT_TRUE(proc.removeDirectory(second));

    const std::string file = dir + "/data.bin";
    Handle h = proc.createFile(file, kGenericWrite, kShareNone, Disposition::CreateAlways);
    uint32_t written = 0;
    ASSERT_TRUE(proc.writeFile(h, "abcdef", 6, &written));
    proc.closeHandle(h);

    // The upper-case name reaches the lower-case file; read-only clears every write bit.
    EXPECT_TRUE(proc.setFileAttributes(dir + "/DATA.BIN", kAttributeReadOnly));
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    // Normal restores only the owner's write bit, which is all that is checked.
    EXPECT_TRUE(proc.setFileAttributes(dir + "/Data.Bin", kAttributeNormal));
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0200, 0u);

    // Shortens every write by 2 bytes, so the 3-byte write below asks the host for 1.
    machine.faults.shortWrite = 2;
    // CreateAlways truncates the existing file, found here through a differently cased name.
    h = proc.createFile(dir + "/DATA.bin", kGenericWrite, kShareNone, Disposition::CreateAlways);  // replaces
    EXPECT_TRUE(proc.writeFile(h, "xyz", 3, &written));  // a short write is no failure: the count tells
    EXPECT_EQ(written, 1u);
    proc.closeHandle(h);
    EXPECT_EQ(readAll(file), (std::vector<uint8_t>{'x'}));

    // The creation fault is checked before any host call and reports access denied.
    machine.faults.fileCreation = true;
    EXPECT_EQ(proc.createFile(file, kGenericWrite, kShareNone, Disposition::CreateAlways), kNoHandle);
    EXPECT_EQ(proc.lastError(), ErrorAccessDenied);

    EXPECT_TRUE(proc.deleteFile(dir + "/DATA.BIN"));
    EXPECT_FALSE(exists(file));
    // The second delete gets ENOENT, mapped to ErrorFileNotFound.
    EXPECT_FALSE(proc.deleteFile(file));
    EXPECT_EQ(proc.lastError(), ErrorFileNotFound);

    // mkdtemp below a regular file fails, and createPrivateDirectory then returns an empty string.
    machine.privateDirectoryBase = image;  // a file: no directory can be made below it
    EXPECT_EQ(proc.createPrivateDirectory(), "");
}

TEST_F(MachineTest, VersionAndPortProtectionFollowTheHostsVersionSource)
{
    EXPECT_EQ(proc.getVersion(148), host::simulatedOsVersion());
    // Only record sizes 148 and 156 are accepted.
    EXPECT_FALSE(proc.getVersion(100));
    EXPECT_EQ(proc.lastError(), ErrorInvalidParameter);
    // The fault is checked before the size, so even a valid size fails.
    machine.faults.versionQuery = true;
    EXPECT_FALSE(proc.getVersion(148));
    // This process started under the default host version, so its port access was not set all
    // open.
    EXPECT_FALSE(proc.ports().allows(0x378, 1));  // the NT family protects the ports

    host.os.record = {4, 10, 1998, 1, " A "};  // Windows 98
    // A process reads the version record in its constructor, so only one started after the change
    // gets every port open.
    EXPECT_TRUE(machine.startProcess().ports().allows(0x378, 1));
}

TEST(ThreadsAndTime, PriorityIsPerThreadAndSleepMovesTheFakeClock)
{
    host::ScopedHostServices host;
    // Priority is thread_local; a new thread starts at normal whatever this thread has set.
    setThreadPriority(kPriorityHighest);
    int other = -1;
    std::thread([&] { other = threadPriority(); }).join();
    EXPECT_EQ(other, kPriorityNormal);
    EXPECT_EQ(threadPriority(), kPriorityHighest);
    // Reset so that later tests on this thread start at normal priority.
    setThreadPriority(kPriorityNormal);

    // Moves the fake clock by 20 milliseconds, which reads as 0.020 seconds.
    sleepFor(20);
    EXPECT_DOUBLE_EQ(host.clock.monotonicSeconds(), 0.020);
}

}  // namespace
