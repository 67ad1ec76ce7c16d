// SPDX-License-Identifier: MIT
// Rasterization of the nine kinds into clipped runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <primova/primova.h>

using namespace primova;

namespace {

using Runs = std::vector<Scanline>;

// Tests the rasterizer against plain reimplementations of the drawing rules. For a random shape,
// reference picks the raw runs by kind and clips them with trimScanlines; the result must equal
// the library's runs exactly, order included, under several bounds. Fixed samples pin known
// outputs, a separate test checks the bounds without relying on the reference code, and others tie
// getStrokePath to the runs of lines, curves and polylines. Bounds holds a half-open window: the
// maxima lie one past the last column and row.
struct Bounds {
    std::int32_t xMin, yMin, xMax, yMax;
};

// Drops the fraction towards zero, so 5.9 becomes 5 and -0.5 becomes 0. Rounding down instead
// would move fractional negative coordinates one pixel left or up and break the exact comparison
// with the library.
std::int32_t toInt(float value)
{
    return static_cast<std::int32_t>(value);
}

// Plain twins of the rasterizers: raw runs exactly as described, clipped
// afterwards with trimScanlines. The library clips while it emits and skips
// rows that cannot survive; these show that it loses nothing by doing so.
Runs referenceRectangle(const Rectangle& s)
{
    Runs raw;
    for (std::int32_t y = toInt(std::min(s.y1, s.y2)); y <= toInt(std::max(s.y1, s.y2)); ++y)
        raw.emplace_back(y, toInt(std::min(s.x1, s.x2)), toInt(std::max(s.x1, s.x2)));
    return raw;
}

// Lists the centre row first, then pairs of rows outward, the upper one before the lower. It clips
// columns itself, one-sided on each end, because that decides whether an ellipse beside the image
// vanishes; trimScanlines then finishes the work.
Runs referenceEllipse(const Ellipse& s, const Bounds& b)
{
    Runs raw;
    const float ratio = s.rx / s.ry;
    if (!(s.ry > 0))
        return raw;
    const std::int32_t cx = toInt(s.x), cy = toInt(s.y);
    // The strict comparison leaves out the row at distance ry: a radius of 2 gives distances 0 and
    // 1, a radius of 0.5 the centre row alone.
    for (std::int32_t dy = 0; float(dy) < s.ry; ++dy) {
        const std::int32_t up = cy - dy, down = cy + dy;
        const bool upIn = up >= b.yMin && up < b.yMax, downIn = down >= b.yMin && down < b.yMax;
        if (!upIn && !downIn)
            continue;
        // Half width of the row: with rx 4, ry 2 and dy 1 it is sqrt(3) * 2, about 3.46, cut to 3,
        // so a centre at 10 gives columns 7 to 13.
        const std::int32_t dx = toInt(std::sqrt(s.ry * s.ry - float(dy * dy)) * ratio);
        std::int32_t left = cx - dx, right = cx + dx;
        // Each end is limited on one side only. An ellipse at x = -5 with rx 2 has the centre row
        // -7 to -3; with xMin 0, left becomes 0 while right stays -3, and the inverted run
        // disappears in the trimming.
        if (left < b.xMin)
            left = b.xMin;
        if (right >= b.xMax)
            right = b.xMax - 1;
        if (upIn)
            raw.emplace_back(up, left, right);
        if (dy != 0 && downIn)
            raw.emplace_back(down, left, right);
    }
    return raw;
}

// Goes from the top row down with a radius truncated first: 2.9 draws as 2, 0.5 as a single pixel,
// and -1.5 becomes -1, for which the loop does not run.
Runs referenceCircle(const Circle& s, const Bounds& b)
{
    Runs raw;
    const std::int32_t r = toInt(s.r);
    for (std::int32_t dy = -r; dy <= r; ++dy) {
        std::int32_t w = 0;
        // Finds the largest w with w * w <= r * r - dy * dy in integers, free of floating-point
        // rounding. For r 2 and dy 1 the limit is 3, so w is 1.
        while ((w + 1) * (w + 1) <= r * r - dy * dy)
            ++w;
        // Both ends are held inside on both sides, unlike the ellipse: a circle wholly left of the
        // window keeps its rows as single pixels on column xMin.
        const auto clamp = [&](std::int32_t x) { return std::max(std::min(x, b.xMax - 1), b.xMin); };
        raw.emplace_back(toInt(s.y) + dy, clamp(toInt(s.x) - w), clamp(toInt(s.x) + w));
    }
    return raw;
}

Runs referenceLine(const Line& s)
{
    Runs raw;
    for (const auto& p : bresenham(toInt(s.x1), toInt(s.y1), toInt(s.x2), toInt(s.y2)))
        raw.emplace_back(p.second, p.first, p.first);
    return raw;
}

// The first-seen filter over consecutive segments, with an ordered set.
Runs referencePath(const std::vector<std::pair<std::int32_t, std::int32_t>>& vertices, bool lastToItself)
{
    Runs raw;
    std::set<std::pair<std::int32_t, std::int32_t>> seen;
    // n vertices make n - 1 segments, or n when the last one is also joined to itself. The empty
    // case is split off because size() - 1 would wrap around for an unsigned zero.
    const std::size_t segments = vertices.empty() ? 0 : (lastToItself ? vertices.size() : vertices.size() - 1);
    for (std::size_t i = 0; i < segments; ++i) {
        const auto& a = vertices[i];
        const auto& b = vertices[i + 1 < vertices.size() ? i + 1 : i];
        // Neighbouring segments share their joint, and a path may cross or retrace itself; a point
        // counts once, at its first visit. The filter works before clipping, so different outside
        // points that land on the same border pixel still repeat it.
        for (const auto& p : bresenham(a.first, a.second, b.first, b.second))
            if (seen.insert(p).second)
                raw.emplace_back(p.second, p.first, p.first);
    }
    return raw;
}

Runs referenceBezier(const QuadraticBezier& s)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> samples;
    for (int i = 0; i <= 20; ++i) {
        const float t = float(i) / 20.0f, u = 1.0f - t;
        // The sum equals x1*u*u + 2*cx*t*u + x2*t*t. The grouping matters because the result is
        // truncated: another order of operations could round differently and land on the next
        // pixel.
        samples.emplace_back(toInt(((s.x2 * t + s.cx * u) * t) + ((s.x1 * u + s.cx * t) * u)),
                             toInt(((s.y2 * t + s.cy * u) * t) + ((s.y1 * u + s.cy * t) * u)));
    }
    return referencePath(samples, false);
}

// Joining the last vertex to itself makes a single point draw one pixel; with more vertices the
// extra point has been seen already and adds nothing.
Runs referencePolyline(const Polyline& s)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> vertices;
    for (const auto& p : s.points)
        vertices.emplace_back(toInt(p.first), toInt(p.second));
    return referencePath(vertices, true);
}

// The three kinds filled as polygons use the library's own scanlinesForPolygon here, so for them
// the comparison covers clipping and the choice of corners, not the polygon conversion itself. The
// remaining kinds have their runs built in this file, lines and paths from the library's
// bresenham.
Runs reference(const Shape& shape, const Bounds& b)
{
    Runs raw;
    switch (shape.getType()) {
    case RECTANGLE:
        raw = referenceRectangle(static_cast<const Rectangle&>(shape));
        break;
    case ROTATED_RECTANGLE:
        raw = scanlinesForPolygon(getCornerPoints(static_cast<const RotatedRectangle&>(shape)));
        break;
    case TRIANGLE: {
        const auto& t = static_cast<const Triangle&>(shape);
        raw = scanlinesForPolygon({{float(toInt(t.x1)), float(toInt(t.y1))},
                                   {float(toInt(t.x2)), float(toInt(t.y2))},
                                   {float(toInt(t.x3)), float(toInt(t.y3))}});
        break;
    }
    case ELLIPSE:
        raw = referenceEllipse(static_cast<const Ellipse&>(shape), b);
        break;
    case ROTATED_ELLIPSE:
        raw = scanlinesForPolygon(getPointsOnRotatedEllipse(static_cast<const RotatedEllipse&>(shape), 20));
        break;
    case CIRCLE:
        raw = referenceCircle(static_cast<const Circle&>(shape), b);
        break;
    case LINE:
        raw = referenceLine(static_cast<const Line&>(shape));
        break;
    case QUADRATIC_BEZIER:
        raw = referenceBezier(static_cast<const QuadraticBezier&>(shape));
        break;
    case POLYLINE:
        raw = referencePolyline(static_cast<const Polyline&>(shape));
        break;
    }
    return trimScanlines(raw, b.xMin, b.yMin, b.xMax, b.yMax);
}

// Shapes of every kind in and around a 100 by 80 image, with whole and
// fractional, positive and negative coordinates.
std::shared_ptr<Shape> randomShapeAround(std::mt19937& random, ShapeTypes kind)
{
    // The ranges reach well past the image on each side and radii go down to -3, so shapes partly
    // or wholly outside and degenerate radii turn up.
    std::uniform_real_distribution<float> x(-60.0f, 160.0f), y(-50.0f, 130.0f), radius(-3.0f, 70.0f),
        angle(0.0f, 360.0f);
    std::uniform_int_distribution<int> whole(0, 1), count(0, 7);
    // About half the values are cut to whole numbers, so that exact pixel edges are met as well as
    // fractions. The order in which C++ evaluates the call arguments below is unspecified, so one
    // seed may give other shapes with another compiler; the tests must hold for whatever shape
    // comes out.
    auto coordinate = [&](std::uniform_real_distribution<float>& d) {
        const float v = d(random);
        return whole(random) ? std::trunc(v) : v;
    };
    switch (kind) {
    case RECTANGLE:
        return std::make_shared<Rectangle>(coordinate(x), coordinate(y), coordinate(x), coordinate(y));
    case ROTATED_RECTANGLE:
        return std::make_shared<RotatedRectangle>(coordinate(x), coordinate(y), coordinate(x), coordinate(y),
                                                  angle(random));
    case TRIANGLE:
        return std::make_shared<Triangle>(coordinate(x), coordinate(y), coordinate(x), coordinate(y), coordinate(x),
                                          coordinate(y));
    case ELLIPSE:
        return std::make_shared<Ellipse>(coordinate(x), coordinate(y), coordinate(radius), coordinate(radius));
    case ROTATED_ELLIPSE:
        return std::make_shared<RotatedEllipse>(coordinate(x), coordinate(y), coordinate(radius), coordinate(radius),
                                                angle(random));
    case CIRCLE:
        return std::make_shared<Circle>(coordinate(x), coordinate(y), coordinate(radius));
    case LINE:
        return std::make_shared<Line>(coordinate(x), coordinate(y), coordinate(x), coordinate(y));
    case QUADRATIC_BEZIER:
        return std::make_shared<QuadraticBezier>(coordinate(x), coordinate(y), coordinate(x), coordinate(y),
                                                 coordinate(x), coordinate(y));
    case POLYLINE: {
        std::vector<std::pair<float, float>> points(std::size_t(count(random)));
        for (auto& p : points)
            p = {coordinate(x), coordinate(y)};
        return std::make_shared<Polyline>(points);
    }
    }
    return nullptr;
}

const Bounds testBounds[] = {{0, 0, 100, 80}, {0, 0, 99, 79}, {20, 10, 70, 40}, {-10, -5, 30, 200}, {5, 5, 6, 6}};

// Reports 3, which is not the value of a single kind, so the dispatch on the type has to refuse
// it.
struct Foreign : Shape {
    ShapeTypes getType() const override { return static_cast<ShapeTypes>(3); }
};

} // namespace

TEST(Rasterize, DocumentedSamples)
{
    // Runs are written as row, first column, last column, and their order counts. Each call is
    // wrapped in a lambda so that it runs inside the loop, next to its name.
    const struct {
        std::string name;
        std::function<Runs()> rasterized;
        Runs expected;
    } cases[] = {
        {"circle (10.7, 20.2) r 2.9", [] { return rasterize(Circle(10.7f, 20.2f, 2.9f), 0, 0, 100, 100); },
         {{18, 10, 10}, {19, 9, 11}, {20, 8, 12}, {21, 9, 11}, {22, 10, 10}}},
        {"circle r 0.5", [] { return rasterize(Circle(10.7f, 20.2f, 0.5f), 0, 0, 100, 100); }, {{20, 10, 10}}},
        {"circle left of the image", [] { return rasterize(Circle(-5, 10, 2), 0, 0, 100, 100); },
         {{8, 0, 0}, {9, 0, 0}, {10, 0, 0}, {11, 0, 0}, {12, 0, 0}}},
        {"circle with negative radius", [] { return rasterize(Circle(10, 10, -1.5f), 0, 0, 100, 100); }, {}},
        {"ellipse rows outward", [] { return rasterize(Ellipse(10, 20, 4, 2), 0, 0, 100, 100); },
         {{20, 6, 14}, {19, 7, 13}, {21, 7, 13}}},
        {"ellipse ry 0.5", [] { return rasterize(Ellipse(10, 20, 4, 0.5f), 0, 0, 100, 100); }, {{20, 6, 14}}},
        {"ellipse ry 0", [] { return rasterize(Ellipse(10, 20, 4, 0), 0, 0, 100, 100); }, {}},
        {"ellipse left of the image", [] { return rasterize(Ellipse(-5, 10, 2, 2), 0, 0, 100, 100); }, {}},
        {"ellipse clipped at xMin 50", [] { return rasterize(Ellipse(60, 20, 5, 3), 50, 0, 100, 100); },
         {{20, 55, 65}, {19, 56, 64}, {21, 56, 64}, {18, 57, 63}, {22, 57, 63}}},
        {"ellipse half above the image", [] { return rasterize(Ellipse(10, 1, 4, 3), 0, 0, 100, 100); },
         {{1, 6, 14}, {0, 7, 13}, {2, 7, 13}, {3, 8, 12}}},
        {"rectangle with swapped corners", [] { return rasterize(Rectangle(5.9f, 3.2f, 2.1f, 1.8f), 0, 0, 100, 100); },
         {{1, 2, 5}, {2, 2, 5}, {3, 2, 5}}},
        {"line", [] { return rasterize(Line(0, 0, 3, 1), 0, 0, 100, 100); },
         {{0, 0, 0}, {0, 1, 1}, {1, 2, 2}, {1, 3, 3}}},
        {"line from x = -3", [] { return rasterize(Line(-3, 5, 2, 5), 0, 0, 100, 100); },
         {{5, 0, 0}, {5, 0, 0}, {5, 0, 0}, {5, 0, 0}, {5, 1, 1}, {5, 2, 2}}},
        {"bezier collapsed to a point",
         [] { return rasterize(QuadraticBezier(3.5f, 4.5f, 3.5f, 4.5f, 3.5f, 4.5f), 0, 0, 100, 100); },
         {{4, 3, 3}}},
        {"polyline shares its corner", [] { return rasterize(Polyline({{0, 0}, {2, 0}, {2, 2}}), 0, 0, 100, 100); },
         {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {1, 2, 2}, {2, 2, 2}}},
        {"polyline single point", [] { return rasterize(Polyline({{7.9f, 8.1f}}), 0, 0, 100, 100); }, {{8, 7, 7}}},
        {"polyline empty", [] { return rasterize(Polyline(), 0, 0, 100, 100); }, {}},
        {"polyline returning over itself",
         [] { return rasterize(Polyline({{0, 0}, {3, 0}, {1, 0}}), 0, 0, 100, 100); },
         {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}}},
        {"triangle", [] { return rasterize(Triangle(0.9f, 0.9f, 4.9f, 0.2f, 0.5f, 4.99f), 0, 0, 100, 100); },
         {{0, 0, 4}, {1, 0, 3}, {2, 0, 2}, {3, 0, 1}, {4, 0, 0}}},
        {"unrotated rectangle", [] { return rasterize(RotatedRectangle(1, 1, 3, 2, 0), 0, 0, 100, 100); },
         {{1, 1, 3}, {2, 1, 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rasterized(), c.expected) << c.name;
}

TEST(Rasterize, BezierMiddleSampleLiesOnTheCurve)
{
    // Start (0, 0), control (5, 10), end (10, 0): the sample at t = 1/2 is (5, 5),
    // which is also the highest point of the drawn curve.
    const Runs runs = rasterize(QuadraticBezier(5, 10, 0, 0, 10, 0), 0, 0, 100, 100);
    const Scanline middle(5, 5, 5);
    EXPECT_NE(std::find(runs.begin(), runs.end(), middle), runs.end());
    for (const Scanline& run : runs)
        EXPECT_LE(run.y, 5);
    // Runs follow the curve from its start to its end, so front and back are the two end points.
    EXPECT_EQ(runs.front(), Scanline(0, 0, 0));
    EXPECT_EQ(runs.back(), Scanline(0, 10, 10));
}

TEST(Rasterize, AgreesWithRawRunsClippedAfterwards)
{
    std::mt19937 random(3);
    for (const ShapeTypes kind : allShapes) {
        for (int i = 0; i < 400; ++i) {
            const auto shape = randomShapeAround(random, kind);
            for (const Bounds& b : testBounds) {
                const Runs runs = rasterize(*shape, b.xMin, b.yMin, b.xMax, b.yMax);
                ASSERT_EQ(runs, reference(*shape, b)) << "kind " << kind << " case " << i << " bounds " << b.xMin
                                                      << "," << b.yMin << "," << b.xMax << "," << b.yMax;
            }
        }
    }
}

TEST(Rasterize, RunsAlwaysLieInsideTheBounds)
{
    std::mt19937 random(5);
    for (const ShapeTypes kind : allShapes) {
        for (int i = 0; i < 1500; ++i) {
            const auto shape = randomShapeAround(random, kind);
            for (const Bounds& b : testBounds) {
                for (const Scanline& run : rasterize(*shape, b.xMin, b.yMin, b.xMax, b.yMax)) {
                    // Checked directly on the library's output, so an error in the reference
                    // functions or in trimScanlines cannot hide here.
                    ASSERT_TRUE(run.y >= b.yMin && run.y < b.yMax && b.xMin <= run.x1 && run.x1 <= run.x2 &&
                                run.x2 < b.xMax)
                        << "kind " << kind << " case " << i << ": run " << run.y << "," << run.x1 << "," << run.x2;
                }
            }
        }
    }
}

TEST(Rasterize, StrokePathOfEachKind)
{
    using Points = std::vector<std::pair<float, float>>;
    // Start (0, 0), control (5, 10), end (10, 0): t = 1/2 gives (5, 5).
    const Points curve = getStrokePath(QuadraticBezier(5, 10, 0, 0, 10, 0));
    ASSERT_EQ(curve.size(), 21u);
    EXPECT_EQ(curve[0], std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(curve[10], std::make_pair(5.0f, 5.0f));
    EXPECT_EQ(curve[20], std::make_pair(10.0f, 0.0f));
    // Points keep their fractions and repeats, unlike runs; the filled kinds listed have no stroke
    // path and return an empty list.
    const struct {
        std::string name;
        std::shared_ptr<Shape> shape;
        Points expected;
    } cases[] = {
        {"line", std::make_shared<Line>(1.5f, 2, -3, 4.25f), {{1.5f, 2}, {-3, 4.25f}}},
        {"polyline", std::make_shared<Polyline>(Points{{1, 2}, {3.5f, 4}, {1, 2}}), {{1, 2}, {3.5f, 4}, {1, 2}}},
        {"empty polyline", std::make_shared<Polyline>(), {}},
        {"rectangle", std::make_shared<Rectangle>(1, 2, 3, 4), {}},
        {"circle", std::make_shared<Circle>(1, 2, 3), {}},
        {"rotated ellipse", std::make_shared<RotatedEllipse>(1, 2, 3, 4, 5), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getStrokePath(*c.shape), c.expected) << c.name;
}

// The path's points, truncated and joined as the rasterizer joins them (a
// polyline also from its last point to itself), give its runs exactly.
TEST(Rasterize, StrokedKindsJoinTheirStrokePath)
{
    std::mt19937 random(11);
    for (const ShapeTypes kind : {LINE, QUADRATIC_BEZIER, POLYLINE}) {
        for (int i = 0; i < 300; ++i) {
            const auto shape = randomShapeAround(random, kind);
            std::vector<std::pair<std::int32_t, std::int32_t>> vertices;
            for (const auto& p : getStrokePath(*shape))
                vertices.emplace_back(toInt(p.first), toInt(p.second));
            // Raw runs do not depend on the bounds, so they are built once and clipped for each
            // window.
            const Runs raw = referencePath(vertices, kind == POLYLINE);
            for (const Bounds& b : testBounds)
                ASSERT_EQ(rasterize(*shape, b.xMin, b.yMin, b.xMax, b.yMax),
                          trimScanlines(raw, b.xMin, b.yMin, b.xMax, b.yMax))
                    << "kind " << kind << " case " << i;
        }
    }
}

TEST(RasterizeDeathTest, RejectsAForeignShapeType)
{
    EXPECT_DEATH(rasterize(Foreign(), 0, 0, 100, 100), "0 && \"Bad shape type\"");
    EXPECT_DEATH(getStrokePath(Foreign()), "0 && \"Bad shape type\"");
}
