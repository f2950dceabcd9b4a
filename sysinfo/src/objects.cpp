#include "sysinfo/src/objects.h"

#include "common/rounding.h"

namespace qx::sysinfo {

CpuObject::CpuObject(std::unique_ptr<CpuUsageSource> source) : source_(std::move(source)) { source_->start(); }

int32_t CpuObject::CPUGetCPUUsage()
{
    const int32_t value = source_->read().value_or(0);
    average_.add(toByte(value));  // AutomationError Overflow for a value that is not a byte
    return value;
}

}  // namespace qx::sysinfo
