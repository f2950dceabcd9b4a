/*
 * Maps a cycle code to its two-column time text from kCycleTimes, giving the empty text for any
 * code outside the table.
 */
#include "evalapp/fantools/cycle_time_texts.h"

namespace qx::app {

std::string Cycle_Time_Pair_Text(int16_t code)
{
    if (code < 0 || code >= static_cast<int16_t>(kCycleTimes.size())) return {};
    return std::string(kCycleTimes[static_cast<size_t>(code)].pairText);
}

}  // namespace qx::app
