// SPDX-License-Identifier: MIT
// pieces.cpp - cutting run lists into disjoint pieces with multiplicities.
#include "refine/pieces_p.h"

#include <algorithm>
#include <utility>

namespace primova {
namespace refine {
namespace {

// Per-thread scratch; it only grows.
struct PieceScratch {
    // A row's entry equals stamp when the current call has already met a run on it, so raising
    // stamp forgets every row without clearing the vector.
    std::vector<std::uint32_t> rowStamps;
    std::uint32_t stamp = 0;
    std::vector<Scanline> sorted;
    std::vector<std::pair<std::int64_t, std::int32_t>> events;
};

PieceScratch& scratch()
{
    thread_local PieceScratch s;
    return s;
}

// One row's runs [first, last) of the sorted list, cut where the number of
// runs covering a pixel changes.
void cutRow(const std::vector<Scanline>& sorted, std::size_t first, std::size_t last, PieceScratch& s,
            std::vector<Piece>& pieces)
{
    const std::int32_t y = sorted[first].y;
    s.events.clear();
    for (std::size_t r = first; r < last; ++r) {
        s.events.emplace_back(sorted[r].x1, 1);
        // x2 is inclusive, so coverage drops one column later; the 64-bit sum cannot overflow at
        // the largest x2.
        s.events.emplace_back(std::int64_t(sorted[r].x2) + 1, -1);
    }
    // At one column the -1 events sort before the +1 events. Depth still stays at or above zero,
    // because a run that ends there began at a smaller column.
    std::sort(s.events.begin(), s.events.end());
    std::int32_t depth = 0;
    std::int64_t from = 0;
    for (const auto& event : s.events) {
        // Runs 2..5 and 4..8 give events at 2, 4, 6 and 9, hence pieces 2..3 once, 4..5 twice and
        // 6..8 once. Runs 0..3 and 4..6 touch without overlapping: depth falls to 0 and returns to
        // 1 at column 4, and the join makes them one piece 0..6.
        if (depth > 0 && event.first > from) {
            // Neighbouring pieces of one multiplicity join up.
            if (!pieces.empty() && pieces.back().y == y && pieces.back().times == std::uint32_t(depth) &&
                std::int64_t(pieces.back().x2) + 1 == from)
                pieces.back().x2 = std::int32_t(event.first - 1);
            else
                pieces.push_back({y, std::int32_t(from), std::int32_t(event.first - 1), std::uint32_t(depth)});
        }
        depth += event.second;
        from = event.first;
    }
}

} // namespace

void piecesOf(const std::vector<Scanline>& runs, std::uint32_t height, std::vector<Piece>& pieces)
{
    pieces.clear();
    PieceScratch& s = scratch();
    if (s.rowStamps.size() < height) {
        s.rowStamps.assign(height, 0);
        s.stamp = 0;
    }
    // When the counter wraps to 0, old stamps could match new ones, so the rows are cleared and
    // counting restarts at 1.
    if (++s.stamp == 0) {
        std::fill(s.rowStamps.begin(), s.rowStamps.end(), 0);
        s.stamp = 1;
    }
    // Runs on rows of their own are pieces as they are; the first row seen
    // twice sends the whole list the long way.
    bool distinct = true;
    for (const Scanline& run : runs) {
        if (run.x1 > run.x2)
            continue;
        // A row outside the image takes the long way too, since that path never indexes by row.
        if (run.y < 0 || std::uint32_t(run.y) >= height || s.rowStamps[std::uint32_t(run.y)] == s.stamp) {
            distinct = false;
            break;
        }
        s.rowStamps[std::uint32_t(run.y)] = s.stamp;
        pieces.push_back({run.y, run.x1, run.x2, 1});
    }
    if (distinct)
        return;
    // The quick pass may have pushed some pieces before it gave up.
    pieces.clear();
    s.sorted.clear();
    for (const Scanline& run : runs)
        if (run.x1 <= run.x2)
            s.sorted.push_back(run);
    // Equal rows must be adjacent for the grouping below, and rising rows give the order
    // firstOnRow searches by.
    std::sort(s.sorted.begin(), s.sorted.end(), [](const Scanline& a, const Scanline& b) {
        return a.y != b.y ? a.y < b.y : (a.x1 != b.x1 ? a.x1 < b.x1 : a.x2 < b.x2);
    });
    std::size_t i = 0;
    while (i < s.sorted.size()) {
        std::size_t j = i + 1;
        while (j < s.sorted.size() && s.sorted[j].y == s.sorted[i].y)
            ++j;
        cutRow(s.sorted, i, j, s, pieces);
        i = j;
    }
}

Box boxOf(const std::vector<Piece>& pieces)
{
    if (pieces.empty())
        return {};
    // Pieces end inclusively and boxes exclusively, hence the + 1.
    Box box{pieces[0].x1, pieces[0].y, pieces[0].x2 + 1, pieces[0].y + 1};
    for (const Piece& p : pieces) {
        box.x0 = std::min(box.x0, p.x1);
        box.x1 = std::max(box.x1, p.x2 + 1);
        box.y0 = std::min(box.y0, p.y);
        box.y1 = std::max(box.y1, p.y + 1);
    }
    return box;
}

std::uint64_t pixelCount(const std::vector<Piece>& pieces)
{
    std::uint64_t count = 0;
    for (const Piece& p : pieces)
        count += std::uint64_t(std::int64_t(p.x2) - p.x1 + 1);
    return count;
}

std::size_t firstOnRow(const std::vector<Piece>& pieces, std::int32_t y)
{
    // Gives pieces.size() when no piece lies on row y or a later one.
    return std::size_t(std::lower_bound(pieces.begin(), pieces.end(), y,
                                        [](const Piece& p, std::int32_t row) { return p.y < row; }) -
                       pieces.begin());
}

} // namespace refine
} // namespace primova
