// SPDX-License-Identifier: MIT
// clipbounds_p.h - the one form of placement and clipping bounds inside the library.
//
// Bounds are half-open: columns xMin .. xMax - 1 and rows yMin .. yMax - 1.
// The library's default bounds of a w x h image are (0, 0, w - 1, h - 1),
// so shapes are placed in and clipped to columns 0 .. w - 2 and rows
// 0 .. h - 2: the last column and row are never drawn. Stored results rely
// on that, so it stays. The public API passes the same four numbers loose
// (xMin, yMin, xMax, yMax) or as mapShapeBoundsToImage's four-element array.
#pragma once

#include <algorithm>
#include <cstdint>

namespace primova {
namespace detail {

struct ClipBounds {
    std::int32_t xMin;
    std::int32_t yMin;
    std::int32_t xMax;
    std::int32_t yMax;

    bool rowInside(std::int64_t y) const { return y >= yMin && y < yMax; }
    // The column clamp of trimScanlines: upper limit first, then lower.
    std::int32_t clampX(std::int32_t x) const { return std::max(std::min(x, xMax - 1), xMin); }
};

} // namespace detail
} // namespace primova
