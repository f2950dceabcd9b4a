// The dynamic-Tmin cycle times as the fan tools show them: one text per 3-bit cycle code, the
// decrease cycle and the increase cycle (twice as long) in two columns.
#pragma once

#include <cstdint>
#include <string>

namespace qx::app {

// The two cycle times of a cycle code 0..7, the second starting at the 23rd character:
// code 0 gives ".5 Sec                1 Sec", code 7 "64 Sec                128 Sec". Any other code
// gives the empty text. The text starts with the first time as a number (0.5 .. 64 seconds),
// which is how a caller maps a shown text back to its code.
std::string Cycle_Time_Pair_Text(int16_t code);

}  // namespace qx::app
