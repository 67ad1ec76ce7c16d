// SPDX-License-Identifier: MIT
// The polygon scan conversion the rasterizer uses against its plain twin:
// every edge direction and length over a range, and many random polygons
// near, far from and on the edges of the fast walk's range, with bounds
// small, shifted, empty and whole; every small triangle and many small
// quadrilaterals, and convex polygons of many vertices, in both turns and
// from every starting vertex.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <primova/primova.h>

#include "rasterizer/polygonplain_p.h"
#include "rasterizer/scanconvert_p.h"

using namespace primova;
using detail::ClipBounds;
using detail::IntPoint;

namespace {

constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

// Both conversions appended to the same leading run, which must survive.
void expectSameRuns(const std::vector<IntPoint>& vertices, const ClipBounds* bounds,
                    detail::RasterScratch& scratch, const char* what, int index)
{
    const std::vector<Scanline> lead = {Scanline(-7, 3, 2)};
    std::vector<Scanline> fast = lead, plain = lead;
    detail::appendPolygonRuns(vertices.data(), vertices.size(), fast, bounds, scratch);
    std::vector<std::int32_t> left, right;
    detail::appendPolygonRunsPlain(vertices.data(), vertices.size(), plain, bounds, left, right);
    ASSERT_EQ(fast, plain) << what << " " << index << ", " << vertices.size() << " vertices from "
                           << vertices[0].first << "," << vertices[0].second
                           << (bounds ? " with bounds" : " without bounds");
}

// value + offset, held to 32 bits.
std::int32_t shift(std::int32_t value, std::int32_t offset)
{
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(std::max<std::int64_t>(std::int64_t(value) + offset, int32Min), int32Max));
}

const ClipBounds boundsTable[] = {
    {0, 0, 100, 80},   {20, 10, 70, 40},  {-10, -5, 30, 200},      {5, 5, 6, 6},
    {0, 0, 0, 0},      {30, 30, 10, 10},  {-20000, -20000, 20000, 20000},
    {int32Min, int32Min, int32Max, int32Max}, {16000, 16380, 16400, 16390},
};

} // namespace

// Every edge of up to 24 pixels each way, walked there and back and as a
// thin triangle, from origins inside the fast range, at its rim and beyond.
TEST(PolygonRuns, EveryShortEdgeMatchesThePlainWalk)
{
    detail::RasterScratch scratch;
    const IntPoint origins[] = {{0, 0}, {37, -11}, {16384 - 24, -16384 + 24}, {16384, 16384}, {-16384, 16360},
                                {16385, 0}, {int32Max - 24, int32Min + 24}};
    const ClipBounds window{-5, -3, 40, 30};
    int index = 0;
    for (const IntPoint& o : origins)
        for (std::int32_t dy = -24; dy <= 24; ++dy)
            for (std::int32_t dx = -24; dx <= 24; ++dx, ++index) {
                const IntPoint a = o, b(o.first + dx, o.second + dy);
                expectSameRuns({a, b}, nullptr, scratch, "edge", index);
                expectSameRuns({b, a, b}, nullptr, scratch, "edge back", index);
                expectSameRuns({a, b, IntPoint(a.first, b.second)}, nullptr, scratch, "triangle", index);
                const ClipBounds shifted{shift(window.xMin, o.first), shift(window.yMin, o.second),
                                         shift(window.xMax, o.first), shift(window.yMax, o.second)};
                expectSameRuns({a, b, IntPoint(b.first, a.second)}, &shifted, scratch, "clipped", index);
            }
}

TEST(PolygonRuns, RandomPolygonsMatchThePlainConversion)
{
    std::mt19937 random(29);
    // Near the bounds, far beyond them, straddling the rim of the fast range
    // and anywhere in 32 bits.
    const struct {
        const char* name;
        std::int32_t low, high;
        int polygons;
    } ranges[] = {{"near", -60, 160, 3000}, {"far", -20000, 20000, 200}, {"rim", 16370, 16400, 3000},
                  {"negative rim", -16400, -16370, 3000}, {"anywhere", int32Min, int32Max, 1000}};
    std::uniform_int_distribution<int> vertexCount(1, 24), pick(0, 9);
    detail::RasterScratch scratch;
    int index = 0;
    for (const auto& range : ranges) {
        std::uniform_int_distribution<std::int32_t> coordinate(range.low, range.high);
        for (int i = 0; i < range.polygons; ++i, ++index) {
            std::vector<IntPoint> vertices(std::size_t(vertexCount(random)));
            for (auto& v : vertices) {
                v = IntPoint(coordinate(random), coordinate(random));
                // Some vertices on the 32-bit ends, as held coordinates land.
                if (pick(random) == 0)
                    v.first = pick(random) < 5 ? int32Min : int32Max;
            }
            // Both keep a row of extents for each row of the band they walk:
            // not billions of them.
            std::int64_t top = vertices[0].second, bottom = top;
            for (const auto& v : vertices) {
                top = std::min<std::int64_t>(top, v.second);
                bottom = std::max<std::int64_t>(bottom, v.second);
            }
            for (const ClipBounds& b : boundsTable)
                if (std::min<std::int64_t>(bottom, b.yMax) - std::max<std::int64_t>(top, b.yMin) < 100000)
                    expectSameRuns(vertices, &b, scratch, range.name, index);
            if (bottom - top < 100000)
                expectSameRuns(vertices, nullptr, scratch, range.name, index);
        }
    }
}

// Small polygons with the rasterizer's bounds, as the search makes them:
// whole and fractional corners truncated the same way.
TEST(PolygonRuns, ShapesAroundTheImageMatchThePlainConversion)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<float> x(-40.0f, 140.0f), y(-40.0f, 120.0f), angle(0.0f, 360.0f),
        radius(0.0f, 90.0f);
    detail::RasterScratch scratch;
    const ClipBounds bounds{0, 0, 100, 80};
    for (int i = 0; i < 4000; ++i) {
        std::pair<float, float> corners[4];
        detail::cornerPoints(RotatedRectangle(x(random), y(random), x(random), y(random), angle(random)), corners);
        std::pair<float, float> outline[20];
        detail::rotatedEllipsePoints(RotatedEllipse(x(random), y(random), radius(random), radius(random),
                                                    angle(random)),
                                     20, outline);
        std::vector<IntPoint> rectangle, ellipse;
        for (const auto& p : corners)
            rectangle.emplace_back(std::int32_t(p.first), std::int32_t(p.second));
        for (const auto& p : outline)
            ellipse.emplace_back(std::int32_t(p.first), std::int32_t(p.second));
        expectSameRuns(rectangle, &bounds, scratch, "rotated rectangle", i);
        expectSameRuns(ellipse, &bounds, scratch, "rotated ellipse", i);
    }
}

// Every triangle and quadrilateral on a small grid of uneven steps, so that
// short and long edges of every slope the grid makes meet at convex and
// reflex corners, level tops and bottoms, repeated and collinear vertices,
// and ties of the walk's rounding; each in both turns and from each start.
TEST(PolygonRuns, EverySmallPolygonMatchesThePlainConversion)
{
    const std::int32_t steps[] = {0, 1, 2, 3, 5, 8, 12, 17, 23, 31};
    std::vector<IntPoint> grid;
    for (std::int32_t y : steps)
        for (std::int32_t x : steps)
            grid.emplace_back(x, y);
    detail::RasterScratch scratch;
    const ClipBounds bounds{2, 1, 20, 25};
    int index = 0;
    auto check = [&](std::vector<IntPoint> vertices) {
        for (int turn = 0; turn < 2; ++turn) {
            for (std::size_t start = 0; start < vertices.size(); ++start, ++index) {
                expectSameRuns(vertices, nullptr, scratch, "small", index);
                expectSameRuns(vertices, &bounds, scratch, "small clipped", index);
                std::rotate(vertices.begin(), vertices.begin() + 1, vertices.end());
            }
            std::reverse(vertices.begin(), vertices.end());
        }
    };
    const std::size_t n = grid.size();
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b)
            for (std::size_t c = b + 1; c < n; ++c) {
                check({grid[a], grid[b], grid[c]});
                if (::testing::Test::HasFatalFailure())
                    return;
            }
    std::mt19937 random(37);
    std::uniform_int_distribution<std::size_t> corner(0, n - 1);
    for (int i = 0; i < 100000; ++i) {
        check({grid[corner(random)], grid[corner(random)], grid[corner(random)], grid[corner(random)]});
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// The convex hulls of random points, large and small, with many vertices
// (as the outlines of rotated ellipses have), each from every start.
TEST(PolygonRuns, RandomConvexPolygonsMatchThePlainConversion)
{
    std::mt19937 random(41);
    std::uniform_int_distribution<int> pointCount(3, 40), sizeIndex(0, 4);
    const std::int32_t sizes[] = {4, 16, 60, 300, 3000};
    const ClipBounds bounds{0, 0, 100, 80};
    detail::RasterScratch scratch;
    int index = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::int32_t size = sizes[sizeIndex(random)];
        std::uniform_int_distribution<std::int32_t> coordinate(-size / 4, size);
        std::vector<IntPoint> points(std::size_t(pointCount(random)));
        for (auto& p : points)
            p = IntPoint(coordinate(random), coordinate(random));
        // The hull by the monotone chain; both ways round below.
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
        auto cross = [](IntPoint o, IntPoint a, IntPoint b) {
            return std::int64_t(a.first - o.first) * (b.second - o.second) -
                   std::int64_t(a.second - o.second) * (b.first - o.first);
        };
        std::vector<IntPoint> hull;
        for (int pass = 0; pass < 2; ++pass) {
            const std::size_t base = hull.size();
            for (const IntPoint& p : points) {
                while (hull.size() >= base + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0)
                    hull.pop_back();
                hull.push_back(p);
            }
            hull.pop_back();
            std::reverse(points.begin(), points.end());
        }
        if (hull.empty())
            continue;
        for (std::size_t start = 0; start < hull.size(); ++start, ++index) {
            expectSameRuns(hull, &bounds, scratch, "hull", index);
            expectSameRuns(hull, nullptr, scratch, "hull", index);
            std::rotate(hull.begin(), hull.begin() + 1, hull.end());
        }
        std::reverse(hull.begin(), hull.end());
        expectSameRuns(hull, nullptr, scratch, "hull reversed", index);
    }
}
