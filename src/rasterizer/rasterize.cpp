// SPDX-License-Identifier: MIT
// rasterize.cpp - the runs each shape kind covers, clipped to the bounds.
//
// Every kind produces exactly what trimScanlines would make of its raw runs,
// but clips while emitting: rows outside the bounds are never generated and
// no intermediate run list is built. This runs for every candidate and every
// mutation of the search, which rasterizes into reused buffers through
// detail::rasterizeInto.
#include <primova/rasterizer/rasterizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "fatal_p.h"
#include "shape/kindtable_p.h"
#include "rasterizer/rasterizeinto_p.h"
#include "rasterizer/scanconvert_p.h"

namespace primova {
namespace {

using detail::ClipBounds;
using detail::IntPoint;
using detail::RasterScratch;
using pixel::PixelSet;

std::int32_t trunc(float value)
{
    return static_cast<std::int32_t>(value);
}

template <std::size_t N>
void polygonRuns(const std::array<std::pair<float, float>, N>& points, const ClipBounds& bounds,
                 std::vector<Scanline>& runs, RasterScratch& scratch)
{
    std::array<IntPoint, N> vertices;
    for (std::size_t i = 0; i < N; ++i)
        vertices[i] = IntPoint(trunc(points[i].first), trunc(points[i].second));
    detail::appendPolygonRuns(vertices.data(), N, runs, &bounds, scratch);
}

// Walks the segments between consecutive vertices (and from the last vertex
// to itself when `walkLastToItself`), emitting a one-pixel run for each pixel the first time
// it is met. Pixels on rows outside the bounds are dropped before the record
// is consulted: they never produce a run, and they are distinct from every
// pixel that does. Distinct pixels give distinct runs unless a column was
// clamped; the result tells whether none was. One record of pixels seen per
// thread (or per search) serves every path.
bool pathRuns(const IntPoint* vertices, std::size_t count, bool walkLastToItself, const ClipBounds& bounds,
              std::vector<Scanline>& runs, PixelSet& seen)
{
    if (count == 0)
        return true;
    const std::size_t segments = walkLastToItself ? count : count - 1;
    std::size_t length = 0;
    for (std::size_t i = 0; i < segments; ++i) {
        const IntPoint& from = vertices[i];
        const IntPoint& to = vertices[i + 1 < count ? i + 1 : i];
        length += detail::bresenhamLength(from.first, from.second, to.first, to.second);
    }
    runs.reserve(runs.size() + std::min<std::size_t>(length, 4096));
    seen.start(length);
    bool unclamped = true;
    for (std::size_t i = 0; i < segments; ++i) {
        const IntPoint& from = vertices[i];
        const IntPoint& to = vertices[i + 1 < count ? i + 1 : i];
        detail::walkBresenham(from.first, from.second, to.first, to.second, [&](std::int32_t x, std::int32_t y) {
            if (!bounds.rowInside(y) || !seen.insert(x, y))
                return;
            const std::int32_t clamped = bounds.clampX(x);
            unclamped = unclamped && clamped == x;
            runs.emplace_back(y, clamped, clamped);
        });
    }
    return unclamped;
}

} // namespace

namespace detail {

bool rasterizeInto(const Rectangle& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch&)
{
    runs.clear();
    const std::int32_t xa = trunc(std::min(shape.x1, shape.x2));
    const std::int32_t xb = trunc(std::max(shape.x1, shape.x2));
    const std::int32_t ya = trunc(std::min(shape.y1, shape.y2));
    const std::int32_t yb = trunc(std::max(shape.y1, shape.y2));
    const std::int64_t first = std::max<std::int64_t>(ya, bounds.yMin);
    const std::int64_t last = std::min<std::int64_t>(yb, std::int64_t(bounds.yMax) - 1);
    if (first > last || xa > xb)
        return true;
    const std::int32_t x1 = bounds.clampX(xa);
    const std::int32_t x2 = bounds.clampX(xb);
    runs.reserve(static_cast<std::size_t>(last - first + 1));
    for (std::int64_t y = first; y <= last; ++y)
        runs.emplace_back(static_cast<std::int32_t>(y), x1, x2);
    return true;
}

bool rasterizeInto(const RotatedRectangle& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch)
{
    runs.clear();
    std::array<std::pair<float, float>, 4> corners;
    cornerPoints(shape, corners.data());
    polygonRuns(corners, bounds, runs, scratch);
    return true;
}

bool rasterizeInto(const Triangle& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch)
{
    runs.clear();
    // Truncated vertices stay exact as floats, so the polygon sees them unchanged.
    const IntPoint vertices[3] = {IntPoint(trunc(shape.x1), trunc(shape.y1)),
                                  IntPoint(trunc(shape.x2), trunc(shape.y2)),
                                  IntPoint(trunc(shape.x3), trunc(shape.y3))};
    appendPolygonRuns(vertices, 3, runs, &bounds, scratch);
    return true;
}

bool rasterizeInto(const Ellipse& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch&)
{
    runs.clear();
    const std::int32_t xMin = bounds.xMin, yMin = bounds.yMin, xMax = bounds.xMax, yMax = bounds.yMax;
    const float ratio = shape.rx / shape.ry;
    if (!(shape.ry > 0.0f))
        return true;
    const std::int32_t cx = trunc(shape.x);
    const std::int32_t cy = trunc(shape.y);
    const std::int64_t rows = std::min<std::int64_t>(shape.ry < 2048.0f ? std::int64_t(shape.ry) * 2 + 1 : 4096,
                                                     std::int64_t(yMax) - yMin);
    if (rows > 0)
        runs.reserve(static_cast<std::size_t>(rows));
    for (std::int32_t dy = 0; static_cast<float>(dy) < shape.ry; ++dy) {
        const std::int64_t up = std::int64_t(cy) - dy;
        const std::int64_t down = std::int64_t(cy) + dy;
        const bool upInside = bounds.rowInside(up);
        const bool downInside = dy != 0 && bounds.rowInside(down);
        if (!upInside && !downInside) {
            // Both rows have left the bounds on their own sides: no later dy returns.
            if (up < yMin && down >= yMax)
                break;
            continue;
        }
        // dy * dy in 32-bit arithmetic (wrapping, not undefined, for absurd radii).
        const std::int32_t dySquared = static_cast<std::int32_t>(std::uint32_t(dy) * std::uint32_t(dy));
        const float s = shape.ry * shape.ry - static_cast<float>(dySquared);
        const std::int32_t dx = trunc(std::sqrt(s) * ratio);
        std::int32_t left = cx - dx;
        if (left < xMin)
            left = xMin;
        std::int32_t right = cx + dx;
        if (right >= xMax)
            right = xMax - 1;
        if (upInside)
            appendClipped(runs, static_cast<std::int32_t>(up), left, right, bounds);
        if (downInside)
            appendClipped(runs, static_cast<std::int32_t>(down), left, right, bounds);
    }
    // Rows cy - dy and cy + dy are distinct for every dy > 0 (in 64 bits).
    return true;
}

bool rasterizeInto(const RotatedEllipse& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch)
{
    runs.clear();
    std::array<std::pair<float, float>, 20> points;
    rotatedEllipsePoints(shape, points.size(), points.data());
    polygonRuns(points, bounds, runs, scratch);
    return true;
}

bool rasterizeInto(const Circle& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch&)
{
    runs.clear();
    const std::int32_t r = trunc(shape.r);
    if (r < 0)
        return true;
    const std::int32_t cx = trunc(shape.x);
    const std::int32_t cy = trunc(shape.y);
    // Only the rows inside the bounds survive clipping.
    const std::int64_t first = std::max<std::int64_t>(-std::int64_t(r), std::int64_t(bounds.yMin) - cy);
    const std::int64_t last = std::min<std::int64_t>(r, std::int64_t(bounds.yMax) - 1 - cy);
    if (first > last)
        return true;
    runs.reserve(static_cast<std::size_t>(last - first + 1));
    const std::int64_t rr = std::int64_t(r) * r;
    for (std::int64_t dy = first; dy <= last; ++dy) {
        // The largest w with w * w <= rr - dy * dy.
        const std::int64_t limit = rr - dy * dy;
        std::int64_t w = static_cast<std::int64_t>(std::sqrt(static_cast<double>(limit)));
        while (w * w > limit)
            --w;
        while ((w + 1) * (w + 1) <= limit)
            ++w;
        const std::int32_t left = bounds.clampX(static_cast<std::int32_t>(cx - w));
        const std::int32_t right = bounds.clampX(static_cast<std::int32_t>(cx + w));
        runs.emplace_back(static_cast<std::int32_t>(cy + dy), left, right);
    }
    return true;
}

bool rasterizeInto(const Line& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch&)
{
    runs.clear();
    const std::int32_t x1 = trunc(shape.x1);
    const std::int32_t y1 = trunc(shape.y1);
    const std::int32_t x2 = trunc(shape.x2);
    const std::int32_t y2 = trunc(shape.y2);
    runs.reserve(std::min<std::size_t>(bresenhamLength(x1, y1, x2, y2), 4096));
    // One walk never meets a pixel twice; only clamping can repeat one.
    bool unclamped = true;
    walkBresenham(x1, y1, x2, y2, [&](std::int32_t x, std::int32_t y) {
        if (!bounds.rowInside(y))
            return;
        const std::int32_t clamped = bounds.clampX(x);
        unclamped = unclamped && clamped == x;
        runs.emplace_back(y, clamped, clamped);
    });
    return unclamped;
}

bool rasterizeInto(const QuadraticBezier& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch)
{
    runs.clear();
    std::array<std::pair<float, float>, quadraticBezierSamples> points;
    quadraticBezierPoints(shape, points.data());
    std::array<IntPoint, quadraticBezierSamples> samples;
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = IntPoint(trunc(points[i].first), trunc(points[i].second));
    return pathRuns(samples.data(), samples.size(), false, bounds, runs, scratch.seen);
}

bool rasterizeInto(const Polyline& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch)
{
    runs.clear();
    std::vector<IntPoint>& vertices = scratch.vertices;
    vertices.clear();
    for (const auto& point : shape.points)
        vertices.emplace_back(trunc(point.first), trunc(point.second));
    return pathRuns(vertices.data(), vertices.size(), true, bounds, runs, scratch.seen);
}

} // namespace detail

#define PRIMOVA_RASTERIZE(Kind)                                                                                   \
    std::vector<Scanline> rasterize(const Kind& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, \
                                    std::int32_t yMax)                                                          \
    {                                                                                                           \
        std::vector<Scanline> runs;                                                                             \
        detail::rasterizeInto(shape, ClipBounds{xMin, yMin, xMax, yMax}, runs, detail::threadRasterScratch());  \
        return runs;                                                                                            \
    }

PRIMOVA_RASTERIZE(Rectangle)
PRIMOVA_RASTERIZE(RotatedRectangle)
PRIMOVA_RASTERIZE(Triangle)
PRIMOVA_RASTERIZE(Ellipse)
PRIMOVA_RASTERIZE(RotatedEllipse)
PRIMOVA_RASTERIZE(Circle)
PRIMOVA_RASTERIZE(Line)
PRIMOVA_RASTERIZE(QuadraticBezier)
PRIMOVA_RASTERIZE(Polyline)

#undef PRIMOVA_RASTERIZE

std::vector<Scanline> rasterize(const Shape& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax,
                                std::int32_t yMax)
{
    std::vector<Scanline> runs;
    if (!detail::visitShape(shape, [&](const auto& s) { runs = rasterize(s, xMin, yMin, xMax, yMax); }))
        PRIMOVA_CHECK(0 && "Bad shape type");
    return runs;
}

} // namespace primova
