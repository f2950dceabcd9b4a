/*
 * Places chart labels along one line. spreadApart keeps the labels in order and merges colliding
 * neighbours into groups laid end to end, each centred on its labels' mean wish and clamped to the
 * range. shareRows deals labels out to rows greedily, in order of their wanted middles.
 * placeInRows runs shareRows, then spreadApart on each row alone. All three take parallel vectors
 * indexed by label and answer in the same indexing.
 */
#include "evalapp/fantools/label_spacing.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace qx::app {

namespace {

// The labels' indices in the order of their wanted middles (equal ones in their own order).
std::vector<size_t> alongTheLine(const std::vector<double>& wanted)
{
    std::vector<size_t> order(wanted.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&wanted](size_t a, size_t b) { return wanted[a] < wanted[b]; });
    return order;
}

}  // namespace

std::vector<double> spreadApart(const std::vector<double>& wanted, const std::vector<double>& lengths, double gap,
                                double lowest, double highest)
{
    const std::vector<size_t> order = alongTheLine(wanted);
    // Neighbours that must keep together, laid end to end: the group starts where its labels want
    // it on average, as far as the line allows.
    struct Group {
        size_t first;  // in `order`
        size_t count;
        double length;   // labels and the gaps between them
        double wishSum;  // the sum of the starts its labels want for it
        double start = 0;
        void place(double low, double high)
        {
            // The mean wish is capped so the group ends by `high`, then raised to `low`. The raise
            // comes last, so a group longer than the range starts at `low` and runs past `high`.
            start = std::max(low, std::min(wishSum / static_cast<double>(count), high - length));
        }
    };
    std::vector<double> offset(order.size());  // a label's middle from its group's start
    std::vector<Group> groups;
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        offset[k] = lengths[i] / 2;
        Group g{k, 1, lengths[i], wanted[i] - offset[k]};
        g.place(lowest, highest);
        // The grown group can now reach back into the one before it, so merging goes on until it
        // clears its predecessor. Example with gap 1, lengths 2, wanted middles 5 and 6: starts 4
        // and 5 collide (4+2+1 > 5). The shift is 3, so the offsets become 1 and 4 and wishSum is
        // 4+5-3 = 6. The group of length 5 then starts at 3, giving middles 4 and 7.
        while (!groups.empty() && groups.back().start + groups.back().length + gap > g.start) {
            Group merged = groups.back();
            groups.pop_back();
            const double shift = merged.length + gap;
            for (size_t j = g.first; j < g.first + g.count; ++j) offset[j] += shift;
            // The joining labels' wished starts are taken back by the shift, so wishSum stays a
            // sum of starts wished for the merged group.
            merged.wishSum += g.wishSum - static_cast<double>(g.count) * shift;
            merged.count += g.count;
            merged.length += gap + g.length;
            merged.place(lowest, highest);
            g = merged;
        }
        groups.push_back(g);
    }
    std::vector<double> middles(wanted.size());
    for (const Group& g : groups)
        for (size_t k = g.first; k < g.first + g.count; ++k) middles[order[k]] = g.start + offset[k];
    return middles;
}

std::vector<int> shareRows(const std::vector<double>& wanted, const std::vector<double>& lengths, double gap, int rows)
{
    std::vector<int> row(wanted.size(), 0);
    // With no rows, every label stays in row 0.
    if (rows <= 0) return row;
    std::vector<double> rowEnd(static_cast<size_t>(rows), -std::numeric_limits<double>::infinity());
    for (size_t i : alongTheLine(wanted)) {
        const double start = wanted[i] - lengths[i] / 2;
        size_t best = 0;
        double leastMove = std::numeric_limits<double>::infinity();
        for (size_t r = 0; r < rowEnd.size(); ++r) {
            // The move is how far right the label must go to keep `gap` after the row's last
            // label; an empty row, at minus infinity, costs 0. The first row needing no move ends
            // the search, and strict < keeps the earliest of equal moves. Example with gap 1,
            // lengths 4, wanted 10 then 11, two rows: the second label would move 12+1-9 = 4 in
            // row 0 and 0 in row 1, so it takes row 1.
            const double move = std::max(0.0, rowEnd[r] + gap - start);
            if (move < leastMove) {
                best = r;
                leastMove = move;
            }
            if (move == 0) break;
        }
        row[i] = static_cast<int>(best);
        rowEnd[best] = start + leastMove + lengths[i];
    }
    return row;
}

std::vector<RowPlace> placeInRows(const std::vector<double>& wanted, const std::vector<double>& lengths, double gap,
                                  int rows, double lowest, double highest)
{
    const std::vector<int> row = shareRows(wanted, lengths, gap, rows);
    std::vector<RowPlace> places(wanted.size());
    // The loop makes at least one pass, since with rows <= 0 shareRows put every label in row 0.
    for (int r = 0; r < std::max(rows, 1); ++r) {
        std::vector<size_t> inRow;
        std::vector<double> rowWanted, rowLengths;
        for (size_t k = 0; k < wanted.size(); ++k) {
            if (row[k] != r) continue;
            inRow.push_back(k);
            rowWanted.push_back(wanted[k]);
            rowLengths.push_back(lengths[k]);
        }
        const std::vector<double> middles = spreadApart(rowWanted, rowLengths, gap, lowest, highest);
        for (size_t j = 0; j < inRow.size(); ++j) places[inRow[j]] = {r, middles[j]};
    }
    return places;
}

}  // namespace qx::app
