// SPDX-License-Identifier: MIT
// polygonplain_p.h - the plain polygon scan conversion, exact for any
// 32-bit vertices.
//
// One extent per row of the band in two flat arrays, widened by every
// edge's walk over the rows it crosses (walkRowsBetween finds each row in
// closed form, so an edge costs the rows of the band it crosses however
// long it is), then one run per touched row. appendPolygonRuns takes this
// path for vertices beyond the range of its faster one; the tests compare
// the two on many random and hostile polygons and bounds, and the
// benchmarks time the fast one against it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include <primova/base/scanline.h>

#include "base/clipbounds_p.h"
#include "rasterizer/rowwalk_p.h"
#include "rasterizer/scanconvert_p.h"

namespace primova {
namespace detail {

// The bounding box of the vertices, which holds the outline (Bresenham
// never leaves the box of its end points), and the band of its rows that
// lie inside the bounds (all of them without): false when that is none.
struct PolygonBox {
    std::int32_t minX, maxX, minY, maxY;
    std::int64_t firstRow, lastRow;
};

inline bool polygonBox(const IntPoint* vertices, std::size_t count, const ClipBounds* bounds, PolygonBox& box)
{
    if (count == 0)
        return false;
    box.minX = box.maxX = vertices[0].first;
    box.minY = box.maxY = vertices[0].second;
    for (std::size_t i = 1; i < count; ++i) {
        box.minX = std::min(box.minX, vertices[i].first);
        box.maxX = std::max(box.maxX, vertices[i].first);
        box.minY = std::min(box.minY, vertices[i].second);
        box.maxY = std::max(box.maxY, vertices[i].second);
    }
    box.firstRow = box.minY;
    box.lastRow = box.maxY;
    if (bounds) {
        // Rows outside the bounds would be dropped by the clipping anyway.
        box.firstRow = std::max<std::int64_t>(box.firstRow, bounds->yMin);
        box.lastRow = std::min<std::int64_t>(box.lastRow, std::int64_t(bounds->yMax) - 1);
    }
    return box.firstRow <= box.lastRow;
}

// appendPolygonRuns's contract, with left and right as the row buffers
// (grown as needed, their contents left undefined).
inline void appendPolygonRunsPlain(const IntPoint* vertices, std::size_t count, std::vector<Scanline>& out,
                                   const ClipBounds* bounds, std::vector<std::int32_t>& left,
                                   std::vector<std::int32_t>& right)
{
    PolygonBox box;
    if (!polygonBox(vertices, count, bounds, box))
        return;
    const std::int64_t firstRow = box.firstRow;
    const std::int64_t lastRow = box.lastRow;
    const std::uint64_t rows = static_cast<std::uint64_t>(lastRow - firstRow) + 1;

    // Per-row extent of the outline indexed by y - firstRow; an untouched
    // row keeps left > right. Where size_t is 32 bits, 2^32 rows would wrap
    // to none.
    if (rows > std::numeric_limits<std::size_t>::max())
        throw std::bad_alloc();
    if (left.size() < rows) {
        left.resize(rows);
        right.resize(rows);
    }
    std::int32_t* const leftRow = left.data();
    std::int32_t* const rightRow = right.data();
    std::fill_n(leftRow, rows, std::numeric_limits<std::int32_t>::max());
    std::fill_n(rightRow, rows, std::numeric_limits<std::int32_t>::min());
    auto record = [&](std::int32_t y, std::int32_t first, std::int32_t last) {
        const std::uint64_t row = static_cast<std::uint64_t>(std::int64_t(y) - firstRow);
        if (row >= rows)
            return;
        leftRow[row] = std::min(leftRow[row], std::min(first, last));
        rightRow[row] = std::max(rightRow[row], std::max(first, last));
    };
    for (std::size_t i = 0; i < count; ++i) {
        const IntPoint& from = vertices[i];
        const IntPoint& to = vertices[i + 1 < count ? i + 1 : 0];
        walkRowsBetween(from.first, from.second, to.first, to.second, firstRow, lastRow, record);
    }

    // The rows lie inside the bounds already, so clipping is the column
    // clamp alone.
    out.reserve(out.size() + rows);
    for (std::uint64_t row = 0; row < rows; ++row) {
        if (leftRow[row] > rightRow[row])
            continue;
        const std::int32_t y = static_cast<std::int32_t>(firstRow + std::int64_t(row));
        if (bounds)
            out.emplace_back(y, bounds->clampX(leftRow[row]), bounds->clampX(rightRow[row]));
        else
            out.emplace_back(y, leftRow[row], rightRow[row]);
    }
}

} // namespace detail
} // namespace primova
