#include "evalapp/fantools/cycle_time_texts.h"

#include <array>
#include <string_view>

namespace qx::app {

std::string Cycle_Time_Pair_Text(int16_t code)
{
    // clang-format off
    static constexpr std::array<std::string_view, 8> kTexts = {
        ".5 Sec                1 Sec",
        "1 Sec                 2 Sec",
        "2 Sec                 4 Sec",
        "4 Sec                 8 Sec",
        "8 Sec                 16 Sec",
        "16 Sec                32 Sec",
        "32 Sec                64 Sec",
        "64 Sec                128 Sec",
    };
    // clang-format on
    if (code < 0 || code >= static_cast<int16_t>(kTexts.size())) return {};
    return std::string(kTexts[static_cast<size_t>(code)]);
}

}  // namespace qx::app
