/*
 * Turns an operating-system version record into display texts. Each field's text depends on the
 * platform identifier: 0, 1 and 2 have their own rules, 3 to 10 give "Unrecognised" wording, and
 * any other value gives an empty text. The service-pack field is padded to a fixed size, and the
 * text before its first NUL becomes the service pack. osTexts combines all the pieces into one
 * summary line.
 */
#include "sysinfo/src/os_texts.h"

#include <cstdint>

#include "common/number_text.h"

namespace qx::sysinfo {

namespace {

// The record's fields are the system's 32-bit signed numbers.
int32_t asSigned(uint32_t v) { return static_cast<int32_t>(v); }

bool within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

std::string platformText(int32_t id)
{
    switch (id) {
    case 0: return "Win32 on Windows 3.1";
    case 1: return "Win32";
    case 2: return "Win32 on Windows NT/Windows 2000";
    default: return within(id, 3, 10) ? "Unrecognised Platform" : "";
    }
}

std::string majorText(int32_t id, int32_t major, int32_t build)
{
    if (id == 0) return "Not Available";
    // The top byte of the build number, kept signed as the system's number is.
    if (id == 1) return numberText(static_cast<int32_t>(static_cast<uint32_t>(build) & 0xFF000000u) / 16777216);
    if (id == 2) {
        if (within(major, 0, 2)) return "Unrecognised Major Version";
        if (within(major, 3, 5)) return numberText(major);
        if (within(major, 6, 10)) return "Unrecognised Version";
        return "";
    }
    return within(id, 3, 10) ? "Unrecognised MajorVersion Number " : "";
}

std::string minorText(int32_t id, int32_t minor, int32_t build)
{
    if (id == 0) return "Minor Version Not Available";
    // For example, a build of 0x040A0950 gives 10 from its second byte.
    if (id == 1) return numberText((build & 0xFF0000) / 65536);
    if (id == 2) {
        if (within(minor, 0, 5)) return numberText(minor);
        if (within(minor, 6, 10)) return "Unrecognised Version";
        return "";
    }
    return within(id, 3, 10) ? "Unrecognised Minor Version Number" : "";
}

std::string buildText(int32_t id, int32_t build)
{
    // The build number is only the low 12 bits, so 0x04000950 gives 2384.
    if (id == 1) return numberText(build & 0xFFF);
    if (id == 2) return numberText(build);
    if (within(id, 3, 10)) return "Unrecognised Build Number (" + numberText(build) + ")";
    return "";
}

}  // namespace

OsTexts osTexts(const host::OsVersionRecord& record)
{
    OsTexts t;
    // The field holds at most kCsdFieldSize - 1 characters and always ends in NUL.
    t.csdField = record.csdVersion.substr(0, kCsdFieldSize - 1);
    // After the cut to kCsdFieldSize - 1, padding brings the field to exactly kCsdFieldSize with
    // at least one trailing NUL.
    t.csdField.resize(kCsdFieldSize, '\0');
    // The service-pack text stops at the first NUL, so anything after an embedded NUL is dropped.
    t.servicePack = t.csdField.substr(0, t.csdField.find('\0'));
    if (t.servicePack.empty()) t.servicePack = "No service pack info available.";

    const int32_t id = asSigned(record.platformId);
    const int32_t build = asSigned(record.buildNumber);
    t.platform = platformText(id);
    t.major = majorText(id, asSigned(record.majorVersion), build);
    t.minor = minorText(id, asSigned(record.minorVersion), build);
    t.build = buildText(id, build);
    t.stringValue = "Operating System: " + t.platform + "  Version:" + t.major + "." + t.minor + "  Build:" + t.build +
                    "  SP:" + t.servicePack;
    return t;
}

}  // namespace qx::sysinfo
