// The kit's Linux ppdev backend.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/errors.h"
#include "platform/parport/backend.h"

using qx::parport::PpdevBackend;
namespace fs = std::filesystem;

namespace {

// A default-built backend has claimed no port, so both byte accesses throw and releasing port 1
// reports false instead of succeeding.
TEST(Ppdev, RefusesByteAccessWithoutAClaimedPort)
{
    PpdevBackend backend;
    EXPECT_THROW(backend.out(0x378, 0x03), qx::AutomationError);
    EXPECT_THROW(backend.in(0x379), qx::AutomationError);
    EXPECT_FALSE(backend.release(1));
}

TEST(Ppdev, FindsPortsAndBasesFromTheSystemFiles)
{
    // The process id in the directory name keeps concurrent runs of this test from sharing one
    // temporary tree.
    const fs::path dir = fs::path(::testing::TempDir()) / ("ppdev-" + std::to_string(getpid()));
    fs::create_directories(dir / "proc" / "parport0");
    fs::create_directories(dir / "proc" / "parport1");
    std::ofstream(dir / "dev0");  // stand-ins for /dev/parport0 and 1: files that cannot be claimed
    std::ofstream(dir / "dev1");
    // The first field of each base-addr file is read as the port's base: 888 is 0x378 and 632 is
    // 0x278, as the checks below expect.
    std::ofstream(dir / "proc" / "parport0" / "base-addr") << "888\t1912\n";
    std::ofstream(dir / "proc" / "parport1" / "base-addr") << "632\t1656\n";
    const std::string devPrefix = (dir / "dev").string();
    const std::string procPrefix = (dir / "proc" / "parport").string();

    // Port numbers start at 1: port 1 reads parport0 and port 2 reads parport1, while 0 and 3 are
    // rejected.
    PpdevBackend backend(devPrefix.c_str(), procPrefix.c_str());
    EXPECT_EQ(backend.portCount(), 2);
    uint32_t base = 0;
    ASSERT_TRUE(backend.portBase(1, base));
    EXPECT_EQ(base, 0x378u);
    ASSERT_TRUE(backend.portBase(2, base));
    EXPECT_EQ(base, 0x278u);
    EXPECT_FALSE(backend.portBase(3, base));
    EXPECT_FALSE(backend.portBase(0, base));
    // Port numbers, base addresses and claiming come from different files here, so a port can be
    // listed and still fail to claim, after which byte access keeps throwing.
    EXPECT_FALSE(backend.claim(1));  // not a parallel-port device
    EXPECT_THROW(backend.out(0x378, 0), qx::AutomationError);
    fs::remove_all(dir);
}

TEST(Ppdev, ClaimsReadsAndReleasesARealPort)
{
    // The test skips rather than fails when the machine has no usable port or another driver holds
    // it.
    if (access("/dev/parport0", F_OK) != 0)
        GTEST_SKIP() << "/dev/parport0 is absent: this machine has no parallel port for the ppdev backend";
    const int fd = open("/dev/parport0", O_RDWR);
    if (fd < 0) GTEST_SKIP() << "/dev/parport0 cannot be opened (" << std::strerror(errno) << ")";
    close(fd);

    PpdevBackend backend;
    ASSERT_GE(backend.portCount(), 1);
    uint32_t base = 0;
    ASSERT_TRUE(backend.portBase(1, base)) << "no base address for parport0 under /proc/sys/dev/parport";
    if (!backend.claim(1)) GTEST_SKIP() << "/dev/parport0 is held by another driver";
    backend.out(static_cast<int32_t>(base), 0x03);
    // Reading the base register after writing it returns the byte just written.
    EXPECT_EQ(backend.in(static_cast<int32_t>(base)), 0x03);
    const int32_t status = backend.in(static_cast<int32_t>(base + 1));
    EXPECT_GE(status, 0);
    EXPECT_LE(status, 255);
    EXPECT_TRUE(backend.release(1));
    // Once the port is released, access throws again, as in the unclaimed case.
    EXPECT_THROW(backend.in(static_cast<int32_t>(base + 1)), qx::AutomationError);
}

}  // namespace
