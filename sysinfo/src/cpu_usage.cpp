/*
 * Measures processor load from the "cpu" line of a /proc/stat file. Each snapshot sums the first
 * eight counters and treats idle plus I/O wait as idle. read() compares a new snapshot with the
 * one kept in last_ and then replaces it, so start() must run first to give the first reading a
 * baseline. UsageAverage turns each block of four samples into one rounded average.
 */
#include "sysinfo/src/cpu_usage.h"

#include <fstream>
#include <sstream>

#include "common/rounding.h"

namespace qx::sysinfo {

std::optional<ProcStatCpuUsage::Snapshot> ProcStatCpuUsage::snapshot() const
{
    std::ifstream in(path_);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    std::istringstream fields(line);
    std::string label;
    fields >> label;
    if (label != "cpu") return std::nullopt;
    // user nice system idle iowait irq softirq steal; guest time is already inside user and nice.
    std::array<uint64_t, 8> counter{};
    // If the line has fewer than eight numbers, the missing counters stay 0.
    for (uint64_t& c : counter)
        if (!(fields >> c)) break;
    Snapshot s;
    for (uint64_t c : counter) s.total += c;
    s.idle = counter[3] + counter[4];
    return s;
}

void ProcStatCpuUsage::start() { last_ = snapshot(); }

std::optional<int32_t> ProcStatCpuUsage::read()
{
    const auto now = snapshot();
    const auto before = last_;
    last_ = now;
    // A failed snapshot still replaces last_, so the next reading has no baseline and is also
    // empty.
    if (!now || !before || now->total <= before->total) return std::nullopt;
    const double total = static_cast<double>(now->total - before->total);
    const double idle = now->idle >= before->idle ? static_cast<double>(now->idle - before->idle) : 0.0;
    const double busy = idle < total ? total - idle : 0.0;
    // For example, a total rise of 200 with an idle rise of 150 leaves 50 busy, so the load is 25.
    return static_cast<int32_t>(roundHalfEven(100.0 * busy / total));
}

void UsageAverage::add(uint8_t sample)
{
    ++count_;
    total_ = static_cast<int16_t>(total_ + sample);  // at most 4 * 255
    if (count_ == 4) {
        // For example, the samples 10, 11, 10 and 11 total 42, which gives 10.5 and rounds to 10.
        average_ = static_cast<uint8_t>(roundHalfEven(total_ / 4.0));
        total_ = 0;
        count_ = 0;
    }
}

}  // namespace qx::sysinfo
