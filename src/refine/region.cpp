// SPDX-License-Identifier: MIT
// region.cpp - a shape's cells, widened, and the test that a mutation stays
// in them.
#include "refine/region_p.h"

#include <algorithm>

namespace primova {
namespace refine {

// Turns a shape's pieces into a mask of the cells it may move in, then tells whether changed
// pieces still fit. regionOf fills the cell box, the mask and the run lengths; contains and
// appendCells only read them. Mask and run lengths are indexed from the box's corner, row by row,
// so a piece must be known to lie in the box before its cell is looked up.
bool Region::contains(const std::vector<Piece>& pieces) const
{
    const std::int32_t across = cells.x1 - cells.x0;
    for (const Piece& p : pieces) {
        // Keeps the index below in range. It comes before the division because that rounds towards
        // zero: x1 = -3 would pass for cell 0.
        if (p.y < pixels.y0 || p.y >= pixels.y1 || p.x1 < pixels.x0 || p.x2 >= pixels.x1)
            return false;
        const std::int32_t first = p.x1 / regionCell - cells.x0;
        const std::size_t at = std::size_t(p.y / regionCell - cells.y0) * std::size_t(across) + std::size_t(first);
        // The run must cover each cell the piece touches: with the box at cell 0, pixels 5 to 17
        // touch cells 0 to 2, so a run of 2 fails and 3 passes.
        if (reachRight[at] <= p.x2 / regionCell - cells.x0 - first)
            return false;
    }
    return true;
}

void Region::appendCells(std::uint32_t columns, std::vector<std::uint32_t>& out) const
{
    const std::int32_t across = cells.x1 - cells.x0;
    for (std::int32_t y = cells.y0; y < cells.y1; ++y)
        for (std::int32_t x = cells.x0; x < cells.x1; ++x)
            if (inside[std::size_t(y - cells.y0) * std::size_t(across) + std::size_t(x - cells.x0)])
                out.push_back(std::uint32_t(y) * columns + std::uint32_t(x));
}

Region regionOf(const std::vector<Piece>& pieces, std::uint32_t width, std::uint32_t height, std::int32_t reach)
{
    Region region;
    const Box box = boxOf(pieces);
    if (box.empty())
        return region;
    const std::int32_t R = reach;
    const std::int32_t columns = std::int32_t(cellsAcross(width)), rows = std::int32_t(cellsAcross(height));
    Box& c = region.cells;
    c.x0 = std::max(0, box.x0 / regionCell - R);
    c.y0 = std::max(0, box.y0 / regionCell - R);
    // Both ends are one past the last: pixels 5 to 17 have box.x1 = 18, so a reach of 1 gives 17 /
    // 8 + 1 + 1 = 4.
    c.x1 = std::min(columns, (box.x1 - 1) / regionCell + 1 + R);
    c.y1 = std::min(rows, (box.y1 - 1) / regionCell + 1 + R);
    const std::size_t across = std::size_t(c.x1 - c.x0), down = std::size_t(c.y1 - c.y0);
    std::vector<std::uint8_t> covered(across * down, 0);
    for (const Piece& p : pieces)
        for (std::int32_t x = p.x1 / regionCell; x <= p.x2 / regionCell; ++x)
            covered[std::size_t(p.y / regionCell - c.y0) * across + std::size_t(x - c.x0)] = 1;
    // Widen by the reach: along rows, then along columns.
    std::vector<std::uint8_t> wide(across * down, 0);
    // Each pass writes to a fresh array, so a cell just widened is not widened again.
    for (std::size_t y = 0; y < down; ++y)
        for (std::size_t x = 0; x < across; ++x)
            if (covered[y * across + x])
                for (std::size_t k = x >= std::size_t(R) ? x - R : 0; k <= std::min(across - 1, x + R); ++k)
                    wide[y * across + k] = 1;
    region.inside.assign(across * down, 0);
    for (std::size_t y = 0; y < down; ++y)
        for (std::size_t x = 0; x < across; ++x)
            if (wide[y * across + x])
                for (std::size_t k = y >= std::size_t(R) ? y - R : 0; k <= std::min(down - 1, y + R); ++k)
                    region.inside[k * across + x] = 1;
    region.reachRight.assign(across * down, 0);
    // Right to left, as each count builds on its right neighbour's: 1 1 0 1 becomes 2 1 0 1.
    for (std::size_t y = 0; y < down; ++y)
        for (std::size_t x = across; x-- > 0;)
            if (region.inside[y * across + x])
                region.reachRight[y * across + x] =
                    std::uint16_t(1 + (x + 1 < across ? region.reachRight[y * across + x + 1] : 0));
    region.pixels = {c.x0 * regionCell, c.y0 * regionCell, std::min(std::int32_t(width), c.x1 * regionCell),
                     std::min(std::int32_t(height), c.y1 * regionCell)};
    return region;
}

} // namespace refine
} // namespace primova
