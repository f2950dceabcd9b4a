// The processor-load statistic: where the load comes from, and the average over four samples.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace qx::sysinfo {

// The system's processor-load statistic, in percent.
class CpuUsageSource {
public:
    virtual ~CpuUsageSource() = default;
    // Starts the statistic; a failure is ignored.
    virtual void start() = 0;
    // The load since the previous reading; empty when the system publishes none.
    virtual std::optional<int32_t> read() = 0;
};

// The load from the first "cpu" line of a /proc/stat file: the share of the time counters that
// are neither idle nor waiting for I/O since the previous snapshot, in whole percent (halves to
// even). An unreadable file, or no time passed, reads as no statistic.
class ProcStatCpuUsage final : public CpuUsageSource {
public:
    explicit ProcStatCpuUsage(std::string path = "/proc/stat") : path_(std::move(path)) {}
    void start() override;
    std::optional<int32_t> read() override;

private:
    struct Snapshot {
        uint64_t total = 0;
        uint64_t idle = 0;  // idle + I/O wait
    };
    std::optional<Snapshot> snapshot() const;
    std::string path_;
    std::optional<Snapshot> last_;
};

// Sums samples and, at every fourth, sets the average (halves to even) and starts a new block.
class UsageAverage {
public:
    void add(uint8_t sample);
    uint8_t average() const { return average_; }

private:
    uint8_t average_ = 0;
    uint8_t count_ = 0;
    int16_t total_ = 0;
};

}  // namespace qx::sysinfo
