// SPDX-License-Identifier: MIT
// previousrasterizer.cpp - see previousrasterizer.h. The shape of the code
// follows the library's before the change, with its pixel set replaced by
// an ordered set.
#include "previousrasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <set>
#include <utility>

namespace primova_test {
namespace {

using primova::Scanline;
using IntPoint = std::pair<std::int32_t, std::int32_t>;
using Runs = std::vector<Scanline>;

// Turns a shape into horizontal runs inside a clip box whose maximum sides are exclusive. The
// entry point clears a per-thread flag, picks a filler or stroke walker by the shape's type, and
// reports through the flag whether a conversion failed. Coordinates are cut to whole pixels before
// polygon and stroke edges are stepped in integers. Polygons keep the outermost columns of each
// row, while strokes give one run per pixel in walking order.
struct Clip {
    std::int32_t xMin, yMin, xMax, yMax;
    bool rowInside(std::int64_t y) const { return y >= yMin && y < yMax; }
    // With xMin 0 and xMax 10, -5 becomes 0 and 12 becomes 9, so a run wholly to one side folds
    // onto the edge column instead of vanishing.
    std::int32_t clampX(std::int32_t x) const { return std::max(std::min(x, xMax - 1), xMin); }
};

// Set when a conversion would have been undefined (NaN or out of range);
// the result is then meaningless.
thread_local bool undefined = false;

std::int32_t trunc(float value)
{
    // The lower bound is the next float below -2^31, so -2^31 itself still passes the strict test.
    // The negated form makes NaN fail as well.
    if (!(value > -2147483904.0f && value < 2147483648.0f)) {
        undefined = true;
        return 0;
    }
    return static_cast<std::int32_t>(value);
}

// Bresenham stepping that emits both ends; equal ends emit a single pixel. The error term is kept
// doubled so that halves stay whole numbers.
template <typename Emit>
void walk(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Emit&& emit)
{
    const std::int32_t dx = x2 - x1, dy = y2 - y1;
    const std::int32_t ix = (dx > 0) - (dx < 0), iy = (dy > 0) - (dy < 0);
    const std::int32_t ddx = 2 * (dx < 0 ? -dx : dx), ddy = 2 * (dy < 0 ? -dy : dy);
    std::int32_t x = x1, y = y1;
    emit(x, y);
    if (ddx >= ddy) {
        std::int32_t err = ddy - ddx / 2;
        while (x != x2) {
            // A tie moves the minor axis only when the major one runs forward, so both directions
            // cover the same pixels: (0,0) to (2,1) and its reverse both pass through (1,1).
            if (err > 0 || (err == 0 && ix > 0)) {
                y += iy;
                err -= ddx;
            }
            err += ddy;
            x += ix;
            emit(x, y);
        }
    } else {
        std::int32_t err = ddx - ddy / 2;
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

void appendClipped(Runs& out, std::int32_t y, std::int32_t x1, std::int32_t x2, const Clip& clip)
{
    // The order check must come before clamping: with xMax 10, a reversed span 12..10 would clamp
    // to 9..9 and look valid.
    if (!clip.rowInside(y) || x1 > x2)
        return;
    out.emplace_back(y, clip.clampX(x1), clip.clampX(x2));
}

// Each row gets one run from its leftmost to its rightmost edge pixel, so notches in a concave
// outline are filled too.
void polygon(const IntPoint* vertices, std::size_t count, Runs& out, const Clip& clip)
{
    if (count == 0)
        return;
    std::int32_t minY = vertices[0].second, maxY = minY;
    for (std::size_t i = 1; i < count; ++i) {
        minY = std::min(minY, vertices[i].second);
        maxY = std::max(maxY, vertices[i].second);
    }
    const std::int64_t firstRow = std::max<std::int64_t>(minY, clip.yMin);
    const std::int64_t lastRow = std::min<std::int64_t>(maxY, std::int64_t(clip.yMax) - 1);
    if (firstRow > lastRow)
        return;
    const std::uint64_t rows = static_cast<std::uint64_t>(lastRow - firstRow) + 1;
    // These extremes lose to the first pixel recorded; a row no edge touches keeps left above
    // right and is skipped below.
    std::vector<std::int32_t> left(rows, std::numeric_limits<std::int32_t>::max());
    std::vector<std::int32_t> right(rows, std::numeric_limits<std::int32_t>::min());
    for (std::size_t i = 0; i < count; ++i) {
        const IntPoint& from = vertices[i];
        const IntPoint& to = vertices[i + 1 < count ? i + 1 : 0];
        walk(from.first, from.second, to.first, to.second, [&](std::int32_t x, std::int32_t y) {
            // A row above firstRow gives a negative difference that wraps to a huge unsigned
            // value, so the one comparison below rejects both sides.
            const std::uint64_t row = static_cast<std::uint64_t>(std::int64_t(y) - firstRow);
            if (row >= rows)
                return;
            left[row] = std::min(left[row], x);
            right[row] = std::max(right[row], x);
        });
    }
    for (std::uint64_t row = 0; row < rows; ++row)
        if (left[row] <= right[row])
            appendClipped(out, static_cast<std::int32_t>(firstRow + std::int64_t(row)), left[row], right[row], clip);
}

template <std::size_t N>
Runs polygonOf(const std::array<std::pair<float, float>, N>& points, const Clip& clip)
{
    std::array<IntPoint, N> vertices;
    for (std::size_t i = 0; i < N; ++i)
        vertices[i] = IntPoint(trunc(points[i].first), trunc(points[i].second));
    Runs runs;
    polygon(vertices.data(), N, runs, clip);
    return runs;
}

Runs path(const std::vector<IntPoint>& vertices, bool lastToItself, bool once, const Clip& clip)
{
    Runs runs;
    if (vertices.empty())
        return runs;
    std::set<IntPoint> seen;
    // The extra segment walks the last vertex to itself, which lets a single-vertex path still
    // give its pixel. The early return for an empty list keeps size() - 1 from wrapping.
    const std::size_t segments = lastToItself ? vertices.size() : vertices.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const IntPoint& from = vertices[i];
        const IntPoint& to = vertices[i + 1 < vertices.size() ? i + 1 : i];
        walk(from.first, from.second, to.first, to.second, [&](std::int32_t x, std::int32_t y) {
            // The row test comes first, so the set holds only pixels in visible rows. It is keyed
            // by the unclamped x, so different pixels left of the box may give equal runs.
            if (!clip.rowInside(y) || (once && !seen.insert({x, y}).second))
                return;
            runs.emplace_back(y, clip.clampX(x), clip.clampX(x));
        });
    }
    return runs;
}

Runs rectangle(const primova::Rectangle& s, const Clip& clip)
{
    Runs runs;
    // Both corners are inclusive: x from 2.7 to 5.1 covers columns 2 to 5.
    const std::int32_t xa = trunc(std::min(s.x1, s.x2)), xb = trunc(std::max(s.x1, s.x2));
    const std::int32_t ya = trunc(std::min(s.y1, s.y2)), yb = trunc(std::max(s.y1, s.y2));
    const std::int64_t first = std::max<std::int64_t>(ya, clip.yMin);
    const std::int64_t last = std::min<std::int64_t>(yb, std::int64_t(clip.yMax) - 1);
    if (first > last || xa > xb)
        return runs;
    for (std::int64_t y = first; y <= last; ++y)
        runs.emplace_back(static_cast<std::int32_t>(y), clip.clampX(xa), clip.clampX(xb));
    return runs;
}

Runs ellipse(const primova::Ellipse& s, const Clip& clip)
{
    Runs runs;
    const float ratio = s.rx / s.ry;
    if (!(s.ry > 0.0f))
        return runs;
    const std::int32_t cx = trunc(s.x), cy = trunc(s.y);
    for (std::int32_t dy = 0; static_cast<float>(dy) < s.ry; ++dy) {
        const std::int64_t up = std::int64_t(cy) - dy, down = std::int64_t(cy) + dy;
        // At dy 0 both rows are the centre row, which must be added once.
        const bool upInside = clip.rowInside(up), downInside = dy != 0 && clip.rowInside(down);
        if (!upInside && !downInside) {
            // The two rows only move apart, so once both have left the box no later one can
            // return.
            if (up < clip.yMin && down >= clip.yMax)
                break;
            continue;
        }
        const std::int32_t dySquared = static_cast<std::int32_t>(std::uint32_t(dy) * std::uint32_t(dy));
        const float q = s.ry * s.ry - static_cast<float>(dySquared);
        // With rx 10, ry 5 and dy 3, the root of 25 - 9 is 4 and the ratio 2 makes the half-width
        // 8.
        const std::int32_t dx = trunc(std::sqrt(q) * ratio);
        std::int32_t left = cx - dx, right = cx + dx;
        // Each end is limited on its own side only, so a row wholly outside ends with left above
        // right and appendClipped drops it, unlike the folding in clampX.
        if (left < clip.xMin)
            left = clip.xMin;
        if (right >= clip.xMax)
            right = clip.xMax - 1;
        if (upInside)
            appendClipped(runs, static_cast<std::int32_t>(up), left, right, clip);
        if (downInside)
            appendClipped(runs, static_cast<std::int32_t>(down), left, right, clip);
    }
    return runs;
}

Runs circle(const primova::Circle& s, const Clip& clip)
{
    Runs runs;
    const std::int32_t r = trunc(s.r);
    if (r < 0)
        return runs;
    const std::int32_t cx = trunc(s.x), cy = trunc(s.y);
    const std::int64_t first = std::max<std::int64_t>(-std::int64_t(r), std::int64_t(clip.yMin) - cy);
    const std::int64_t last = std::min<std::int64_t>(r, std::int64_t(clip.yMax) - 1 - cy);
    const std::int64_t rr = std::int64_t(r) * r;
    for (std::int64_t dy = first; dy <= last; ++dy) {
        const std::int64_t limit = rr - dy * dy;
        // The double root is only an estimate for large values; the loops settle it on the exact
        // whole root. For r 5 and dy 2 the limit is 21 and w is 4.
        std::int64_t w = static_cast<std::int64_t>(std::sqrt(static_cast<double>(limit)));
        while (w * w > limit)
            --w;
        while ((w + 1) * (w + 1) <= limit)
            ++w;
        runs.emplace_back(static_cast<std::int32_t>(cy + dy), clip.clampX(static_cast<std::int32_t>(cx - w)),
                          clip.clampX(static_cast<std::int32_t>(cx + w)));
    }
    return runs;
}

std::vector<IntPoint> truncated(const std::vector<std::pair<float, float>>& points)
{
    std::vector<IntPoint> vertices;
    for (const auto& p : points)
        vertices.emplace_back(trunc(p.first), trunc(p.second));
    return vertices;
}

std::vector<Scanline> rasterizeAsBefore(const primova::Shape& shape, const Clip& clip)
{
    using namespace primova;
    switch (shape.getType()) {
    case RECTANGLE:
        return rectangle(static_cast<const Rectangle&>(shape), clip);
    case ROTATED_RECTANGLE: {
        const auto corners = getCornerPoints(static_cast<const RotatedRectangle&>(shape));
        return polygonOf(std::array<std::pair<float, float>, 4>{corners[0], corners[1], corners[2], corners[3]}, clip);
    }
    case TRIANGLE: {
        const auto& t = static_cast<const Triangle&>(shape);
        return polygonOf(std::array<std::pair<float, float>, 3>{std::make_pair(t.x1, t.y1), std::make_pair(t.x2, t.y2),
                                                                std::make_pair(t.x3, t.y3)},
                         clip);
    }
    case ELLIPSE:
        return ellipse(static_cast<const Ellipse&>(shape), clip);
    case ROTATED_ELLIPSE: {
        const auto points = getPointsOnRotatedEllipse(static_cast<const RotatedEllipse&>(shape), 20);
        // The array size must match the point count requested above, since the copy writes as many
        // points as were returned.
        std::array<std::pair<float, float>, 20> outline;
        std::copy(points.begin(), points.end(), outline.begin());
        return polygonOf(outline, clip);
    }
    case CIRCLE:
        return circle(static_cast<const Circle&>(shape), clip);
    case LINE:
        return path(truncated(getStrokePath(shape)), false, false, clip);
    case QUADRATIC_BEZIER:
        return path(truncated(getStrokePath(shape)), false, true, clip);
    case POLYLINE:
        return path(truncated(getStrokePath(shape)), true, true, clip);
    }
    return {};
}

} // namespace

bool previousRasterize(const primova::Shape& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax,
                       std::int32_t yMax, std::vector<Scanline>& runs)
{
    // The flag outlives a call, so without this reset one failed shape would make later ones on
    // the thread report failure.
    undefined = false;
    runs = rasterizeAsBefore(shape, Clip{xMin, yMin, xMax, yMax});
    return !undefined;
}

} // namespace primova_test
