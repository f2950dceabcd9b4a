// The dynamic-Tmin cycle times as the fan tools show them: one text per 3-bit cycle code, the
// decrease cycle and the increase cycle (twice as long) in two columns.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qx::app {

// A cycle code's times: the decrease cycle in seconds, the two times as the fan tools show them
// for the code (Cycle_Time_Pair_Text), and as the wizard's cycle list offers them. The two texts
// differ only in their blanks: the list has the second time after 16, 17, 17, 17, 16, 14, 14 and
// 14 blanks; both start with the first time as a number, which is how a shown text maps back to
// its code.
struct CycleTime {
    double seconds;
    const char* pairText;
    const char* listItem;
};
// clang-format off
inline constexpr std::array<CycleTime, 8> kCycleTimes = {{
    {0.5, ".5 Sec                1 Sec",   ".5 Sec                1 Sec"},
    {1,   "1 Sec                 2 Sec",   "1 Sec                 2 Sec"},
    {2,   "2 Sec                 4 Sec",   "2 Sec                 4 Sec"},
    {4,   "4 Sec                 8 Sec",   "4 Sec                 8 Sec"},
    {8,   "8 Sec                 16 Sec",  "8 Sec                16 Sec"},
    {16,  "16 Sec                32 Sec",  "16 Sec              32 Sec"},
    {32,  "32 Sec                64 Sec",  "32 Sec              64 Sec"},
    {64,  "64 Sec                128 Sec", "64 Sec              128 Sec"},
}};
// clang-format on

// The two cycle times of a cycle code 0..7, the second starting at the 23rd character:
// code 0 gives ".5 Sec                1 Sec", code 7 "64 Sec                128 Sec". Any other code
// gives the empty text. The text starts with the first time as a number (0.5 .. 64 seconds),
// which is how a caller maps a shown text back to its code.
std::string Cycle_Time_Pair_Text(int16_t code);

}  // namespace qx::app
