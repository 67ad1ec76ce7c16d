// SPDX-License-Identifier: MIT
// scanconvert.cpp - line walks, the public polygon scan conversion and the
// outline points of the rotated kinds.
//
// All geometry is single precision in a fixed order of operations: the
// truncated results decide which pixels a shape covers, and they must come
// out the same on every build.
#include <primova/rasterizer/rasterizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "fatal_p.h"
#include "rasterizer/scanconvert_p.h"
#include "rasterizer/truncate_p.h"
#include "shape/kindtable_p.h"

namespace primova {
namespace {

using Points = std::vector<std::pair<float, float>>;

// A line's path is just its two end points, with no sampling. getStrokePath reaches these
// overloads through visitShape, which passes the concrete kind, so overload resolution alone picks
// the path.
Points strokePath(const Line& line)
{
    return {{line.x1, line.y1}, {line.x2, line.y2}};
}

Points strokePath(const QuadraticBezier& curve)
{
    // Sized before the call because quadraticBezierPoints writes indices 0 to 20 unconditionally
    // and never grows its target.
    Points path(detail::quadraticBezierSamples);
    detail::quadraticBezierPoints(curve, path.data());
    return path;
}

Points strokePath(const Polyline& polyline)
{
    return polyline.points;
}

// A filled kind follows no path.
template <typename T>
Points strokePath(const T&)
{
    // The non-template overloads win for the kinds they name, so only the others arrive here. A
    // new stroked kind without its own overload stops the build instead of yielding an empty path.
    static_assert(!detail::KindTraits<T>::stroked, "every stroked kind has its path");
    return {};
}

} // namespace

namespace detail {

// One scratch per thread, so the public functions need no lock. The reference lasts as long as the
// thread, but the next conversion on that thread overwrites the contents: keep nothing in it
// across calls.
RasterScratch& threadRasterScratch()
{
    thread_local RasterScratch scratch;
    return scratch;
}

void cornerPoints(const RotatedRectangle& rectangle, std::pair<float, float>* corners)
{
    // fmin/fmax: a NaN coordinate loses to the other one.
    const float xmin = std::fmin(rectangle.x1, rectangle.x2);
    const float xmax = std::fmax(rectangle.x1, rectangle.x2);
    const float ymin = std::fmin(rectangle.y1, rectangle.y2);
    const float ymax = std::fmax(rectangle.y1, rectangle.y2);
    // The corners are turned as offsets from the centre. For (0, 0) to (4, 2) the centre is (2, 1)
    // and the offsets are -2, 2 and -1, 1; at angle 0 they come back as (0, 0), (4, 0), (4, 2),
    // (0, 2).
    const float cx = (xmax + xmin) * 0.5f;
    const float cy = (ymax + ymin) * 0.5f;
    const float ox1 = xmin - cx;
    const float ox2 = xmax - cx;
    const float oy1 = ymin - cy;
    const float oy2 = ymax - cy;
    // 3.141, not pi: the covered pixels depend on these exact values.
    const float theta = (3.141f * rectangle.angle) / 180.0f;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    auto turn = [&](float ox, float oy) {
        return std::pair<float, float>((ox * c - oy * s) + cx, (ox * s + oy * c) + cy);
    };
    // Neighbouring entries share an edge, so joining the four in order and closing the outline
    // traces the rectangle without crossing itself.
    corners[0] = turn(ox1, oy1);
    corners[1] = turn(ox2, oy1);
    corners[2] = turn(ox2, oy2);
    corners[3] = turn(ox1, oy2);
}

namespace {

// cos and sin of the sample angle of point i of count points.
std::pair<float, float> sampleDirection(std::uint64_t i, std::uint64_t count)
{
    // For 20 points the step is 18 degrees, so point 5 lies at 90 * 0.01745 = 1.5705 radians. The
    // rounded factor is part of the result: a more exact one could move a truncated pixel.
    const float step = 360.0f / static_cast<float>(count);
    const float t = (static_cast<float>(i) * step) * 0.01745f;
    return {std::cos(t), std::sin(t)};
}

// The rasterizer always asks for 20 points; their sample angles depend on
// the count only, so their cosines and sines are computed once.
constexpr std::uint64_t rasterPointCount = 20;

const std::pair<float, float>* rasterDirections()
{
    // A function-local static is initialized once even when several threads arrive together, and
    // is only read afterwards. It is filled by sampleDirection itself, so cached and direct points
    // agree.
    static const auto table = [] {
        std::array<std::pair<float, float>, rasterPointCount> directions;
        for (std::uint64_t i = 0; i < rasterPointCount; ++i)
            directions[i] = sampleDirection(i, rasterPointCount);
        return directions;
    }();
    return table.data();
}

} // namespace

void rotatedEllipsePoints(const RotatedEllipse& ellipse, std::uint64_t count, std::pair<float, float>* points)
{
    if (count == 0)
        return;
    const float theta = 0.01745f * ellipse.angle;
    const float cr = std::cos(theta);
    const float sr = std::sin(theta);
    const std::pair<float, float>* const cached = count == rasterPointCount ? rasterDirections() : nullptr;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::pair<float, float> direction = cached ? cached[i] : sampleDirection(i, count);
        const float a = direction.first * ellipse.rx;
        const float b = direction.second * ellipse.ry;
        // Scaled to the radii first, then turned, then moved to the centre; turning before scaling
        // would stretch the ellipse along the wrong axes.
        points[i] = std::pair<float, float>((a * cr - sr * b) + ellipse.x, (cr * b + a * sr) + ellipse.y);
    }
}

} // namespace detail

std::vector<std::pair<std::int32_t, std::int32_t>> bresenham(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                                             std::int32_t y2)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
    // Exact, not an estimate: the walk emits one pixel per major step plus the first. From (0, 0)
    // to (5, 2) that is 6.
    points.reserve(detail::bresenhamLength(x1, y1, x2, y2));
    detail::walkBresenham(x1, y1, x2, y2, [&points](std::int32_t x, std::int32_t y) { points.emplace_back(x, y); });
    return points;
}

namespace {

std::vector<Scanline> polygonRuns(const std::vector<std::pair<float, float>>& points, const detail::ClipBounds* bounds)
{
    std::vector<Scanline> runs;
    // Must come before truncHeld: a NaN fails both of its range comparisons and would reach the
    // integer conversion, which is undefined for it.
    if (!detail::allFinite(points.data(), points.size()))
        return runs;
    detail::RasterScratch& scratch = detail::threadRasterScratch();
    std::vector<detail::IntPoint>& vertices = scratch.vertices;
    // Clearing keeps the capacity, so later polygons on this thread reuse the storage.
    vertices.clear();
    for (const auto& point : points)
        vertices.emplace_back(detail::truncHeld(point.first), detail::truncHeld(point.second));
    detail::appendPolygonRuns(vertices.data(), vertices.size(), runs, bounds, scratch);
    return runs;
}

} // namespace

std::vector<Scanline> scanlinesForPolygon(const std::vector<std::pair<float, float>>& points)
{
    return polygonRuns(points, nullptr);
}

std::vector<Scanline> scanlinesForPolygon(const std::vector<std::pair<float, float>>& points, std::int32_t xMin,
                                          std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    const detail::ClipBounds bounds{xMin, yMin, xMax, yMax};
    return polygonRuns(points, &bounds);
}

std::vector<std::pair<float, float>> getCornerPoints(const RotatedRectangle& rectangle)
{
    // cornerPoints writes exactly four entries through the pointer, so the vector needs its full
    // size first.
    std::vector<std::pair<float, float>> corners(4);
    detail::cornerPoints(rectangle, corners.data());
    return corners;
}

std::vector<std::pair<float, float>> getPointsOnRotatedEllipse(const RotatedEllipse& ellipse, std::uint64_t count)
{
    std::vector<std::pair<float, float>> points(count);
    detail::rotatedEllipsePoints(ellipse, count, points.data());
    return points;
}

std::vector<std::pair<float, float>> getStrokePath(const Shape& shape)
{
    Points path;
    // Filled kinds are visited too and leave the path empty; only a shape that visitShape does not
    // accept reaches the check.
    if (!detail::visitShape(shape, [&](const auto& s) { path = strokePath(s); }))
        PRIMOVA_CHECK(0 && "Bad shape type");
    return path;
}

std::vector<Points> getStrokeBands(const Points& path, float width)
{
    // Half the distance between the outermost pixel centres: width 3 gives 1, and width 1 or less
    // gives 0, which collapses each band onto the path itself.
    const float half = std::max(0.0f, (width - 1.0f) * 0.5f);
    std::vector<Points> bands;
    bands.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto p = path[i];
        // The last point is paired with itself, so a path of n points gives n bands: n - 1
        // segments and a closing square at the end.
        const auto q = path[std::min(i + 1, path.size() - 1)];
        const float dx = q.first - p.first, dy = q.second - p.second;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Taken by the last point and by repeated points. The square stands in for a band with no
        // direction and avoids dividing by zero below.
        if (length == 0.0f) {
            bands.push_back({{p.first - half, p.second - half},
                             {p.first + half, p.second - half},
                             {p.first + half, p.second + half},
                             {p.first - half, p.second + half}});
            continue;
        }
        // The segment's direction turned a quarter and scaled to half. For (0, 0) to (4, 0) with
        // width 3 it is (0, 1), giving the corners (0, 1), (4, 1), (4, -1), (0, -1).
        const float nx = -dy / length * half, ny = dx / length * half;
        bands.push_back({{p.first + nx, p.second + ny},
                         {q.first + nx, q.second + ny},
                         {q.first - nx, q.second - ny},
                         {p.first - nx, p.second - ny}});
    }
    return bands;
}

} // namespace primova
