// SPDX-License-Identifier: MIT
// scanconvert_p.h - allocation-free building blocks shared by the scan
// converters and the shape rasterizers.
//
// The public functions in rasterizer.h return fresh vectors; the rasterizers
// call these kernels instead, which walk into callbacks or caller-owned
// buffers, so a rasterize call allocates little beyond its result.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <primova/base/scanline.h>
#include <primova/shape/quadraticbezier.h>
#include <primova/shape/rotatedellipse.h>
#include <primova/shape/rotatedrectangle.h>

#include "base/clipbounds_p.h"
#include "pixel/pixelset_p.h"

namespace primova {
namespace detail {

using IntPoint = std::pair<std::int32_t, std::int32_t>;

// Calls emit(x, y) for every pixel from (x1, y1) to (x2, y2), both included.
// Stepping the minor axis on a zero error only for a positive major step makes
// the walk from either end cover the same pixels.
template <typename Emit>
inline void walkBresenham(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Emit&& emit)
{
    // 64-bit deltas and error: any two 32-bit points walk without overflow.
    const std::int64_t dx = std::int64_t(x2) - x1;
    const std::int64_t dy = std::int64_t(y2) - y1;
    const std::int32_t ix = (dx > 0) - (dx < 0);
    const std::int32_t iy = (dy > 0) - (dy < 0);
    const std::int64_t ddx = 2 * (dx < 0 ? -dx : dx);
    const std::int64_t ddy = 2 * (dy < 0 ? -dy : dy);
    std::int32_t x = x1;
    std::int32_t y = y1;
    emit(x, y);
    if (ddx >= ddy) {
        std::int64_t err = ddy - ddx / 2;
        while (x != x2) {
            if (err > 0 || (err == 0 && ix > 0)) {
                y += iy;
                err -= ddx;
            }
            err += ddy;
            x += ix;
            emit(x, y);
        }
    } else {
        std::int64_t err = ddx - ddy / 2;
        while (y != y2) {
            if (err > 0 || (err == 0 && iy > 0)) {
                x += ix;
                err -= ddy;
            }
            err += ddx;
            y += iy;
            emit(x, y);
        }
    }
}

// Number of pixels walkBresenham emits for the segment.
inline std::size_t bresenhamLength(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    const std::int64_t dx = std::int64_t(x2) - x1;
    const std::int64_t dy = std::int64_t(y2) - y1;
    return static_cast<std::size_t>(std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy)) + 1;
}


// The reusable buffers of the rasterizers. A search owns one; the public
// functions use the calling thread's.
struct RasterScratch {
    // The rows' extents of the plain polygon conversion, and of the fast
    // one, each row's leftmost and rightmost pixel side by side.
    std::vector<std::int32_t> left;
    std::vector<std::int32_t> right;
    std::vector<std::int32_t> extents;
    std::vector<IntPoint> vertices;
    // The pixels a path has met, so that each is emitted once, in the order
    // of its first visit.
    pixel::PixelSet seen;
};

RasterScratch& threadRasterScratch();

// Scan converts the closed outline through the (already truncated) vertices:
// one run per row from its leftmost to its rightmost outline pixel, ascending
// y. With bounds, only rows inside them are produced and the runs are clipped
// as by trimScanlines; without, the runs are raw.
void appendPolygonRuns(const IntPoint* vertices, std::size_t count, std::vector<Scanline>& out,
                       const ClipBounds* bounds, RasterScratch& scratch);

// The four corners of getCornerPoints, written into corners[0..3].
void cornerPoints(const RotatedRectangle& rectangle, std::pair<float, float>* corners);

// The count outline points of getPointsOnRotatedEllipse, written into points[0..count-1].
void rotatedEllipsePoints(const RotatedEllipse& ellipse, std::uint64_t count, std::pair<float, float>* points);

// The samples of a quadratic bezier that the rasterizer joins: t = i / 20 for
// i = 0..20, start to end. Inline: the search samples every curve it tries.
constexpr std::size_t quadraticBezierSamples = 21;

inline void quadraticBezierPoints(const QuadraticBezier& curve, std::pair<float, float>* points)
{
    // u^2 start + 2ut control + t^2 end, in this order of operations.
    for (int i = 0; i <= 20; ++i) {
        const float t = static_cast<float>(i) / 20.0f;
        const float u = 1.0f - t;
        points[i].first = ((curve.x2 * t + curve.cx * u) * t) + ((curve.x1 * u + curve.cx * t) * u);
        points[i].second = ((curve.y2 * t + curve.cy * u) * t) + ((curve.y1 * u + curve.cy * t) * u);
    }
}

} // namespace detail
} // namespace primova
