// SPDX-License-Identifier: MIT
// queries.cpp - overlap, containment and pixel lists, decided on runs.
//
// The answers follow the rasterized runs, not the analytic outlines, so they
// agree with what the optimiser would actually paint. Runs are compared one
// by one and never merged: touching runs are not joined into a longer one.
#include <primova/rasterizer/rasterizer.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace primova {

bool scanlinesOverlap(const std::vector<Scanline>& first, const std::vector<Scanline>& second)
{
    for (const Scanline& p : first) {
        for (const Scanline& q : second) {
            // Inclusive ends: runs that share a single column overlap.
            if (p.y == q.y && p.x1 <= q.x2 && p.x2 >= q.x1) {
                return true;
            }
        }
    }
    return false;
}

bool scanlinesContain(const std::vector<Scanline>& first, const std::vector<Scanline>& second)
{
    for (const Scanline& p : second) {
        bool covered = false;
        for (const Scanline& q : first) {
            if (q.y == p.y && q.x1 <= p.x1 && q.x2 >= p.x2) {
                covered = true;
                break;
            }
        }
        if (!covered) {
            return false;
        }
    }
    return true;
}

bool shapesOverlap(const Shape& first, const Shape& second, std::int32_t xMin, std::int32_t yMin,
                   std::int32_t xMax, std::int32_t yMax)
{
    const std::vector<Scanline> firstLines = rasterize(first, xMin, yMin, xMax, yMax);
    const std::vector<Scanline> secondLines = rasterize(second, xMin, yMin, xMax, yMax);
    return scanlinesOverlap(firstLines, secondLines);
}

bool shapeContains(const Shape& container, const Shape& contained, std::int32_t xMin, std::int32_t yMin,
                   std::int32_t xMax, std::int32_t yMax)
{
    const std::vector<Scanline> containerLines = rasterize(container, xMin, yMin, xMax, yMax);
    const std::vector<Scanline> containedLines = rasterize(contained, xMin, yMin, xMax, yMax);
    return scanlinesContain(containerLines, containedLines);
}

std::vector<std::pair<std::int32_t, std::int32_t>> shapeToPixels(const Shape& shape, std::int32_t xMin,
                                                                 std::int32_t yMin, std::int32_t xMax,
                                                                 std::int32_t yMax)
{
    const std::vector<Scanline> lines = rasterize(shape, xMin, yMin, xMax, yMax);

    std::size_t count = 0;
    for (const Scanline& line : lines) {
        if (line.x1 <= line.x2) {
            count += static_cast<std::size_t>(static_cast<std::int64_t>(line.x2) - line.x1 + 1);
        }
    }

    std::vector<std::pair<std::int32_t, std::int32_t>> pixels;
    pixels.reserve(count);
    for (const Scanline& line : lines) {
        // A 64-bit counter so that a run ending at the largest column still stops.
        for (std::int64_t x = line.x1; x <= line.x2; ++x) {
            pixels.emplace_back(static_cast<std::int32_t>(x), line.y);
        }
    }
    return pixels;
}

} // namespace primova
