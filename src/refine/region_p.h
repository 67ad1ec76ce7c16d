// SPDX-License-Identifier: MIT
// region_p.h - where one shape may go while it is re-climbed.
//
// The picture is cut into cells of 8 x 8 pixels. A shape's region is every
// cell next to (or one of) the cells it covers at the start of the round; a
// mutation that reaches outside it fails. Shapes whose regions share no
// cell touch different pixels. One cell of room is enough: a climb moves a
// shape by small steps, and a wider region links more shapes into chains
// that must run one after another (two cells took 1.5 to 1.8 times as long
// on 15 threads for the same or a smaller gain).
#pragma once

#include <cstdint>
#include <vector>

#include "refine/pieces_p.h"

namespace primova {
namespace refine {

constexpr std::int32_t regionCell = 8;
constexpr std::int32_t regionReach = 1;

struct Region {
    Box cells;  // bounding box, in cells
    Box pixels; // the same in pixels, clipped to the picture
    std::vector<std::uint8_t> inside; // per cell of the box, row by row
    // Per cell, how many cells from it rightwards are inside (0: it is not),
    // so that a piece is checked in one look.
    std::vector<std::uint16_t> reachRight;

    bool empty() const { return cells.empty(); }
    bool contains(const std::vector<Piece>& pieces) const;
    // The grid indices (columns cells a row) of the region's cells, appended.
    void appendCells(std::uint32_t columns, std::vector<std::uint32_t>& out) const;
};

// The cells within `reach` cells of those the pieces cover; empty for a
// shape with no pixels.
Region regionOf(const std::vector<Piece>& pieces, std::uint32_t width, std::uint32_t height,
                std::int32_t reach = regionReach);

// Cells a row and rows of cells of a width x height picture.
inline std::uint32_t cellsAcross(std::uint32_t pixels)
{
    return (pixels + regionCell - 1) / regionCell;
}

} // namespace refine
} // namespace primova
