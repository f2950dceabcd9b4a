// The texts the OS class shows, computed from one version record.
#pragma once

#include <string>

#include "platform/host/host.h"

namespace qx::sysinfo {

// The size of the service-pack field in the system's version record (its last character NUL).
inline constexpr size_t kCsdFieldSize = 128;

struct OsTexts {
    std::string csdField;  // the service-pack field, kCsdFieldSize characters
    std::string platform;
    std::string major;
    std::string minor;
    std::string build;
    std::string servicePack;  // the field up to its first NUL, or the "no info" text
    std::string stringValue;
};

OsTexts osTexts(const host::OsVersionRecord& record);

}  // namespace qx::sysinfo
