// Chart labels kept apart and inside the chart: spreading along a line and sharing rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "evalapp/fantools/label_spacing.h"

namespace qx::app {
namespace {

using Numbers = std::vector<double>;

TEST(SpreadApart, MovesLabelsApartAsLittleAsTheyMustAndKeepsThemOnTheLine)
{
    // In "a group meeting the one before", pushing 20 and 21 apart to 15.5 ± 5 would crowd the
    // label at 10, so all three move as one block spaced 10 apart whose mean stays at the wanted
    // mean 17, giving 7, 17, 27; a lone pair splits evenly the same way, 52 and 50 each moving
    // 6.5.
    const struct {
        const char* what;
        Numbers wanted;
        Numbers lengths;
        double gap;
        Numbers middles;
    } cases[] = {
        {"apart already", {10, 50}, {10, 10}, 2, {10, 50}},
        {"in any order", {50, 10}, {10, 10}, 2, {50, 10}},
        {"just clear", {10, 22}, {10, 10}, 2, {10, 22}},
        {"two on one spot, each moving half", {50, 50}, {10, 10}, 2, {44, 56}},
        {"the order kept", {52, 50}, {10, 20}, 0, {58.5, 43.5}},
        {"a chain moving together", {10, 12, 14}, {4, 4, 4}, 0, {8, 12, 16}},
        {"a group meeting the one before", {10, 20, 21}, {8, 8, 8}, 2, {7, 17, 27}},
        {"kept off the top end", {98}, {10}, 2, {95}},
        {"kept off the low end", {-20, -20}, {10, 10}, 0, {5, 15}},
        {"too many for the line: from its low end", {5, 5, 5}, {50, 50, 50}, 0, {25, 75, 125}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // When the labels cannot all fit, the low end holds: three labels of 50 need 150, so the
        // third lands at 125, past the top at 100.
        const Numbers middles = spreadApart(c.wanted, c.lengths, c.gap, 0, 100);
        ASSERT_EQ(middles.size(), c.middles.size());
        for (size_t i = 0; i < middles.size(); ++i) EXPECT_DOUBLE_EQ(middles[i], c.middles[i]) << i;
    }
}

// Each label has half-length 0.03, so the checks keep every edge inside 0..1 and every pair 0.06 +
// 0.01 apart; the 1e-12 tolerances absorb rounding.
TEST(SpreadApart, NoLabelCoversAnotherWhereverTheyWantToBe)
{
    // Five labels of a line's height on a plot of height 1, wanting every tenth of it in turn.
    for (int a = 0; a <= 10; ++a)
        for (int b = 0; b <= 10; ++b) {
            // Labels 0 and 3 always want the same spot and labels 1 and 4 mirror each other, so
            // the loops cover coinciding, crossing and end-of-line wants.
            const Numbers wanted{a / 10.0, b / 10.0, 0.5, a / 10.0, 1.0 - b / 10.0};
            const Numbers lengths(5, 0.06);
            const Numbers middles = spreadApart(wanted, lengths, 0.01, 0, 1);
            for (size_t i = 0; i < middles.size(); ++i) {
                EXPECT_GE(middles[i] - 0.03, -1e-12);
                EXPECT_LE(middles[i] + 0.03, 1 + 1e-12);
                for (size_t j = i + 1; j < middles.size(); ++j)
                    EXPECT_GE(std::abs(middles[i] - middles[j]), 0.07 - 1e-12)
                        << a << " " << b << ": " << i << ", " << j;
            }
        }
}

// shareRows gets a gap of 2 here, so labels of length 10 clash when their wants are under 12
// apart: in "clear of the first again", 15 is 5 from 10 and goes to row 1, while 30 is 20 from 10
// and fits back in row 0.
TEST(ShareRows, PutsEachLabelInTheFirstRowWhereItIsClear)
{
    const struct {
        const char* what;
        Numbers wanted;
        Numbers lengths;
        int rows;
        std::vector<int> row;
    } cases[] = {
        {"apart: one row", {10, 50}, {10, 10}, 3, {0, 0}},
        {"one spot: a row each", {50, 50, 50}, {10, 10, 10}, 3, {0, 1, 2}},
        {"clear of the first again", {10, 15, 30}, {10, 10, 10}, 3, {0, 1, 0}},
        {"in any order", {30, 15, 10}, {10, 10, 10}, 3, {0, 1, 0}},
        {"more than the rows: where it moves least", {50, 50, 56}, {10, 10, 10}, 2, {0, 1, 0}},
        {"no rows: the first", {50, 50}, {10, 10}, 0, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With two rows and wants 50, 50, 56, the third label is 6 from both earlier ones, so no
        // row is clear and the expected row is 0.
        EXPECT_EQ(shareRows(c.wanted, c.lengths, 2, c.rows), c.row);
    }
}

// Rows first, then apart within each row: labels that share a row keep clear of each other and
// inside the line; a label alone in its row stands where it wants.
TEST(PlaceInRows, SharesRowsThenSpreadsEachRow)
{
    const struct {
        const char* what;
        Numbers wanted;
        Numbers lengths;
        int rows;
        std::vector<RowPlace> places;
    } cases[] = {
        {"apart: where they want", {20, 60}, {10, 10}, 2, {{0, 20}, {0, 60}}},
        {"one spot, two rows", {50, 50}, {10, 10}, 2, {{0, 50}, {1, 50}}},
        {"one spot, one row: moved apart", {50, 50}, {10, 10}, 1, {{0, 44}, {0, 56}}},
        {"against the end of the line", {98}, {10}, 1, {{0, 95}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Expected middles match what spreadApart gives to the labels sharing a row, such as 44
        // and 56, or 95 against the top end.
        const std::vector<RowPlace> places = placeInRows(c.wanted, c.lengths, 2, c.rows, 0, 100);
        ASSERT_EQ(places.size(), c.places.size());
        for (size_t k = 0; k < places.size(); ++k) {
            EXPECT_EQ(places[k].row, c.places[k].row) << k;
            EXPECT_NEAR(places[k].middle, c.places[k].middle, 1e-9) << k;
        }
    }
}

}  // namespace
}  // namespace qx::app
