#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/number_text.h"
#include "evalapp/fantools/cycle_time_texts.h"

namespace qx::app {
namespace {

TEST(CycleTimePairText, EachCodeShowsBothTimesInTwoColumns)
{
    struct Case {
        int16_t code;
        const char* text;
        double firstSeconds;
        const char* secondTime;
    };
    // clang-format off
    const Case cases[] = {
        {0, ".5 Sec                1 Sec",   0.5, "1 Sec"},
        {1, "1 Sec                 2 Sec",   1,   "2 Sec"},
        {2, "2 Sec                 4 Sec",   2,   "4 Sec"},
        {3, "4 Sec                 8 Sec",   4,   "8 Sec"},
        {4, "8 Sec                 16 Sec",  8,   "16 Sec"},
        {5, "16 Sec                32 Sec",  16,  "32 Sec"},
        {6, "32 Sec                64 Sec",  32,  "64 Sec"},
        {7, "64 Sec                128 Sec", 64,  "128 Sec"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string text = Cycle_Time_Pair_Text(c.code);
        EXPECT_EQ(text, c.text) << c.code;
        // The second time always starts at the 23rd character, and is the text's end.
        EXPECT_EQ(text.find(c.secondTime, 5), 22u) << c.code;
        EXPECT_EQ(text.size(), 22u + std::string(c.secondTime).size()) << c.code;
        // The leading number is the first time in seconds: how a shown text maps back to its code.
        EXPECT_DOUBLE_EQ(numberOf(text), c.firstSeconds) << c.code;
        EXPECT_DOUBLE_EQ(numberOf(std::string_view(text).substr(22)), 2 * c.firstSeconds) << c.code;
    }
}

// The wizard's list offers each code's two times spaced its own way; an item read back by its
// leading number gives its code, as the shown text does.
TEST(CycleTimePairText, ListItemsHoldTheSameTimes)
{
    for (size_t code = 0; code < kCycleTimes.size(); ++code) {
        const CycleTime& c = kCycleTimes[code];
        const std::string_view item = c.listItem;
        EXPECT_DOUBLE_EQ(numberOf(item), c.seconds) << code;
        EXPECT_DOUBLE_EQ(numberOf(c.pairText), c.seconds) << code;
        const std::string_view secondTime = item.substr(item.find_first_not_of(' ', item.find("Sec") + 3));
        EXPECT_EQ(secondTime, std::string_view(c.pairText).substr(22)) << code;
    }
}

TEST(CycleTimePairText, CodesOutsideThreeBitsGiveNoText)
{
    for (const int16_t code : {int16_t{-1}, int16_t{8}, int16_t{32767}, int16_t{-32768}}) {
        EXPECT_EQ(Cycle_Time_Pair_Text(code), "") << code;
    }
}

}  // namespace
}  // namespace qx::app
