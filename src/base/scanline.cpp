// SPDX-License-Identifier: MIT
// scanline.cpp - run comparison and clipping.
#include <primova/base/scanline.h>

#include <algorithm>

namespace primova {

bool operator==(const Scanline& first, const Scanline& second)
{
    return first.y == second.y && first.x1 == second.x1 && first.x2 == second.x2;
}

bool operator!=(const Scanline& first, const Scanline& second)
{
    return !(first == second);
}

std::vector<Scanline> trimScanlines(const std::vector<Scanline>& lines, std::int32_t xMin, std::int32_t yMin,
                                    std::int32_t xMax, std::int32_t yMax)
{
    std::vector<Scanline> trimmed;
    trimmed.reserve(lines.size());
    for (const Scanline& line : lines) {
        if (line.y < yMin || line.y >= yMax || line.x1 > line.x2)
            continue;
        // Upper clamp first, then lower: a run wholly left of the range
        // collapses onto xMin, one wholly right onto xMax - 1.
        const std::int32_t x1 = std::max(std::min(line.x1, xMax - 1), xMin);
        const std::int32_t x2 = std::max(std::min(line.x2, xMax - 1), xMin);
        trimmed.emplace_back(line.y, x1, x2);
    }
    return trimmed;
}

} // namespace primova
