// KVNMbComms as its users get it: bound by name through the component loader, or loaded and
// unloaded again by the dynamic loader.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "platform/com/com.h"
#include "platform/windows/windows.h"
#include "sim/backends.h"
#include "sim/machine.h"
#include "tests/support/fake_host.h"

using namespace qx;

namespace {

// Four one-byte registers repeating every four ports: port & 3 picks one, so with the latch mapped
// at 0xCF8 the tests expect a 32-bit read there to give 0x12345678 and a byte read at 0xCF9 to
// give 0x56.
struct Latch : sim::IoDevice {
    uint8_t regs[4] = {0x78, 0x56, 0x34, 0x12};
    uint8_t in8(uint16_t port) override { return regs[port & 3]; }
    void out8(uint16_t port, uint8_t v) override { regs[port & 3] = v; }
};

// True when dir holds nothing but . and ..; a folder that cannot be opened also counts as empty.
bool emptyDirectory(const std::string& dir)
{
    int n = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
        ::closedir(d);
    }
    return n == 0;
}

// The process's own simulated machines, with the driver's private folders in a folder of the test.
class LoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both singletons are reset, so the library loaded into this process sees a fresh Windows
        // machine and a port space holding only the latch.
        win::Machine::resetInstance(sim::portioBackend());
        sim::Machine::resetInstance();
        sim::Machine::instance().map(0xCF8, 4, &latch);
        char pattern[] = "/tmp/qx-load-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base = pattern;
        windows().privateDirectoryBase = base;
    }
    void TearDown() override
    {
        EXPECT_TRUE(emptyDirectory(base));
        ::rmdir(base.c_str());
    }
    static win::Machine& windows() { return win::Machine::instance(); }
    static win::Process& process() { return windows().currentProcess(); }

    host::ScopedHostServices host;
    Latch latch;
    std::string base;
};

TEST_F(LoadTest, UnloadingClosesThePortsAndRemovesTheDriver)
{
    // RTLD_NOLOAD returns a handle only when the library is already in the process; then dlclose
    // below could not unload it and the unload checks would mean nothing.
    if (dlopen(QX_MBCOMMS_LIBRARY, RTLD_NOW | RTLD_NOLOAD))
        GTEST_SKIP() << "the library is loaded already in this process; run this test on its own";
    void* library = dlopen(QX_MBCOMMS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto main = reinterpret_cast<int32_t (*)(uint32_t)>(dlsym(library, "QxLibraryMain"));
    auto inpd = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(library, "QelInpd"));
    ASSERT_TRUE(main && inpd);

    // Reason 1 is kLibraryProcessAttach; a result of 1 means the load was accepted.
    ASSERT_EQ(main(1), 1);
    EXPECT_EQ(inpd(0xCF8), 0x12345678);
    ASSERT_NE(windows().service("XAMIO"), nullptr);
    EXPECT_EQ(main(1), 1);  // a further load only counts

    // Closing the only handle unloads the library, which runs its unload work; the checks below
    // show that this work removed the driver and closed the ports.
    dlclose(library);
    EXPECT_EQ(dlopen(QX_MBCOMMS_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
    EXPECT_EQ(windows().service("XAMIO"), nullptr);
    EXPECT_EQ(windows().kernel().deviceCount(), 0u);
    EXPECT_EQ(windows().kernel().outstandingAllocations(), 0u);
    EXPECT_FALSE(process().ports().allows(0xCF8, 4));  // closed again
    EXPECT_EQ(process().openHandleCount(), 0u);
}

TEST_F(LoadTest, ARefusedLoadFailsTheBindingLeavesNothingAndIsTriedAgain)
{
    process().administrator = false;
    com::Library library("KVNMbComms");
    try {
        library.call<int32_t(int32_t)>("QelInpd", 0xCF8);
        FAIL() << "the library loaded";
    } catch (const AutomationError& e) {
        // The refusal reaches the caller through the binding as error 48, naming the library file.
        EXPECT_EQ(e.number(), 48);
        EXPECT_EQ(e.description(), "Error in loading library: libKVNMbComms.so: its load routine failed");
    }
    EXPECT_EQ(windows().serviceCount(), 0u);
    EXPECT_FALSE(process().ports().allows(0xCF8, 4));

    // The failed bind left nothing cached, so the next call loads the library again.
    process().administrator = true;
    EXPECT_EQ(library.call<int32_t(int32_t)>("QelInpd", 0xCF8), 0x12345678);
    EXPECT_EQ(windows().service("XAMIO")->state, win::ServiceState::Running);

    com::Library again("KVNMbComms");  // binds the loaded library: nothing is installed twice
    EXPECT_EQ(again.call<int32_t(int32_t)>("QelInp", 0xCF9), 0x56);
    long creates = 0;
    // Counts trace lines that begin with CreateService: only the first binding installed the
    // driver.
    for (const auto& line : process().trace) creates += line.rfind("CreateService", 0) == 0;
    EXPECT_EQ(creates, 1);
}

}  // namespace
