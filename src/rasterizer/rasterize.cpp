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
#include "rasterizer/rowwalk_p.h"
#include "rasterizer/scanconvert_p.h"
#include "rasterizer/truncate_p.h"

namespace primova {
namespace {

using detail::ClipBounds;
using detail::IntPoint;
using detail::RasterScratch;
using detail::truncHeld;
using pixel::PixelSet;

template <std::size_t N>
void polygonRuns(const std::array<std::pair<float, float>, N>& points, const ClipBounds& bounds,
                 std::vector<Scanline>& runs, RasterScratch& scratch)
{
    if (!detail::allFinite(points.data(), N))
        return;
    std::array<IntPoint, N> vertices;
    for (std::size_t i = 0; i < N; ++i)
        vertices[i] = IntPoint(truncHeld(points[i].first), truncHeld(points[i].second));
    detail::appendPolygonRuns(vertices.data(), N, runs, &bounds, scratch);
}

// Pixels of a stroked kind more than this many columns beside the bounds
// are dropped; nearer ones collapse onto the border column as before. That
// bounds the work by the bounds; the shapes the search makes stay far
// closer. A border pixel blended 255 times with one colour has reached its
// fixed point (the blend's integer steps converge within 255), so a row of
// a stroke that runs from the bounds on past the margin still draws the
// same; only rows that lie beside the bounds and reach past the margin draw
// fewer blends of the border pixel, or none.
constexpr std::int64_t strokeMargin = 256;

// The most pixels the walk of one segment can leave inside the rows of the
// bounds and within strokeMargin of their columns.
std::uint64_t pixelsNear(const IntPoint& from, const IntPoint& to, const ClipBounds& bounds)
{
    const std::uint64_t ax = static_cast<std::uint64_t>(std::llabs(std::int64_t(to.first) - from.first));
    const std::uint64_t ay = static_cast<std::uint64_t>(std::llabs(std::int64_t(to.second) - from.second));
    const std::int64_t columns = std::max<std::int64_t>(std::int64_t(bounds.xMax) - bounds.xMin, 0) + 2 * strokeMargin;
    const std::int64_t rows = std::max<std::int64_t>(std::int64_t(bounds.yMax) - bounds.yMin, 0);
    return ax >= ay ? std::min<std::uint64_t>(ax + 1, std::uint64_t(columns)) : std::min<std::uint64_t>(ay + 1, std::uint64_t(rows));
}

// Walks the segments between consecutive vertices (and from the last vertex
// to itself when `walkLastToItself`), emitting a one-pixel run for each pixel
// on a row of the bounds and within strokeMargin of their columns; with
// `seen`, only the first time it is met. Pixels outside are dropped before
// the record is consulted. Distinct pixels give distinct runs unless a
// column was clamped; the result tells whether none was. One record of
// pixels seen per thread (or per search) serves every path.
bool pathRuns(const IntPoint* vertices, std::size_t count, bool walkLastToItself, const ClipBounds& bounds,
              std::vector<Scanline>& runs, PixelSet* seen)
{
    if (count == 0 || bounds.yMin >= bounds.yMax)
        return true;
    const std::size_t segments = walkLastToItself ? count : count - 1;
    std::uint64_t pixels = 0;
    for (std::size_t i = 0; i < segments; ++i)
        pixels += pixelsNear(vertices[i], vertices[i + 1 < count ? i + 1 : i], bounds);
    // Rows times columns, 2^64 - 1 where that does not fit (the full 32-bit bounds).
    const std::uint64_t rows = std::uint64_t(std::int64_t(bounds.yMax) - bounds.yMin);
    const std::uint64_t columns =
        std::uint64_t(std::max<std::int64_t>(std::int64_t(bounds.xMax) - bounds.xMin, 0) + 2 * strokeMargin);
    const std::uint64_t area = columns > UINT64_MAX / rows ? UINT64_MAX : rows * columns;
    pixels = std::min(pixels, area);
    runs.reserve(runs.size() + static_cast<std::size_t>(std::min<std::uint64_t>(pixels, 4096)));
    if (seen)
        seen->start(static_cast<std::size_t>(pixels));
    const std::int64_t left = std::int64_t(bounds.xMin) - strokeMargin;
    const std::int64_t right = std::int64_t(bounds.xMax) - 1 + strokeMargin;
    bool unclamped = true;
    auto emit = [&](std::int32_t x, std::int32_t y) {
        if (seen && !seen->insert(x, y))
            return;
        const std::int32_t clamped = bounds.clampX(x);
        unclamped = unclamped && clamped == x;
        runs.emplace_back(y, clamped, clamped);
    };
    for (std::size_t i = 0; i < segments; ++i) {
        const IntPoint& from = vertices[i];
        const IntPoint& to = vertices[i + 1 < count ? i + 1 : i];
        detail::walkRowsBetween(from.first, from.second, to.first, to.second, bounds.yMin,
                                std::int64_t(bounds.yMax) - 1, [&](std::int32_t y, std::int32_t first, std::int32_t last) {
            // The row's pixels in walk order, those near the bounds only.
            if (first <= last) {
                for (std::int64_t x = std::max<std::int64_t>(first, left), end = std::min<std::int64_t>(last, right);
                     x <= end; ++x)
                    emit(static_cast<std::int32_t>(x), y);
            } else {
                for (std::int64_t x = std::min<std::int64_t>(first, right), end = std::max<std::int64_t>(last, left);
                     x >= end; --x)
                    emit(static_cast<std::int32_t>(x), y);
            }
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
    if (!allFinite({shape.x1, shape.y1, shape.x2, shape.y2}))
        return true;
    const std::int32_t xa = truncHeld(std::min(shape.x1, shape.x2));
    const std::int32_t xb = truncHeld(std::max(shape.x1, shape.x2));
    const std::int32_t ya = truncHeld(std::min(shape.y1, shape.y2));
    const std::int32_t yb = truncHeld(std::max(shape.y1, shape.y2));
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
    if (!allFinite({shape.x1, shape.y1, shape.x2, shape.y2, shape.angle}))
        return true;
    std::array<std::pair<float, float>, 4> corners;
    cornerPoints(shape, corners.data());
    polygonRuns(corners, bounds, runs, scratch);
    return true;
}

bool rasterizeInto(const Triangle& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch)
{
    runs.clear();
    const std::array<std::pair<float, float>, 3> points = {
        std::pair<float, float>(shape.x1, shape.y1), std::pair<float, float>(shape.x2, shape.y2),
        std::pair<float, float>(shape.x3, shape.y3)};
    // Truncated vertices stay exact as floats, so the polygon sees them unchanged.
    polygonRuns(points, bounds, runs, scratch);
    return true;
}

bool rasterizeInto(const Ellipse& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch&)
{
    runs.clear();
    if (!allFinite({shape.x, shape.y, shape.rx, shape.ry}) || !(shape.ry > 0.0f) || bounds.yMin >= bounds.yMax)
        return true;
    const float ratio = shape.rx / shape.ry;
    const std::int64_t cx = truncHeld(shape.x);
    const std::int64_t cy = truncHeld(shape.y);
    // Only the distances dy at which a row cy - dy or cy + dy lies inside
    // the bounds matter: from the nearest such row to the farthest.
    const std::int64_t top = bounds.yMin, bottom = std::int64_t(bounds.yMax) - 1;
    const std::int64_t nearest = cy < top ? top - cy : (cy > bottom ? cy - bottom : 0);
    const std::int64_t farthest = std::max(cy - top, bottom - cy);
    const std::int64_t rows = std::min<std::int64_t>(shape.ry < 2048.0f ? std::int64_t(shape.ry) * 2 + 1 : 4096,
                                                     bottom - top + 1);
    runs.reserve(static_cast<std::size_t>(rows));
    for (std::int64_t dy = nearest; dy <= farthest && static_cast<float>(dy) < shape.ry; ++dy) {
        const std::int64_t up = cy - dy;
        const std::int64_t down = cy + dy;
        const bool upInside = bounds.rowInside(up);
        const bool downInside = dy != 0 && bounds.rowInside(down);
        if (!upInside && !downInside)
            continue;
        // dy * dy in 32-bit arithmetic (wrapping, not undefined, for absurd radii).
        const std::int32_t dySquared = static_cast<std::int32_t>(std::uint32_t(dy) * std::uint32_t(dy));
        const float s = shape.ry * shape.ry - static_cast<float>(dySquared);
        const float half = std::sqrt(s) * ratio;
        // A negative s (wrapped squares only) or an infinite ratio gives no half-width.
        if (std::isnan(half))
            continue;
        const std::int64_t dx = truncHeld(half);
        const std::int64_t left = std::max<std::int64_t>(cx - dx, bounds.xMin);
        const std::int64_t right = std::min<std::int64_t>(cx + dx, std::int64_t(bounds.xMax) - 1);
        if (left > right)
            continue;
        // Each end is clamped on its own side, so both lie inside the columns now.
        if (upInside)
            runs.emplace_back(static_cast<std::int32_t>(up), static_cast<std::int32_t>(left),
                              static_cast<std::int32_t>(right));
        if (downInside)
            runs.emplace_back(static_cast<std::int32_t>(down), static_cast<std::int32_t>(left),
                              static_cast<std::int32_t>(right));
    }
    // Rows cy - dy and cy + dy are distinct for every dy > 0 (in 64 bits).
    return true;
}

bool rasterizeInto(const RotatedEllipse& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch)
{
    runs.clear();
    if (!allFinite({shape.x, shape.y, shape.rx, shape.ry, shape.angle}))
        return true;
    std::array<std::pair<float, float>, 20> points;
    rotatedEllipsePoints(shape, points.size(), points.data());
    polygonRuns(points, bounds, runs, scratch);
    return true;
}

bool rasterizeInto(const Circle& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch&)
{
    runs.clear();
    if (!allFinite({shape.x, shape.y, shape.r}))
        return true;
    const std::int64_t r = truncHeld(shape.r);
    if (r < 0)
        return true;
    const std::int64_t cx = truncHeld(shape.x);
    const std::int64_t cy = truncHeld(shape.y);
    // Only the rows inside the bounds survive clipping.
    const std::int64_t first = std::max<std::int64_t>(-r, std::int64_t(bounds.yMin) - cy);
    const std::int64_t last = std::min<std::int64_t>(r, std::int64_t(bounds.yMax) - 1 - cy);
    if (first > last)
        return true;
    runs.reserve(static_cast<std::size_t>(last - first + 1));
    const std::int64_t rr = r * r;
    for (std::int64_t dy = first; dy <= last; ++dy) {
        // The largest w with w * w <= rr - dy * dy.
        const std::int64_t limit = rr - dy * dy;
        std::int64_t w = static_cast<std::int64_t>(std::sqrt(static_cast<double>(limit)));
        while (w * w > limit)
            --w;
        while ((w + 1) * (w + 1) <= limit)
            ++w;
        // The clamp of trimScanlines, in 64 bits: upper limit first, then lower.
        auto clamp = [&](std::int64_t x) {
            return static_cast<std::int32_t>(
                std::max<std::int64_t>(std::min<std::int64_t>(x, std::int64_t(bounds.xMax) - 1), bounds.xMin));
        };
        runs.emplace_back(static_cast<std::int32_t>(cy + dy), clamp(cx - w), clamp(cx + w));
    }
    return true;
}

bool rasterizeInto(const Line& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch&)
{
    runs.clear();
    if (!allFinite({shape.x1, shape.y1, shape.x2, shape.y2}))
        return true;
    const IntPoint ends[2] = {IntPoint(truncHeld(shape.x1), truncHeld(shape.y1)),
                              IntPoint(truncHeld(shape.x2), truncHeld(shape.y2))};
    // One walk never meets a pixel twice; only clamping can repeat one.
    return pathRuns(ends, 2, false, bounds, runs, nullptr);
}

bool rasterizeInto(const QuadraticBezier& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch)
{
    runs.clear();
    std::array<std::pair<float, float>, quadraticBezierSamples> points;
    quadraticBezierPoints(shape, points.data());
    if (!allFinite(points.data(), points.size()))
        return true;
    std::array<IntPoint, quadraticBezierSamples> samples;
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = IntPoint(truncHeld(points[i].first), truncHeld(points[i].second));
    return pathRuns(samples.data(), samples.size(), false, bounds, runs, &scratch.seen);
}

bool rasterizeInto(const Polyline& shape, const ClipBounds& bounds, std::vector<Scanline>& runs,
                   RasterScratch& scratch)
{
    runs.clear();
    if (!allFinite(shape.points.data(), shape.points.size()))
        return true;
    std::vector<IntPoint>& vertices = scratch.vertices;
    vertices.clear();
    for (const auto& point : shape.points)
        vertices.emplace_back(truncHeld(point.first), truncHeld(point.second));
    return pathRuns(vertices.data(), vertices.size(), true, bounds, runs, &scratch.seen);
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
