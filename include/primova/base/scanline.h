// SPDX-License-Identifier: MIT
// primova/base/scanline.h - one horizontal run of pixels.
//
// A run covers (x, y) for x1 <= x <= x2; x1 > x2 covers nothing. A shape's
// coverage is a list of runs, walked front to back and never merged.
// trimScanlines clips a list to columns xMin..xMax-1 and rows yMin..yMax-1:
// rows outside are dropped, empty runs are dropped, and the ends are clamped,
// so a run wholly beside the range collapses onto the border column.
#pragma once

#include <cstdint>
#include <vector>

#include <primova/export.h>

namespace primova {

struct Scanline {
    Scanline(std::int32_t y, std::int32_t x1, std::int32_t x2) : y(y), x1(x1), x2(x2) {}
    std::int32_t y;
    std::int32_t x1;
    std::int32_t x2;
};

PRIMOVA_API bool operator==(const Scanline& first, const Scanline& second);
PRIMOVA_API bool operator!=(const Scanline& first, const Scanline& second);

PRIMOVA_API std::vector<Scanline> trimScanlines(const std::vector<Scanline>& lines, std::int32_t xMin,
                                                std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);

} // namespace primova
