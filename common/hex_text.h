// Upper-case hexadecimal text without leading zeros. Negative 16-bit values give their 16-bit
// two's complement ("FFFF" for -1), other negative values their 32-bit one.
#pragma once

#include <cstdint>
#include <string>

namespace qx {

std::string hexText(int64_t value);

}  // namespace qx
