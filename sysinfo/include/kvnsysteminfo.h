// KVNSystemINFO: the system-information library's classes as its clients see them.
//
// A host includes this header without linking the library and creates the objects by name:
// qx::com::CreateObjectAs<KVNSystemINFO::_OS>("KVNSystemINFO.OS").
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/com/com.h"

namespace KVNSystemINFO {

// The running operating system's version in texts, fixed when the object is created.
class _OS : public qx::com::Object {
public:
    // The service-pack field as stored: 128 characters, NUL characters included.
    virtual std::string OSCSDVersion() = 0;
    virtual std::string OSPlatformID() = 0;
    virtual std::string OSBuildNumber() = 0;
    virtual std::string OSMinorRev() = 0;
    virtual std::string OSMajorRev() = 0;
    // "Operating System: <platform>  Version:<major>.<minor>  Build:<build>  SP:<service pack>".
    virtual std::string OSStringValue() = 0;
};

// The processor load, read on each call and averaged over blocks of four calls.
class _CPU : public qx::com::Object {
public:
    // The average of the last complete block of four samples (0 before the first block).
    virtual uint8_t CPUGetCPUUsageAverage() = 0;
    // The load in percent now (0 when the system publishes none). A value that is not a byte
    // fails with AutomationError Overflow and is not counted.
    virtual int32_t CPUGetCPUUsage() = 0;
};

struct ClassIdentity {
    const char* className;
    const char* classId;
    const char* interfaceName;
    const char* interfaceId;
};

inline constexpr const char* kLibraryName = "KVNSystemINFO";

inline constexpr std::array<ClassIdentity, 2> kClasses{{
    {"OS", "07077C80-9F6C-11D4-AB6C-00C04F7E5BFB", "_OS", "07077C7F-9F6C-11D4-AB6C-00C04F7E5BFB"},
    {"CPU", "07077C82-9F6C-11D4-AB6C-00C04F7E5BFB", "_CPU", "07077C81-9F6C-11D4-AB6C-00C04F7E5BFB"},
}};

}  // namespace KVNSystemINFO
