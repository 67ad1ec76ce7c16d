// SPDX-License-Identifier: MIT
// pieces_p.h - a shape's pixels as the refine pass models them: disjoint
// pieces of rows, each with the number of times the shape lists it.
//
// drawLines blends a pixel listed k times k times over, so the picture after
// a shape depends only on which pixels it lists and how often. Filled kinds
// list every pixel once (one run per row); strokes that cross themselves
// are cut into pieces of equal multiplicity.
#pragma once

#include <cstdint>
#include <vector>

#include <primova/base/scanline.h>

namespace primova {
namespace refine {

struct Piece {
    std::int32_t y;
    std::int32_t x1;
    std::int32_t x2; // inclusive, x1 <= x2
    std::uint32_t times;
};

// The smallest rectangle holding some pixels: columns x0 .. x1 - 1, rows
// y0 .. y1 - 1; empty when x0 >= x1.
struct Box {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Replaces pieces with those of the runs (which lie inside an image of
// `height` rows); empty runs are dropped. Runs on distinct rows keep their
// order; otherwise the pieces come row by row, left to right.
void piecesOf(const std::vector<Scanline>& runs, std::uint32_t height, std::vector<Piece>& pieces);

Box boxOf(const std::vector<Piece>& pieces);

std::uint64_t pixelCount(const std::vector<Piece>& pieces);

// The first piece on row y or below, of pieces sorted by row.
std::size_t firstOnRow(const std::vector<Piece>& pieces, std::int32_t y);

} // namespace refine
} // namespace primova
