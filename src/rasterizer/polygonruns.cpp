// SPDX-License-Identifier: MIT
// polygonruns.cpp - polygon scan conversion for the vertices the search makes.
//
// The rotated kinds and triangles of a search lie near the image: their
// vertices are small, and their rows barely leave the bounds. For them each
// edge is walked whole, from its upper end, in 32-bit integers, into row
// extents that cover the polygon's own rows, so no edge needs the closed
// form of a clipped start and no row needs a range check. A short edge
// reads its rows from a table; a longer one steps them, with one division
// if it is shallow. Bresenham covers the same pixels from either end, and a
// row's run depends only on its leftmost and rightmost outline pixels, so
// walking downwards changes nothing. Anything else takes the plain
// conversion (polygonplain_p.h), which is exact for any 32-bit vertices in
// time bounded by the band of rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "rasterizer/polygonplain_p.h"
#include "rasterizer/scanconvert_p.h"

namespace primova {
namespace detail {
namespace {

// Vertices within this of the origin keep every delta within 2^15, so the
// error terms and row steps below stay far inside 32 bits.
constexpr std::int32_t smallCoordinate = 1 << 14;

// A polygon taller than twice its band and this many rows more would walk
// mostly rows that no run comes from; the plain conversion, which walks
// the band alone, takes it.
constexpr std::int64_t spareRows = 64;

// A row's extent is its leftmost and rightmost pixel side by side.
inline void widen(std::int32_t* extent, std::int32_t lo, std::int32_t hi)
{
    // Without branches: which edge widens a row is not predictable.
    extent[0] = std::min(extent[0], lo);
    extent[1] = std::max(extent[1], hi);
}

// The pixels of walkBresenham(a, b) into the row extents, row 0 being a's
// row; a lies on or above b.
void walkDown(IntPoint a, IntPoint b, std::int32_t* extents)
{
    const std::int32_t dx = b.first - a.first;
    const std::int32_t ax = dx < 0 ? -dx : dx;
    const std::int32_t ay = b.second - a.second;
    const std::int32_t ix = (dx > 0) - (dx < 0);
    const std::int32_t x1 = a.first;
    if (ax < ay) {
        // One pixel per row. Going down, the walk steps across on a zero
        // error too. The compiler makes the select a jump: along a steep
        // edge the steps across come at regular intervals, which predicts
        // well, and this ran about a fifth faster on rotated rectangles and
        // triangles than masks, whose chain from one error to the next is
        // three operations long.
        const std::int32_t flat = 2 * ax;
        const std::int32_t across = 2 * ax - 2 * ay;
        std::int32_t x = x1;
        std::int32_t err = 2 * ax - ay;
        widen(extents, x, x);
        for (std::int32_t row = 1; row <= ay; ++row) {
            const bool steps = err >= 0;
            x += steps ? ix : 0;
            err = steps ? err + across : err + flat;
            widen(extents + 2 * row, x, x);
        }
        return;
    }
    if (ay == 0) {
        widen(extents, std::min(x1, b.first), std::max(x1, b.first));
        return;
    }
    // Rows of whole runs: row j starts at step ceil(((2j - 1) ax + t) / 2ay),
    // t being 1 for a leftward walk (its tie rule), found by MinorStart's
    // stepping in 32 bits.
    const std::uint32_t a32 = static_cast<std::uint32_t>(ax), b32 = static_cast<std::uint32_t>(ay);
    const std::uint32_t t = ix > 0 ? 0 : 1;
    const std::uint32_t whole = a32 / b32;
    const std::uint32_t rest = a32 - whole * b32;
    const std::uint32_t part = 2 * rest;
    const std::uint32_t divisor = 2 * b32;
    std::uint32_t step = whole / 2 + ((whole & 1) != 0 || rest + t > 0 ? 1 : 0);
    std::uint32_t gap = step * divisor - (a32 + t);
    std::uint32_t from = 0;
    for (std::int32_t row = 0; row < ay; ++row) {
        const std::int32_t first = x1 + ix * static_cast<std::int32_t>(from);
        const std::int32_t last = x1 + ix * static_cast<std::int32_t>(step - 1);
        widen(extents + 2 * row, std::min(first, last), std::max(first, last));
        from = step;
        const bool longer = part > gap;
        step += longer ? whole + 1 : whole;
        gap = longer ? gap + (divisor - part) : gap - part;
    }
    const std::int32_t first = x1 + ix * static_cast<std::int32_t>(from);
    widen(extents + 2 * ay, std::min(first, b.first), std::max(first, b.first));
}

// Short edges, as the outlines of rotated ellipses are made of (nearly all
// of theirs, about two in five of a rotated rectangle's): each row's
// extent, relative to the upper end, read from a table that walkBresenham
// itself fills once, with no branch on the kind of edge and no division.
// Up to 15 each way the table takes 16 KB; smaller and larger ones ran no
// faster.
constexpr std::int32_t shortEdge = 15;

struct ShortEdgeRows {
    std::int8_t lo[shortEdge + 1];
    std::int8_t hi[shortEdge + 1];
};

const ShortEdgeRows* shortEdgeTable()
{
    static const std::vector<ShortEdgeRows> table = [] {
        std::vector<ShortEdgeRows> rows(std::size_t(2 * shortEdge + 1) * (shortEdge + 1));
        for (std::int32_t dx = -shortEdge; dx <= shortEdge; ++dx)
            for (std::int32_t dy = 0; dy <= shortEdge; ++dy) {
                ShortEdgeRows& entry = rows[std::size_t(dx + shortEdge) * (shortEdge + 1) + std::size_t(dy)];
                std::fill(std::begin(entry.lo), std::end(entry.lo), std::numeric_limits<std::int8_t>::max());
                std::fill(std::begin(entry.hi), std::end(entry.hi), std::numeric_limits<std::int8_t>::min());
                walkBresenham(0, 0, dx, dy, [&](std::int32_t x, std::int32_t y) {
                    entry.lo[y] = std::min(entry.lo[y], static_cast<std::int8_t>(x));
                    entry.hi[y] = std::max(entry.hi[y], static_cast<std::int8_t>(x));
                });
            }
        return rows;
    }();
    return table.data();
}

void walkShort(const ShortEdgeRows& entry, std::int32_t x1, std::int32_t ay, std::int32_t* extents)
{
    for (std::int32_t row = 0; row <= ay; ++row)
        widen(extents + 2 * row, x1 + entry.lo[row], x1 + entry.hi[row]);
}

} // namespace

void appendPolygonRuns(const IntPoint* vertices, std::size_t count, std::vector<Scanline>& out,
                       const ClipBounds* bounds, RasterScratch& scratch)
{
    PolygonBox box;
    if (!polygonBox(vertices, count, bounds, box))
        return;
    const std::int32_t minY = box.minY;
    const std::int64_t firstRow = box.firstRow, lastRow = box.lastRow;
    const std::int64_t polygonRows = std::int64_t(box.maxY) - minY + 1;
    const bool small = box.minX >= -smallCoordinate && box.maxX <= smallCoordinate &&
                       box.minY >= -smallCoordinate && box.maxY <= smallCoordinate;
    if (!small || polygonRows > 2 * (lastRow - firstRow + 1) + spareRows) {
        appendPolygonRunsPlain(vertices, count, out, bounds, scratch.left, scratch.right);
        return;
    }

    // Extents of every row of the polygon, indexed by y - minY. The outline
    // is closed and steps one row at a time, so it touches each of them.
    const std::size_t rows = static_cast<std::size_t>(polygonRows);
    if (scratch.extents.size() < 2 * rows)
        scratch.extents.resize(2 * rows);
    std::int32_t* const extents = scratch.extents.data();
    for (std::size_t row = 0; row < rows; ++row) {
        extents[2 * row] = std::numeric_limits<std::int32_t>::max();
        extents[2 * row + 1] = std::numeric_limits<std::int32_t>::min();
    }
    const ShortEdgeRows* const shortEdges = shortEdgeTable();
    for (std::size_t i = 0; i < count; ++i) {
        IntPoint a = vertices[i];
        IntPoint b = vertices[i + 1 < count ? i + 1 : 0];
        if (b.second < a.second)
            std::swap(a, b);
        const std::size_t row = static_cast<std::size_t>(a.second - minY);
        const std::int32_t dx = b.first - a.first, dy = b.second - a.second;
        if (dx >= -shortEdge && dx <= shortEdge && dy <= shortEdge)
            walkShort(shortEdges[std::size_t(dx + shortEdge) * (shortEdge + 1) + std::size_t(dy)], a.first, dy,
                      extents + 2 * row);
        else
            walkDown(a, b, extents + 2 * row);
    }

    // The column clamp of the bounds (none without), held in locals: the
    // runs written might otherwise alias the bounds and the extents.
    const std::int32_t clampLow = bounds ? bounds->xMin : std::numeric_limits<std::int32_t>::min();
    const std::int32_t clampHigh = bounds ? bounds->xMax - 1 : std::numeric_limits<std::int32_t>::max();
    const std::size_t runs = static_cast<std::size_t>(lastRow - firstRow + 1);
    out.reserve(out.size() + runs);
    const std::int32_t* const extent = extents + 2 * (firstRow - minY);
    const std::int32_t y = static_cast<std::int32_t>(firstRow);
    for (std::size_t i = 0; i < runs; ++i)
        out.emplace_back(y + static_cast<std::int32_t>(i), std::max(std::min(extent[2 * i], clampHigh), clampLow),
                         std::max(std::min(extent[2 * i + 1], clampHigh), clampLow));
}

} // namespace detail
} // namespace primova
