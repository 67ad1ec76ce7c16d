// SPDX-License-Identifier: MIT
// Rasterization of extreme field values: the bounded rasterizer against the
// previous one wherever that was defined, and hostile values of every kind,
// which must give few runs, inside the bounds, without walking the shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <primova/primova.h>

#include "previousrasterizer.h"

using namespace primova;

namespace {

using Runs = std::vector<Scanline>;
using Points = std::vector<std::pair<float, float>>;

struct Bounds {
    std::int32_t xMin, yMin, xMax, yMax;
};

const Bounds testBounds[] = {{0, 0, 39, 32}, {0, 0, 100, 80}, {20, 10, 70, 40}, {-10, -5, 30, 200}, {5, 5, 6, 6}};

// The columns within which the stroked kinds keep every pixel.
constexpr float strokeMargin = 256.0f;

// A shape of the kind whose fields (in raw-data order, a polyline's points
// flattened) are `values`.
std::shared_ptr<Shape> shapeOf(ShapeTypes kind, const std::vector<float>& v)
{
    switch (kind) {
    case RECTANGLE:
        return std::make_shared<Rectangle>(v[0], v[1], v[2], v[3]);
    case ROTATED_RECTANGLE:
        return std::make_shared<RotatedRectangle>(v[0], v[1], v[2], v[3], v[4]);
    case TRIANGLE:
        return std::make_shared<Triangle>(v[0], v[1], v[2], v[3], v[4], v[5]);
    case ELLIPSE:
        return std::make_shared<Ellipse>(v[0], v[1], v[2], v[3]);
    case ROTATED_ELLIPSE:
        return std::make_shared<RotatedEllipse>(v[0], v[1], v[2], v[3], v[4]);
    case CIRCLE:
        return std::make_shared<Circle>(v[0], v[1], v[2]);
    case LINE:
        return std::make_shared<Line>(v[0], v[1], v[2], v[3]);
    case QUADRATIC_BEZIER:
        return std::make_shared<QuadraticBezier>(v[0], v[1], v[2], v[3], v[4], v[5]);
    case POLYLINE: {
        Points points;
        for (std::size_t i = 0; i + 1 < v.size(); i += 2)
            points.emplace_back(v[i], v[i + 1]);
        return std::make_shared<Polyline>(points);
    }
    }
    return nullptr;
}

std::size_t fieldCount(ShapeTypes kind)
{
    switch (kind) {
    case CIRCLE:
        return 3;
    case RECTANGLE:
    case ELLIPSE:
    case LINE:
        return 4;
    case ROTATED_RECTANGLE:
    case ROTATED_ELLIPSE:
        return 5;
    default:
        return 6;
    }
}

bool stroked(ShapeTypes kind)
{
    return kind == LINE || kind == QUADRATIC_BEZIER || kind == POLYLINE;
}

// Whether field i of the kind is an x coordinate (the stroked kinds keep
// every pixel only within strokeMargin columns of the bounds).
bool isX(ShapeTypes kind, std::size_t i)
{
    return i % 2 == 0 && !(kind == ROTATED_RECTANGLE && i == 4) && !(kind == ROTATED_ELLIPSE && i >= 2);
}

// Fields of shapes on which the previous rasterizer is defined: whole and
// fractional coordinates near the bounds, far from them (up to 40000), and
// the edge values of the picture; for stroked kinds, x stays within the
// margin of the bounds.
std::vector<float> inRangeFields(std::mt19937& random, ShapeTypes kind, const Bounds& b)
{
    std::uniform_real_distribution<float> near(-60.0f, 160.0f), far(-40000.0f, 40000.0f), angle(-720.0f, 720.0f),
        strokeX(float(b.xMin) - strokeMargin, float(b.xMax) - 1.0f + strokeMargin);
    std::uniform_int_distribution<int> pick(0, 9);
    const float edges[] = {0.0f,
                           -0.0f,
                           0.5f,
                           -0.5f,
                           -0.99f,
                           float(b.xMin),
                           float(b.xMax) - 1.0f,
                           float(b.xMax),
                           float(b.yMax) - 0.01f,
                           float(b.yMax),
                           std::numeric_limits<float>::denorm_min(),
                           -1e-40f,
                           1.0f,
                           -1.0f};
    const std::size_t count =
        kind == POLYLINE ? 2 * std::uniform_int_distribution<std::size_t>(0, 6)(random) : fieldCount(kind);
    std::vector<float> v(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bool isAngle = (kind == ROTATED_RECTANGLE && i == 4) || (kind == ROTATED_ELLIPSE && i == 4);
        const int choice = pick(random);
        float value = isAngle ? angle(random)
                      : choice < 2 ? edges[std::uniform_int_distribution<std::size_t>(0, std::size(edges) - 1)(random)]
                      : choice < 7 ? near(random)
                                   : far(random);
        if (choice == 3)
            value = std::trunc(value);
        if (stroked(kind) && isX(kind, i) && !(value >= strokeX.a() && value <= strokeX.b()))
            value = strokeX(random);
        v[i] = value;
    }
    return v;
}

} // namespace

// The bounded rasterizer gives exactly the previous runs wherever those were
// defined, for every kind and bounds.
TEST(RasterizeLimits, MatchesThePreviousRasterizerInRange)
{
    std::mt19937 random(28);
    for (const ShapeTypes kind : allShapes) {
        // Denormal or zero radii can make the previous conversions undefined.
        int undefined = 0;
        for (int i = 0; i < 1500; ++i) {
            const Bounds& b = testBounds[std::size_t(i) % std::size(testBounds)];
            const std::vector<float> fields = inRangeFields(random, kind, b);
            const auto shape = shapeOf(kind, fields);
            const Runs runs = rasterize(*shape, b.xMin, b.yMin, b.xMax, b.yMax);
            Runs previous;
            if (!primova_test::previousRasterize(*shape, b.xMin, b.yMin, b.xMax, b.yMax, previous)) {
                ++undefined;
                continue;
            }
            if (runs != previous) {
                std::string text;
                for (const float f : fields)
                    text += std::to_string(f) + " ";
                FAIL() << "kind " << kind << " case " << i << " fields " << text << " bounds " << b.xMin << ","
                       << b.yMin << "," << b.xMax << "," << b.yMax << ": " << runs.size() << " runs, previously "
                       << previous.size();
            }
        }
        EXPECT_LT(undefined, 30) << "kind " << kind << ": too few cases compared";
    }
}

// Hostile values in every field of every kind, alone and all at once: the
// runs stay inside the bounds and few (at most one per row for the filled
// kinds; for the stroked, every pixel of the rows and margins at most once
// per segment), and the call returns quickly (a walk of the whole shape
// would take seconds or exhaust memory).
TEST(RasterizeLimits, HostileValuesStayBoundedByTheBounds)
{
    const float max = std::numeric_limits<float>::max();
    const float hostile[] = {1e30f, -1e30f, 2147483648.0f, -2147483648.0f, 2147483520.0f, 1073741824.0f,
                             -1073741824.0f, max, -max, 1e-40f, -1e-40f, 0.0f, -0.0f, -1.0f, -1e9f, 4e8f, 1e8f,
                             39.0f, 38.99f, -0.5f, 32.0f, 31.5f};
    const Bounds b = {0, 0, 39, 32};
    const std::size_t rows = std::size_t(b.yMax - b.yMin);
    const std::size_t columns = std::size_t(b.xMax - b.xMin) + 2 * std::size_t(strokeMargin);
    const std::vector<float> base = {15.0f, 12.0f, 20.0f, 25.0f, 5.0f, 30.0f};
    for (const ShapeTypes kind : allShapes) {
        const std::size_t count = kind == POLYLINE ? 6 : fieldCount(kind);
        const std::size_t segments = kind == POLYLINE ? 3 : kind == QUADRATIC_BEZIER ? 20 : 1;
        const std::size_t limit = stroked(kind) ? segments * rows * columns : rows;
        for (const float value : hostile) {
            for (std::size_t field = 0; field <= count; ++field) {
                std::vector<float> fields(base.begin(), base.begin() + std::ptrdiff_t(count));
                for (std::size_t i = 0; i < count; ++i)
                    if (i == field || field == count || (field + 1) % count == i)
                        fields[i] = (i == field || field == count) ? value : -value;
                const auto shape = shapeOf(kind, fields);
                const Runs runs = rasterize(*shape, b.xMin, b.yMin, b.xMax, b.yMax);
                ASSERT_LE(runs.size(), limit) << "kind " << kind << " value " << value << " field " << field;
                for (const Scanline& run : runs)
                    ASSERT_TRUE(run.y >= b.yMin && run.y < b.yMax && b.xMin <= run.x1 && run.x1 <= run.x2 &&
                                run.x2 < b.xMax)
                        << "kind " << kind << " value " << value << " field " << field;
            }
        }
    }
}

// The documents that took seconds or gigabytes: each now gives the runs of
// the picture only.
TEST(RasterizeLimits, TheReportedShapesAreCheap)
{
    const struct {
        std::string name;
        std::shared_ptr<Shape> shape;
        std::size_t most;
    } cases[] = {
        {"rotated ellipse, rx 2^31", std::make_shared<RotatedEllipse>(155, 120, 2147483648.0f, 50, 30), 32},
        {"ellipse at float max",
         std::make_shared<Ellipse>(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                                   std::numeric_limits<float>::max(), std::numeric_limits<float>::max()),
         32},
        {"polyline 1e8 long", std::make_shared<Polyline>(Points{{0, 0}, {1e8f, 0}}), 39 + 256},
        {"polyline 4e8 long", std::make_shared<Polyline>(Points{{0, 0}, {4e8f, 4e8f}, {-4e8f, 5}}), 3 * (32 + 39 + 512)},
        {"bezier 4e8 wide", std::make_shared<QuadraticBezier>(4e8f, 4e8f, 0, 0, -4e8f, 0), 20 * 32 * (39 + 512)},
        {"line 4e8 long", std::make_shared<Line>(-4e8f, 3, 4e8f, 20), 18 * (39 + 512)},
    };
    for (const auto& c : cases) {
        const Runs runs = rasterize(*c.shape, 0, 0, 39, 32);
        EXPECT_LE(runs.size(), c.most) << c.name;
    }
    // The long polyline keeps what the picture shows: row 0 filled, and the
    // columns beside it collapsed onto the border as far as the margin.
    const Runs runs = rasterize(Polyline({{0, 0}, {1e8f, 0}}), 0, 0, 39, 32);
    ASSERT_EQ(runs.size(), 39u + 256u);
    EXPECT_EQ(runs.front(), Scanline(0, 0, 0));
    EXPECT_EQ(runs[37], Scanline(0, 37, 37));
    EXPECT_EQ(runs.back(), Scanline(0, 38, 38));
}

// A NaN or infinite field, or a finite one whose outline points overflow,
// covers nothing.
TEST(RasterizeLimits, NonFiniteFieldsCoverNothing)
{
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
    const std::vector<float> base = {15.0f, 12.0f, 20.0f, 25.0f, 5.0f, 30.0f};
    for (const ShapeTypes kind : allShapes) {
        const std::size_t count = kind == POLYLINE ? 6 : fieldCount(kind);
        for (const float special : specials) {
            for (std::size_t field = 0; field < count; ++field) {
                std::vector<float> fields(base.begin(), base.begin() + std::ptrdiff_t(count));
                fields[field] = special;
                EXPECT_TRUE(rasterize(*shapeOf(kind, fields), 0, 0, 100, 100).empty())
                    << "kind " << kind << " field " << field << " value " << special;
            }
        }
    }
    const float max = std::numeric_limits<float>::max();
    // The centre of these corners is infinite, and so are the outline points.
    EXPECT_TRUE(rasterize(RotatedRectangle(max, 0, max, 10, 30), 0, 0, 100, 100).empty());
    EXPECT_TRUE(rasterize(RotatedEllipse(max, 10, max, 5, 0), 0, 0, 100, 100).empty());
    EXPECT_TRUE(scanlinesForPolygon({{0, 0}, {std::nanf(""), 4}, {4, 4}}).empty());
}

// The bounded polygon scan conversion is the unbounded one clipped, and
// stays cheap for an outline far larger than the bounds.
TEST(RasterizeLimits, BoundedPolygonIsTheClippedPolygon)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-300.0f, 400.0f);
    std::uniform_int_distribution<int> corners(1, 7);
    for (int i = 0; i < 2000; ++i) {
        Points points(std::size_t(corners(random)));
        for (auto& p : points)
            p = {coordinate(random), coordinate(random)};
        for (const Bounds& b : testBounds)
            ASSERT_EQ(scanlinesForPolygon(points, b.xMin, b.yMin, b.xMax, b.yMax),
                      trimScanlines(scanlinesForPolygon(points), b.xMin, b.yMin, b.xMax, b.yMax))
                << "case " << i;
    }
    const Points huge = {{-4e8f, -4e8f}, {4e8f, -3e8f}, {1e9f, 4e8f}, {-1e30f, 1e30f}};
    const Runs runs = scanlinesForPolygon(huge, 0, 0, 39, 32);
    ASSERT_EQ(runs.size(), 32u);
    for (const Scanline& run : runs)
        EXPECT_EQ(run, Scanline(run.y, 0, 38));
}

// Walks whose doubled deltas overflow 32 bits: the pixel count is still
// max(|dx|, |dy|) + 1, and both ends are met.
TEST(RasterizeLimits, BresenhamAcrossTheWholeRange)
{
    const auto steep = bresenham(0, INT32_MIN, 3, INT32_MIN + 5);
    ASSERT_EQ(steep.size(), 6u);
    EXPECT_EQ(steep.front(), std::make_pair(0, INT32_MIN));
    EXPECT_EQ(steep.back(), std::make_pair(3, INT32_MIN + 5));
    // A segment from one end of the range to the other, seen through a
    // small window: the rasterizer walks it row by row.
    const Runs runs = rasterize(Line(-2147483648.0f, -2147483648.0f, 2147483520.0f, 2147483520.0f), 0, 0, 39, 32);
    ASSERT_EQ(runs.size(), 32u);
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i], Scanline(std::int32_t(i), std::int32_t(i), std::int32_t(i)));
}
