/*
 * Masks negatives to 16 bits from -32768 up (-1 gives FFFF) and to 32 bits below, then prints the
 * bits with "%llX".
 */
#include "common/hex_text.h"

#include <cstdio>

namespace qx {

std::string hexText(int64_t value)
{
    uint64_t bits;
    if (value >= 0) bits = static_cast<uint64_t>(value);
    else if (value >= -32768) bits = static_cast<uint64_t>(value) & 0xFFFFu;
    else bits = static_cast<uint64_t>(value) & 0xFFFFFFFFu;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(bits));
    return buf;
}

}  // namespace qx
