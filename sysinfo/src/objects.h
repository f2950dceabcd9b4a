// The library's two classes over their sources.
#pragma once

#include <memory>

#include "platform/host/host.h"
#include "sysinfo/include/kvnsysteminfo.h"
#include "sysinfo/src/cpu_usage.h"
#include "sysinfo/src/os_texts.h"

namespace qx::sysinfo {

// Every text is built once in the constructor, so later calls return copies of those strings and
// never read the system again.
class OsObject final : public KVNSystemINFO::_OS {
public:
    // Reads the version record once (OSGetVersionInfo).
    explicit OsObject(const host::OsVersionRecord& record) : texts_(osTexts(record)) {}
    std::string OSCSDVersion() override { return texts_.csdField; }
    std::string OSPlatformID() override { return texts_.platform; }
    std::string OSBuildNumber() override { return texts_.build; }
    std::string OSMinorRev() override { return texts_.minor; }
    std::string OSMajorRev() override { return texts_.major; }
    std::string OSStringValue() override { return texts_.stringValue; }

private:
    OsTexts texts_;
};

// Each usage call reads the source and feeds the four-sample average; the average call only
// reports the last completed block.
class CpuObject final : public KVNSystemINFO::_CPU {
public:
    // Starts the statistic (CPUStartStatistics).
    explicit CpuObject(std::unique_ptr<CpuUsageSource> source);
    uint8_t CPUGetCPUUsageAverage() override { return average_.average(); }
    int32_t CPUGetCPUUsage() override;

private:
    // The constructor calls start() on this source at once, so it must not be null.
    std::unique_ptr<CpuUsageSource> source_;
    UsageAverage average_;
};

}  // namespace qx::sysinfo
