// SPDX-License-Identifier: MIT
// The polygon scan conversion the rasterizer uses against its plain twin:
// every edge direction and length over a range, and many random polygons
// near, far from and on the edges of the fast walk's range, with bounds
// small, shifted, empty and whole.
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
