/*
 * Checks the OS and CPU classes at three levels: objects built straight from a version record or a
 * scripted usage source, ProcStatCpuUsage over a temporary file in the /proc/stat layout, and
 * objects created by name through the registry. The OS cases form one parameterised table, each
 * row a record and the texts it must produce. The CPU tests trace how samples are gathered into
 * blocks of four and rounded half to even. The registry tests that need a controlled version
 * record install the fake host services first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "common/errors.h"
#include "platform/com/com.h"
#include "sysinfo/include/kvnsysteminfo.h"
#include "sysinfo/src/cpu_usage.h"
#include "sysinfo/src/objects.h"
#include "tests/support/fake_host.h"

namespace {

using qx::host::OsVersionRecord;
using qx::sysinfo::CpuObject;
using qx::sysinfo::OsObject;

struct OsCase {
    const char* name;
    OsVersionRecord record;
    const char* platform;
    const char* major;
    const char* minor;
    const char* build;
    // Null for records whose combined text is left unchecked.
    const char* stringValue;
};

// Positive numbers carry a leading space where a sign would go, as " 5" against "-124". In
// NinetyFiveFamilyTopBitSet the major comes from the build number's top byte 0x84 read as signed,
// giving -124, and the build from its low 16 bits, giving 1. In Windows98 the low 16 bits 0x07CE
// give 1998. An empty service-pack field reads as "No service pack info available.".
const OsCase kOsCases[] = {
    {"Windows2000Sp4",
     {5, 0, 2195, 2, "Service Pack 4"},
     "Win32 on Windows NT/Windows 2000",
     " 5",
     " 0",
     " 2195",
     "Operating System: Win32 on Windows NT/Windows 2000  Version: 5. 0  Build: 2195  SP:Service Pack 4"},
    {"EmptyServicePack",
     {5, 1, 2600, 2, ""},
     "Win32 on Windows NT/Windows 2000",
     " 5",
     " 1",
     " 2600",
     "Operating System: Win32 on Windows NT/Windows 2000  Version: 5. 1  Build: 2600  SP:No service pack info "
     "available."},
    // The 95 family packs major, minor and build into the build number.
    {"Windows98",
     {4, 10, 0x040A07CE, 1, " A "},
     "Win32",
     " 4",
     " 10",
     " 1998",
     "Operating System: Win32  Version: 4. 10  Build: 1998  SP: A "},
    {"NinetyFiveFamilyTopBitSet",
     {4, 0, 0x84000001, 1, ""},
     "Win32",
     "-124",
     " 0",
     " 1",
     "Operating System: Win32  Version:-124. 0  Build: 1  SP:No service pack info available."},
    {"Win32s",
     {3, 10, 77, 0, ""},
     "Win32 on Windows 3.1",
     "Not Available",
     "Minor Version Not Available",
     "",
     "Operating System: Win32 on Windows 3.1  Version:Not Available.Minor Version Not Available  Build:  SP:No "
     "service pack info available."},
    {"NtMajorTooOld",
     {2, 0, 1, 2, ""},
     "Win32 on Windows NT/Windows 2000",
     "Unrecognised Major Version",
     " 0",
     " 1",
     nullptr},
    {"NtMajorTooNew",
     {6, 6, 1, 2, ""},
     "Win32 on Windows NT/Windows 2000",
     "Unrecognised Version",
     "Unrecognised Version",
     " 1",
     nullptr},
    {"NtMajorBeyondTen", {11, 11, 1, 2, ""}, "Win32 on Windows NT/Windows 2000", "", "", " 1", nullptr},
    {"UnknownPlatform",
     {6, 1, 1234, 3, "x"},
     "Unrecognised Platform",
     "Unrecognised MajorVersion Number ",
     "Unrecognised Minor Version Number",
     "Unrecognised Build Number ( 1234)",
     nullptr},
    {"PlatformBeyondTen", {5, 1, 2600, 11, "x"}, "", "", "", "", "Operating System:   Version:.  Build:  SP:x"},
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const OsCase& c, std::ostream* os) { *os << c.name; }

class OsTexts : public testing::TestWithParam<OsCase> {};

TEST_P(OsTexts, FollowTheVersionRecord)
{
    const OsCase& c = GetParam();
    OsObject os(c.record);
    EXPECT_EQ(os.OSPlatformID(), c.platform);
    EXPECT_EQ(os.OSMajorRev(), c.major);
    EXPECT_EQ(os.OSMinorRev(), c.minor);
    EXPECT_EQ(os.OSBuildNumber(), c.build);
    if (c.stringValue) {
        EXPECT_EQ(os.OSStringValue(), c.stringValue);
    }
}

// Each instance is named after its row, so every row name must be unique and a valid test name.
INSTANTIATE_TEST_SUITE_P(Records, OsTexts, testing::ValuesIn(kOsCases),
                         [](const testing::TestParamInfo<OsCase>& i) { return std::string(i.param.name); });

TEST(OsServicePackField, IsTheWhole128CharacterFieldWithItsNuls)
{
    OsObject os(OsVersionRecord{5, 0, 2195, 2, "Service Pack 4"});
    // Fourteen characters of text and 114 NULs make the 128-character field; the expected value is
    // built with an explicit length so the NULs take part in the comparison.
    EXPECT_EQ(os.OSCSDVersion(), "Service Pack 4" + std::string(114, '\0'));

    // A longer text keeps 127 characters and the field's closing NUL.
    OsObject longText(OsVersionRecord{5, 0, 2195, 2, std::string(200, 'k')});
    EXPECT_EQ(longText.OSCSDVersion(), std::string(127, 'k') + std::string(1, '\0'));
    // The string value stops at the field's first NUL, so exactly the 127 kept characters follow
    // "SP:".
    EXPECT_EQ(longText.OSStringValue().substr(longText.OSStringValue().find("SP:") + 3), std::string(127, 'k'));
}

// Answers each reading from a script; an empty entry is a statistic the system does not publish.
class ScriptedUsage final : public qx::sysinfo::CpuUsageSource {
public:
    // starts may be null when a test does not count start calls.
    explicit ScriptedUsage(std::deque<std::optional<int32_t>> script, int* starts = nullptr)
        : script_(std::move(script)), starts_(starts)
    {
    }
    void start() override
    {
        if (starts_) ++*starts_;
    }
    // Each read consumes the next entry, so a test reads at most as many times as its script has
    // entries.
    std::optional<int32_t> read() override
    {
        auto v = script_.front();
        script_.pop_front();
        return v;
    }

private:
    std::deque<std::optional<int32_t>> script_;
    int* starts_;
};

CpuObject cpuReading(std::deque<std::optional<int32_t>> script)
{
    return CpuObject(std::make_unique<ScriptedUsage>(std::move(script)));
}

TEST(CpuUsage, AveragesEachBlockOfFourSamplesHalvesToEven)
{
    int starts = 0;
    // The script holds two blocks of four and three extra samples; starts counts the start calls
    // made while the CPU object is built.
    CpuObject cpu(std::make_unique<ScriptedUsage>(
        std::deque<std::optional<int32_t>>{10, 11, 10, 11, 11, 12, 11, 12, 90, 90, 90}, &starts));
    EXPECT_EQ(starts, 1);  // the statistic starts with the object
    // Before any block of four is complete the average reads 0.
    EXPECT_EQ(cpu.CPUGetCPUUsageAverage(), 0);
    for (int expected : {10, 11, 10}) EXPECT_EQ(cpu.CPUGetCPUUsage(), expected);
    EXPECT_EQ(cpu.CPUGetCPUUsageAverage(), 0);  // three samples leave the previous average
    cpu.CPUGetCPUUsage();
    EXPECT_EQ(cpu.CPUGetCPUUsageAverage(), 10);  // 42 / 4 = 10.5
    for (int i = 0; i < 4; ++i) cpu.CPUGetCPUUsage();
    EXPECT_EQ(cpu.CPUGetCPUUsageAverage(), 12);  // 46 / 4 = 11.5: only the second block counts
    for (int i = 0; i < 3; ++i) cpu.CPUGetCPUUsage();
    EXPECT_EQ(cpu.CPUGetCPUUsageAverage(), 12);
}

TEST(CpuUsage, NoStatisticReadsZeroAndCountsAsASample)
{
    // Both empty readings return 0 and still enter the block, so the first block is (0 + 0 + 40 +
    // 40) / 4 = 20.
    CpuObject cpu = cpuReading({std::nullopt, std::nullopt, 40, 40});
    EXPECT_EQ(cpu.CPUGetCPUUsage(), 0);
    EXPECT_EQ(cpu.CPUGetCPUUsage(), 0);
    cpu.CPUGetCPUUsage();
    cpu.CPUGetCPUUsage();
    EXPECT_EQ(cpu.CPUGetCPUUsageAverage(), 20);
}

TEST(CpuUsage, AValueThatIsNotAByteFailsAndIsNotCounted)
{
    CpuObject cpu = cpuReading({30, 256, -1, 30, 30, 31});
    cpu.CPUGetCPUUsage();
    // 256 and -1 lie outside 0..255; each throws Overflow and adds nothing to the block.
    for (int i = 0; i < 2; ++i) {
        try {
            cpu.CPUGetCPUUsage();
            ADD_FAILURE() << "no overflow";
        } catch (const qx::AutomationError& e) {
            EXPECT_EQ(e.number(), static_cast<int32_t>(qx::ErrorCode::Overflow));
        }
    }
    cpu.CPUGetCPUUsage();
    cpu.CPUGetCPUUsage();
    // Only three valid samples (30, 30, 30) are in, so the average is still the initial 0.
    EXPECT_EQ(cpu.CPUGetCPUUsageAverage(), 0);
    cpu.CPUGetCPUUsage();
    EXPECT_EQ(cpu.CPUGetCPUUsageAverage(), 30);  // 121 / 4 = 30.25 from the four valid samples
}

class ProcStatFile : public testing::Test {
protected:
    // std::ofstream truncates on open, so each write replaces the whole file rather than
    // appending.
    void write(const std::string& text) { std::ofstream(path_) << text; }
    // One file per test and process, so that tests run in parallel never share it.
    std::string path_ = testing::TempDir() + "/sysinfo_proc_stat_" +
                        testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                        std::to_string(::getpid());
    // remove returns false without throwing when a test never created the file.
    void TearDown() override { std::filesystem::remove(path_); }
};

TEST_F(ProcStatFile, LoadIsTheBusyShareSinceThePreviousSnapshot)
{
    write("cpu  100 0 100 800 0 0 0 0 0 0\ncpu0 100 0 100 800 0 0 0 0 0 0\n");
    // The snapshot taken by start is user 100, nice 0, system 100, idle 800.
    qx::sysinfo::ProcStatCpuUsage usage(path_);
    usage.start();
    // 100 more user and system jiffies against 100 idle and 0 I/O wait: 50 %.
    write("cpu  150 0 150 900 0 0 0 0 0 0\n");
    // Each read replaces the snapshot, so the next reading is measured from this file's counters,
    // not from start's.
    EXPECT_EQ(usage.read(), 50);
    // I/O wait counts as idle; 1 busy of 8 is 12.5, halves to even.
    write("cpu  150 1 150 903 4 0 0 0 0 0\n");
    EXPECT_EQ(usage.read(), 12);
    // No time passed: no statistic.
    EXPECT_EQ(usage.read(), std::nullopt);
}

TEST_F(ProcStatFile, AMissingOrMalformedFileIsNoStatistic)
{
    // A file that does not exist and one without a cpu line both yield no statistic rather than an
    // error.
    qx::sysinfo::ProcStatCpuUsage missing(path_ + ".none");
    missing.start();
    EXPECT_EQ(missing.read(), std::nullopt);

    write("intr 1 2 3\n");
    qx::sysinfo::ProcStatCpuUsage malformed(path_);
    malformed.start();
    EXPECT_EQ(malformed.read(), std::nullopt);
}

TEST(SystemInfoLibrary, CreatesBothClassesByNameWithTheirIdentities)
{
    // The fake services supply a record of 5.1 build 2600, Service Pack 2, as the expected text
    // below shows.
    qx::host::ScopedHostServices host;
    auto os = qx::com::CreateObjectAs<KVNSystemINFO::_OS>("KVNSystemINFO.OS");
    EXPECT_EQ(os->OSStringValue(),
              "Operating System: Win32 on Windows NT/Windows 2000  Version: 5. 1  Build: 2600  SP:Service Pack 2");
    const auto* info = qx::com::Registry::instance().byProgId("KVNSystemINFO.CPU");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->classId.text(), "07077C82-9F6C-11D4-AB6C-00C04F7E5BFB");
    EXPECT_EQ(info->interfaceName, "_CPU");
    EXPECT_EQ(info->interfaceId.text(), "07077C81-9F6C-11D4-AB6C-00C04F7E5BFB");
    const auto* osInfo =
        qx::com::Registry::instance().byClassId(qx::com::Guid::parse("07077C80-9F6C-11D4-AB6C-00C04F7E5BFB"));
    ASSERT_NE(osInfo, nullptr);
    EXPECT_EQ(osInfo->progId, "KVNSystemINFO.OS");
    EXPECT_EQ(osInfo->interfaceId.text(), "07077C7F-9F6C-11D4-AB6C-00C04F7E5BFB");
}

TEST(SystemInfoLibrary, TheOsRecordComesFromTheHostsVersionSource)
{
    qx::host::ScopedHostServices host;
    // Changing the record after the fakes are installed still takes effect, because the OS factory
    // reads the version source each time an object is created.
    host.os.record = {5, 0, 2195, 2, "Service Pack 4"};
    auto os = qx::com::CreateObjectAs<KVNSystemINFO::_OS>("KVNSystemINFO.OS");
    EXPECT_EQ(os->OSMajorRev(), " 5");
    EXPECT_EQ(os->OSMinorRev(), " 0");

    // The uname record is of no Windows family.
    OsObject unameOs(qx::host::LinuxOsVersion().read());
    EXPECT_EQ(unameOs.OSPlatformID(), "Unrecognised Platform");
}

TEST(SystemInfoLibrary, TheLoadOfThisMachineIsAPercentage)
{
    // No fake services here: the factory's ProcStatCpuUsage reads this machine's statistic, so
    // only the range can be checked.
    auto cpu = qx::com::CreateObjectAs<KVNSystemINFO::_CPU>("KVNSystemINFO.CPU");
    for (int i = 0; i < 4; ++i) {
        const int32_t load = cpu->CPUGetCPUUsage();
        EXPECT_GE(load, 0);
        EXPECT_LE(load, 100);
    }
    // Four samples complete a block, so this average comes from real readings.
    EXPECT_LE(cpu->CPUGetCPUUsageAverage(), 100);
}

}  // namespace
