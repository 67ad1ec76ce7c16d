// SPDX-License-Identifier: MIT
// Random placement and mutation: draw order, draw counts and bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <primova/primova.h>

using namespace primova;
using commonutil::randomRange;
using commonutil::seedRandomGenerator;

namespace {

// The minimums are nonzero and differ between the axes, so a swapped axis or a forgotten minimum
// changes the results. Where a limit is the maximum minus one, it is 59 for x and 49 for y.
constexpr std::int32_t xMin = 10, yMin = 20, xMax = 60, yMax = 50;

// The value randomRange(INT32_MIN, INT32_MAX) gives after `count` raw draws
// from a generator seeded with `seed`: it uses exactly one raw draw.
std::int32_t fullRangeDrawAfter(std::uint32_t seed, unsigned count)
{
    // A local engine computes the expected value without disturbing the generator behind
    // randomRange.
    std::mt19937 generator(seed);
    generator.discard(count);
    return static_cast<std::int32_t>(0x80000000u + std::uint32_t(generator()));
}

// Checks that `run` consumed exactly `count` draws after seeding with `seed`.
void expectDraws(std::uint32_t seed, unsigned count, const std::function<void()>& run, const char* what)
{
    // A surplus or missing draw shifts the next output. A count of 4, for example, means the probe
    // below must return the fifth raw output of a fresh engine. Seeding here also discards
    // whatever was drawn before the call.
    seedRandomGenerator(seed);
    run();
    EXPECT_EQ(randomRange(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()),
              fullRangeDrawAfter(seed, count))
        << what << ", seed " << seed;
}

std::int32_t clamp(std::int32_t v, std::int32_t lo, std::int32_t hi)
{
    // The upper limit is applied first, so the lower one wins if the two ever cross: clamp(5, 10,
    // 3) gives 10.
    return std::max(std::min(v, hi), lo);
}

std::vector<std::shared_ptr<Shape>> allKinds()
{
    // The order is that of allShapes. Tests below pick shapes by position and cast them unchecked,
    // for example 5 to Circle and 8 to Polyline, so reordering the kinds would make those casts
    // invalid.
    std::vector<std::shared_ptr<Shape>> shapes;
    for (const ShapeTypes kind : allShapes)
        shapes.push_back(create(kind));
    return shapes;
}

// The selector draw(0, choices - 1) that a mutation makes first after seeding with `seed`.
std::int32_t selectorFor(std::uint32_t seed, std::int32_t choices)
{
    // The generator is left one draw in, so callers reseed before running the mutation whose
    // choice this predicts.
    seedRandomGenerator(seed);
    return randomRange(0, choices - 1);
}

struct Foreign : Shape {
    // The value 3 is two kind bits at once and matches no single kind. Without this override the
    // base getType() would throw before a dispatcher could look at the type.
    ShapeTypes getType() const override { return static_cast<ShapeTypes>(3); }
};

} // namespace

TEST(Setup, MakesTheDocumentedDrawsInOrder)
{
    // Each kind's placement replayed from the same seed, draw by draw.
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        seedRandomGenerator(seed);
        // Declarators in one declaration are evaluated from left to right, which fixes the draw
        // order as x, y, radius. As arguments of one function call, the draws would have no
        // guaranteed order.
        const float cx = randomRange(xMin, xMax - 1), cy = randomRange(yMin, yMax - 1), cr = randomRange(1, 32);
        Circle circle;
        seedRandomGenerator(seed);
        setup(circle, xMin, yMin, xMax, yMax);
        EXPECT_EQ((std::vector<float>{circle.x, circle.y, circle.r}), (std::vector<float>{cx, cy, cr}));

        seedRandomGenerator(seed);
        const std::int32_t ex = randomRange(xMin, xMax - 1), ey = randomRange(yMin, yMax - 1);
        const std::int32_t erx = randomRange(1, 32), ery = randomRange(1, 32), ea = randomRange(0, 360);
        RotatedEllipse ellipse;
        seedRandomGenerator(seed);
        setup(ellipse, xMin, yMin, xMax, yMax);
        EXPECT_EQ((std::vector<float>{ellipse.x, ellipse.y, ellipse.rx, ellipse.ry, ellipse.angle}),
                  (std::vector<float>{float(ex), float(ey), float(erx), float(ery), float(ea)}));
        // Ellipse makes the same first four draws as RotatedEllipse, so the values above serve
        // again without the angle.
        Ellipse plain;
        seedRandomGenerator(seed);
        setup(plain, xMin, yMin, xMax, yMax);
        EXPECT_EQ((std::vector<float>{plain.x, plain.y, plain.rx, plain.ry}),
                  (std::vector<float>{float(ex), float(ey), float(erx), float(ery)}));

        seedRandomGenerator(seed);
        std::int32_t x1 = randomRange(xMin, xMax - 1), y1 = randomRange(yMin, yMax - 1);
        // The fifth draw, the angle, matters to RotatedRectangle alone; Rectangle stops after the
        // height.
        std::int32_t w = randomRange(1, 32), h = randomRange(1, 32), angle = randomRange(0, 360);
        Rectangle rectangle;
        seedRandomGenerator(seed);
        setup(rectangle, xMin, yMin, xMax, yMax);
        // The far corner is the near corner plus the size, held to the maximum minus one: x1 = 50
        // with w = 20 gives 70, which becomes 59.
        EXPECT_EQ((std::vector<float>{rectangle.x1, rectangle.y1, rectangle.x2, rectangle.y2}),
                  (std::vector<float>{float(x1), float(y1), float(clamp(x1 + w, xMin, xMax - 1)),
                                      float(clamp(y1 + h, yMin, yMax - 1))}));
        RotatedRectangle rotated;
        seedRandomGenerator(seed);
        setup(rotated, xMin, yMin, xMax, yMax);
        // Here the far corner is held to the maximum itself, so the same 50 + 20 becomes 60
        // instead of 59.
        EXPECT_EQ((std::vector<float>{rotated.x1, rotated.y1, rotated.x2, rotated.y2, rotated.angle}),
                  (std::vector<float>{float(x1), float(y1), float(clamp(x1 + w, xMin, xMax)),
                                      float(clamp(y1 + h, yMin, yMax)), float(angle)}));

        seedRandomGenerator(seed);
        std::vector<std::int32_t> d(10);
        d[0] = randomRange(xMin, xMax - 1);
        d[1] = randomRange(yMin, yMax - 1);
        // These are the offsets of the second and third vertices from the first. The sums are not
        // clamped: a first x of 10 with an offset of -32 gives -22, which is left of xMin.
        for (int i = 2; i < 6; ++i)
            d[i] = randomRange(-32, 32);
        Triangle triangle;
        seedRandomGenerator(seed);
        setup(triangle, xMin, yMin, xMax, yMax);
        EXPECT_EQ((std::vector<float>{triangle.x1, triangle.y1, triangle.x2, triangle.y2, triangle.x3, triangle.y3}),
                  (std::vector<float>{float(d[0]), float(d[1]), float(d[2] + d[0]), float(d[3] + d[1]),
                                      float(d[4] + d[0]), float(d[5] + d[1])}));

        seedRandomGenerator(seed);
        // For Line and Polyline the start's y is drawn before its x, and x may be xMax itself. The
        // clamp applied later brings such a point back: 60 with offset 0 becomes 59.
        const std::int32_t sy = randomRange(yMin, yMax - 1), sx = randomRange(xMin, xMax);
        // One replay serves both shapes. Line uses the first two offset pairs and Polyline all
        // four, counted from the same start, which is not stored as a point.
        for (int i = 0; i < 8; ++i)
            d[i] = randomRange(-32, 32);
        Line line;
        seedRandomGenerator(seed);
        setup(line, xMin, yMin, xMax, yMax);
        EXPECT_EQ((std::vector<float>{line.x1, line.y1, line.x2, line.y2}),
                  (std::vector<float>{float(clamp(sx + d[0], xMin, xMax - 1)), float(clamp(sy + d[1], yMin, yMax - 1)),
                                      float(clamp(sx + d[2], xMin, xMax - 1)),
                                      float(clamp(sy + d[3], yMin, yMax - 1))}));
        Polyline polyline;
        seedRandomGenerator(seed);
        setup(polyline, xMin, yMin, xMax, yMax);
        // Stops the test here if the size is wrong, because the loop below indexes four points.
        ASSERT_EQ(polyline.points.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(polyline.points[i].first, float(clamp(sx + d[2 * i], xMin, xMax - 1)));
            EXPECT_EQ(polyline.points[i].second, float(clamp(sy + d[2 * i + 1], yMin, yMax - 1)));
        }

        // Even positions take x and odd ones y, giving three points. Positions 6 and 7 still hold
        // the polyline's offsets, so the comparison below ends after six values.
        seedRandomGenerator(seed);
        for (int i = 0; i < 6; ++i)
            d[i] = i % 2 == 0 ? randomRange(xMin, xMax - 1) : randomRange(yMin, yMax - 1);
        QuadraticBezier curve;
        seedRandomGenerator(seed);
        setup(curve, xMin, yMin, xMax, yMax);
        // Start point, then control point, then end point.
        EXPECT_EQ((std::vector<float>{curve.x1, curve.y1, curve.cx, curve.cy, curve.x2, curve.y2}),
                  (std::vector<float>(d.begin(), d.begin() + 6)));
    }
}

TEST(Setup, ConsumesExactlyItsCountOfDraws)
{
    // The counts follow from the placements: Circle takes x, y and radius (3), Triangle one vertex
    // plus two offset pairs (6), and Polyline a start plus four pairs (10).
    const unsigned counts[] = {4, 5, 6, 4, 5, 3, 6, 6, 10}; // in the order of allShapes
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        std::size_t index = 0;
        for (const auto& shape : allKinds()) {
            // The argument is a plain Shape reference, so this also goes through the version of
            // setup that picks the kind at run time.
            expectDraws(seed, counts[index++], [&] { setup(*shape, xMin, yMin, xMax, yMax); }, "setup");
        }
    }
}

TEST(Mutate, ConsumesTheSelectorAndOneOrTwoDraws)
{
    // Selector range and, per selector value, whether it moves a point (2 draws) or not (1).
    const struct {
        std::int32_t choices;
        std::vector<bool> movesPoint;
    } kinds[] = {
        {2, {true, true}},               // Rectangle
        {3, {true, true, false}},        // RotatedRectangle
        {3, {true, true, true}},         // Triangle
        {3, {true, false, false}},       // Ellipse
        {4, {true, false, false, false}}, // RotatedEllipse
        {2, {true, false}},              // Circle
        {2, {true, true}},               // Line
        {3, {true, true, true}},         // QuadraticBezier
    };
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const auto shapes = allKinds();
        // Polyline is left out of this loop because whichever value its selector takes, it moves a
        // point and uses three draws.
        for (std::size_t k = 0; k < 8; ++k) {
            setup(*shapes[k], xMin, yMin, xMax, yMax);
            // The selector is read first, and expectDraws then reseeds with the same seed, so the
            // mutation makes the same choice. Moving a point costs the selector plus two offsets,
            // 3 draws; changing a radius, size or angle costs 2.
            const std::int32_t selector = selectorFor(seed, kinds[k].choices);
            expectDraws(seed, kinds[k].movesPoint[std::size_t(selector)] ? 3 : 2,
                        [&] { mutate(*shapes[k], xMin, yMin, xMax, yMax); }, "mutate");
        }
        setup(*shapes[8], xMin, yMin, xMax, yMax);
        expectDraws(seed, 3, [&] { mutate(*shapes[8], xMin, yMin, xMax, yMax); }, "mutate polyline");
    }
}

TEST(Mutate, ChangesTheSelectedPartFromItsTruncatedValue)
{
    // 7.9 enters as 7 and -7.9 as -7; the x offset is drawn before the y offset.
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        seedRandomGenerator(seed);
        // The second draw has two uses: it is the x offset when the centre moves and the radius
        // change otherwise. In the second case the replayed dy plays no part.
        const std::int32_t selector = randomRange(0, 1), dx = randomRange(-16, 16), dy = randomRange(-16, 16);
        // The bounds are wide enough that the centre is not clamped: 7 + 16 = 23 and -7 - 16 =
        // -23.
        Circle circle(7.9f, -7.9f, 5.5f);
        seedRandomGenerator(seed);
        mutate(circle, -100, -100, 100, 100);
        if (selector == 0) {
            EXPECT_EQ(circle.x, float(7 + dx));
            EXPECT_EQ(circle.y, float(-7 + dy));
            // The part that was not selected keeps its fraction, so truncation applies only to
            // what is changed.
            EXPECT_EQ(circle.r, 5.5f);
        } else {
            EXPECT_EQ(circle.x, 7.9f);
            // The radius 5.5 enters as 5. A change of -16 gives -11, which is held at 1; a change
            // of +16 gives 21, well below the upper limit.
            EXPECT_EQ(circle.r, float(clamp(5 + dx, 1, 99)));
        }

        seedRandomGenerator(seed);
        const std::int32_t part = randomRange(0, 2), ox = randomRange(-8, 8), oy = randomRange(-8, 8);
        QuadraticBezier curve(7.9f, 7.9f, 7.9f, 7.9f, 7.9f, 7.9f);
        seedRandomGenerator(seed);
        mutate(curve, 0, 0, 100, 100);
        const std::int32_t low = part == 0 ? 0 : 1; // end points keep off the minimum edges
        // An offset of -8 gives 7 - 8 = -1, which becomes 0 for the control point but 1 for an end
        // point. The upper limit is out of reach, since 7 + 8 = 15.
        const float moved[2] = {float(clamp(7 + ox, low, 99)), float(clamp(7 + oy, low, 99))};
        // The selector's order is control point, start point, end point, which differs from the
        // order in which setup places them.
        const float* x = part == 0 ? &curve.cx : part == 1 ? &curve.x1 : &curve.x2;
        const float* y = part == 0 ? &curve.cy : part == 1 ? &curve.y1 : &curve.y2;
        EXPECT_EQ(*x, moved[0]);
        EXPECT_EQ(*y, moved[1]);

        seedRandomGenerator(seed);
        const std::int32_t which = randomRange(0, 2), px = randomRange(-64, 64), py = randomRange(-64, 64);
        // With offsets of up to 64 the first point stays between -71 and 71, inside the bounds, so
        // the expected value needs no clamping.
        Polyline polyline({{7.9f, -7.9f}, {1, 1}, {2, 2}});
        // The copy is the baseline: points that were not selected must equal it exactly, including
        // the untruncated 7.9.
        const Polyline before = polyline;
        seedRandomGenerator(seed);
        mutate(polyline, -100, -100, 100, 100);
        for (std::int32_t i = 0; i < 3; ++i) {
            const auto expected = i != which ? before.points[i]
                                             : std::make_pair(float(std::int32_t(before.points[i].first) + px),
                                                              float(std::int32_t(before.points[i].second) + py));
            EXPECT_EQ(polyline.points[i], expected) << i;
        }
    }
}

TEST(Setup, KeepsEachKindWithinItsBounds)
{
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        // There is one seeding for each pass, so the shapes below draw from successive stretches
        // of the same sequence.
        seedRandomGenerator(seed);
        Circle circle;
        setup(circle, 0, 0, 100, 100);
        EXPECT_TRUE(circle.x >= 0 && circle.x <= 99 && circle.y >= 0 && circle.y <= 99);
        // The comparison with its truncated self requires the radius to be a whole number.
        EXPECT_TRUE(circle.r >= 1 && circle.r <= 32 && circle.r == float(std::int32_t(circle.r)));

        Rectangle rectangle;
        setup(rectangle, xMin, yMin, xMax, yMax);
        // Equality is allowed because clamping can use up the whole size: x1 = 59 with a width of
        // 1 gives 60, which becomes 59 again.
        EXPECT_TRUE(rectangle.x2 >= rectangle.x1 && rectangle.y2 >= rectangle.y1);
        EXPECT_TRUE(rectangle.x2 <= xMax - 1 && rectangle.y2 <= yMax - 1);

        RotatedRectangle rotated;
        setup(rotated, xMin, yMin, xMax, yMax);
        EXPECT_TRUE(rotated.x1 <= xMax - 1 && rotated.x2 <= xMax && rotated.y2 <= yMax);
        EXPECT_TRUE(rotated.angle >= 0 && rotated.angle <= 360);

        Triangle triangle;
        setup(triangle, xMin, yMin, xMax, yMax);
        EXPECT_TRUE(triangle.x1 >= xMin && triangle.x1 <= xMax - 1);
        // Later vertices can lie outside the bounds, so what is checked is their distance from the
        // first vertex, at most 32 on an axis.
        EXPECT_LE(std::abs(triangle.x3 - triangle.x1), 32);
        EXPECT_LE(std::abs(triangle.y2 - triangle.y1), 32);

        Line line;
        setup(line, xMin, yMin, xMax, yMax);
        for (float x : {line.x1, line.x2}) {
            EXPECT_TRUE(x >= xMin && x <= xMax - 1);
        }
        for (float y : {line.y1, line.y2}) {
            EXPECT_TRUE(y >= yMin && y <= yMax - 1);
        }
    }
}

TEST(Setup, ReachesTheDocumentedExceptions)
{
    // Over many seeds: a RotatedRectangle corner on xMax itself, and Triangle
    // vertices outside the bounds.
    bool cornerOnXMax = false, vertexOutside = false;
    // The 2000 seeds are a ceiling; the loop ends as soon as both cases have been seen.
    for (std::uint32_t seed = 1; seed <= 2000 && !(cornerOnXMax && vertexOutside); ++seed) {
        seedRandomGenerator(seed);
        RotatedRectangle rotated;
        setup(rotated, xMin, yMin, xMax, yMax);
        // This happens whenever the corner plus the width reaches 60 or more, for example 45 + 20
        // = 65 held to 60.
        cornerOnXMax |= rotated.x2 == xMax;
        Triangle triangle;
        setup(triangle, xMin, yMin, xMax, yMax);
        vertexOutside |= triangle.x2 < xMin || triangle.x3 > xMax || triangle.y2 < yMin || triangle.y3 > yMax;
    }
    EXPECT_TRUE(cornerOnXMax);
    EXPECT_TRUE(vertexOutside);

    // setup adds its four points behind the existing ones, so two points become six and the first
    // is untouched. Calling it again on a placed polyline would therefore lengthen it.
    Polyline polyline({{1, 2}, {3, 4}});
    setup(polyline, xMin, yMin, xMax, yMax);
    ASSERT_EQ(polyline.points.size(), 6u);
    EXPECT_EQ(polyline.points[0], std::make_pair(1.0f, 2.0f));
}

TEST(Mutate, HoldsEveryKindWithinItsLimits)
{
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        seedRandomGenerator(seed);
        auto shapes = allKinds();
        for (auto& shape : shapes)
            setup(*shape, xMin, yMin, xMax, yMax);
        // The same shapes are mutated throughout, so a small leak past a limit could build up over
        // 200 steps. ASSERT ends the test at the first breach instead of repeating it for the
        // remaining steps.
        for (int step = 0; step < 200; ++step) {
            for (auto& shape : shapes)
                mutate(*shape, xMin, yMin, xMax, yMax);
            const auto& rectangle = static_cast<const Rectangle&>(*shapes[0]);
            for (float x : {rectangle.x1, rectangle.x2})
                ASSERT_TRUE(x >= xMin && x <= xMax - 1);
            // RotatedRectangle corners may rest on the maximum itself, 60 and 50, while the
            // Rectangle above stops one short.
            const auto& rotated = static_cast<const RotatedRectangle&>(*shapes[1]);
            for (float x : {rotated.x1, rotated.x2})
                ASSERT_TRUE(x >= xMin && x <= xMax);
            for (float y : {rotated.y1, rotated.y2})
                ASSERT_TRUE(y >= yMin && y <= yMax);
            ASSERT_TRUE(rotated.angle >= 0 && rotated.angle <= 360);
            const auto& ellipse = static_cast<const Ellipse&>(*shapes[3]);
            // The radius limits ignore the minimum corner: they run from 1 up to 59 for rx and 49
            // for ry, while the centre is held between the minimum and the maximum minus one.
            ASSERT_TRUE(ellipse.rx >= 1 && ellipse.rx <= xMax - 1 && ellipse.ry >= 1 && ellipse.ry <= yMax - 1);
            ASSERT_TRUE(ellipse.x >= xMin && ellipse.x <= xMax - 1 && ellipse.y >= yMin && ellipse.y <= yMax - 1);
            const auto& rotatedEllipse = static_cast<const RotatedEllipse&>(*shapes[4]);
            ASSERT_TRUE(rotatedEllipse.angle >= 0 && rotatedEllipse.angle <= 360);
            ASSERT_TRUE(rotatedEllipse.rx >= 1 && rotatedEllipse.ry >= 1);
            const auto& circle = static_cast<const Circle&>(*shapes[5]);
            ASSERT_TRUE(circle.r >= 1 && circle.r <= xMax - 1);
            const auto& polyline = static_cast<const Polyline&>(*shapes[8]);
            for (const auto& p : polyline.points)
                ASSERT_TRUE(p.first >= xMin && p.first <= xMax - 1 && p.second >= yMin && p.second <= yMax - 1);
        }
    }
}

TEST(Mutate, TriangleVerticesComeBackToTheBoundsThemselves)
{
    // A moved vertex is clamped to xMin..xMax and yMin..yMax, not xMax - 1.
    bool reachedXMax = false;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        seedRandomGenerator(seed);
        // The vertices start so far outside that the small offset of one mutation cannot bring
        // them in. Whichever vertex is picked must therefore land exactly on the corner (60, 20).
        Triangle triangle(200, -200, 200, -200, 200, -200);
        mutate(triangle, xMin, yMin, xMax, yMax);
        // An x that is no longer 200 identifies the moved vertex, because clamping pulls it to 60.
        // One mutation must move exactly one of the three.
        const int moved = (triangle.x1 != 200) + (triangle.x2 != 200) + (triangle.x3 != 200);
        ASSERT_EQ(moved, 1);
        for (const auto& p : {std::make_pair(triangle.x1, triangle.y1), std::make_pair(triangle.x2, triangle.y2),
                              std::make_pair(triangle.x3, triangle.y3)}) {
            if (p.first != 200) {
                EXPECT_EQ(p.first, float(xMax));
                EXPECT_EQ(p.second, float(yMin));
                reachedXMax = true;
            }
        }
    }
    EXPECT_TRUE(reachedXMax);
}

TEST(Mutate, RadiusAndAngleEdges)
{
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        seedRandomGenerator(seed);
        // A radius of 1 already sits on the lower limit, so a shrinking mutation has to leave it
        // there.
        Circle small(5, 5, 1);
        mutate(small, 0, 0, 100, 100);
        EXPECT_GE(small.r, 1);
        Circle large(5, 5, 30);
        mutate(large, 0, 0, 10, 100);
        // With xMax at 10 the radius limit is 9. A mutation that picks the radius must pull 30
        // down to 9 or less, while one that moves the centre leaves 30, so nothing in between is
        // valid.
        EXPECT_TRUE(large.r == 30 || large.r <= 9) << large.r;

        // These angles start close to either end of 0 to 360, so that steps past an end occur
        // among the seeds.
        RotatedEllipse high(50, 50, 5, 5, 355), low(50, 50, 5, 5, 3);
        mutate(high, 0, 0, 100, 100);
        mutate(low, 0, 0, 100, 100);
        EXPECT_LE(high.angle, 360);
        EXPECT_GE(low.angle, 0);

        RotatedRectangle turned(1, 1, 5, 5, 358);
        mutate(turned, 0, 0, 100, 100);
        // The lower bound of 354 allows a step of at most 4 down from 358. It also rules out
        // wrapping: 358 + 4 = 362 must become 360, whereas wrapping to 2 would fail.
        EXPECT_TRUE(turned.angle >= 354 && turned.angle <= 360);
    }
}

TEST(Mutate, BezierEndPointsStayOffTheMinimumEdges)
{
    bool controlOnEdge = false;
    for (std::uint32_t seed = 1; seed <= 500; ++seed) {
        const std::int32_t part = selectorFor(seed, 3);
        // The three points start on the minimum corner, so a zero or negative offset puts the
        // limits to work. A chosen end point must come out at 11 or more in x and 21 or more in y.
        QuadraticBezier curve(xMin, yMin, xMin, yMin, xMin, yMin);
        seedRandomGenerator(seed);
        mutate(curve, xMin, yMin, xMax, yMax);
        if (part == 1) {
            EXPECT_TRUE(curve.x1 > xMin && curve.y1 > yMin);
        }
        if (part == 2) {
            EXPECT_TRUE(curve.x2 > xMin && curve.y2 > yMin);
        }
        // The control point may rest on the edge itself. One such case among the seeds is enough,
        // and it shows that the stricter limit belongs to the end points alone.
        if (part == 0)
            controlOnEdge |= curve.cx == xMin || curve.cy == yMin;
    }
    EXPECT_TRUE(controlOnEdge);
}

TEST(Mutate, ThreadsSeededAlikeProduceTheSameShapes)
{
    auto run = [](std::vector<float>& out) {
        // Seeding happens inside the thread because the generator has to be separate for each
        // thread. With a shared one the two runs would interleave their draws and the results
        // could differ.
        seedRandomGenerator(1234);
        auto shapes = allKinds();
        for (auto& shape : shapes)
            setup(*shape, xMin, yMin, xMax, yMax);
        for (int i = 0; i < 100; ++i)
            for (auto& shape : shapes)
                mutate(*shape, xMin, yMin, xMax, yMax);
        // The spans are flattened into plain numbers so that the two runs can be compared exactly,
        // including the order of the spans.
        for (const auto& shape : shapes)
            for (const Scanline& run : rasterize(*shape, xMin, yMin, xMax, yMax))
                out.insert(out.end(), {float(run.y), float(run.x1), float(run.x2)});
    };
    std::vector<float> first, second;
    // std::thread copies its arguments, so std::ref is needed for the lambda to fill these
    // vectors. Each thread writes to its own vector, and both are read after the joins, so no lock
    // is needed.
    std::thread a(run, std::ref(first)), b(run, std::ref(second));
    a.join();
    b.join();
    // Without this check two empty results would compare equal and the test would pass without
    // showing anything.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST(ShapeMutatorDeathTest, DispatchersRejectAForeignShapeType)
{
    // Foreign is none of the concrete kinds, so the calls bind to the versions taking a Shape,
    // which must fail their assertion on the unknown type instead of returning.
    Foreign foreign;
    EXPECT_DEATH(setup(foreign, 0, 0, 100, 100), "0 && \"Bad shape type\"");
    EXPECT_DEATH(mutate(foreign, 0, 0, 100, 100), "0 && \"Bad shape type\"");
}
