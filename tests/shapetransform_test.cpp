// SPDX-License-Identifier: MIT
// translate, scale and rotate of every shape kind, and their dispatchers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <primova/primova.h>

using namespace primova;

namespace {

// The geometry of any of the nine kinds as one flat list, in field order.
std::vector<float> fieldsOf(const Shape& shape)
{
    // The tag alone decides the downcast, so getType() has to agree with the real class of the
    // object.
    switch (shape.getType()) {
    case RECTANGLE: {
        const auto& s = static_cast<const Rectangle&>(shape);
        return {s.x1, s.y1, s.x2, s.y2};
    }
    case ROTATED_RECTANGLE: {
        const auto& s = static_cast<const RotatedRectangle&>(shape);
        return {s.x1, s.y1, s.x2, s.y2, s.angle};
    }
    case TRIANGLE: {
        const auto& s = static_cast<const Triangle&>(shape);
        return {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3};
    }
    case ELLIPSE: {
        const auto& s = static_cast<const Ellipse&>(shape);
        return {s.x, s.y, s.rx, s.ry};
    }
    case ROTATED_ELLIPSE: {
        const auto& s = static_cast<const RotatedEllipse&>(shape);
        return {s.x, s.y, s.rx, s.ry, s.angle};
    }
    case CIRCLE: {
        const auto& s = static_cast<const Circle&>(shape);
        return {s.x, s.y, s.r};
    }
    case LINE: {
        const auto& s = static_cast<const Line&>(shape);
        return {s.x1, s.y1, s.x2, s.y2};
    }
    case QUADRATIC_BEZIER: {
        const auto& s = static_cast<const QuadraticBezier&>(shape);
        // The control point comes first here, unlike in the raw shape data, which puts the start
        // point first.
        return {s.cx, s.cy, s.x1, s.y1, s.x2, s.y2};
    }
    case POLYLINE: {
        // Each point adds two floats, so half the length of the list is the point count. The
        // round-trip test below uses that to tell odd polylines from even ones.
        std::vector<float> out;
        for (const auto& p : static_cast<const Polyline&>(shape).points) {
            out.push_back(p.first);
            out.push_back(p.second);
        }
        return out;
    }
    }
    // A tag without a case records a failure but does not stop the test, and the caller gets an
    // empty list.
    ADD_FAILURE() << "unknown kind " << shape.getType();
    return {};
}

using Points = std::vector<std::pair<float, float>>;

// Defined here because M_PI is not part of standard C++.
constexpr double kPi = 3.14159265358979323846;

// A kind this library does not know, to reach the dispatchers' default.
class ForeignShape : public Shape {
public:
    std::shared_ptr<Shape> clone() const override { return std::make_shared<ForeignShape>(*this); }
    // No kind has this tag: rotate leaves such a shape alone, while translate and scale end the
    // process.
    ShapeTypes getType() const override { return static_cast<ShapeTypes>(512); }
};

} // namespace

TEST(ShapeTransform, TranslateMovesPointsOnlyThroughTheDispatcher)
{
    struct Case {
        std::shared_ptr<Shape> shape;
        std::vector<float> expected;
    };
    // The offset is (5, -3), so the point (1, 2) becomes (6, -1). Radii and angles must stay: the
    // circle (10, 10, 4) becomes (15, 7, 4). The array is const, but that protects only the
    // pointers, so the shapes can still be changed in place.
    const Case cases[] = {
        {std::make_shared<Rectangle>(1, 2, 3, 4), {6, -1, 8, 1}},
        {std::make_shared<RotatedRectangle>(1, 2, 3, 4, 30), {6, -1, 8, 1, 30}},
        {std::make_shared<Triangle>(1, 2, 3, 4, 5, 6), {6, -1, 8, 1, 10, 3}},
        {std::make_shared<Ellipse>(1, 2, 3, 4), {6, -1, 3, 4}},
        {std::make_shared<RotatedEllipse>(1, 2, 3, 4, 30), {6, -1, 3, 4, 30}},
        {std::make_shared<Circle>(10, 10, 4), {15, 7, 4}},
        {std::make_shared<Line>(1, 2, 3, 4), {6, -1, 8, 1}},
        {std::make_shared<QuadraticBezier>(1, 2, 3, 4, 5, 6), {6, -1, 8, 1, 10, 3}},
        {std::make_shared<Polyline>(Points{{1, 2}, {3, 4}, {5, 6}}), {6, -1, 8, 1, 10, 3}},
    };
    for (const auto& c : cases) {
        translate(*c.shape, 5, -3);
        EXPECT_EQ(fieldsOf(*c.shape), c.expected) << "kind " << c.shape->getType();
    }
}

TEST(ShapeTransform, ScaleSamples)
{
    struct Case {
        std::shared_ptr<Shape> shape;
        float factor;
        std::vector<float> expected;
    };
    // Every kind scales about its own centre. The first rectangle has its centre at (5, 10) and
    // half sizes 5 and 10, which double to 10 and 20 and give -5, -10, 15, 30. For the triangle
    // about (1, 1), the vertex (3, 0) goes to (1 + 2 * 2, 1 - 2 * 1) = (5, -1). Angles are not
    // scaled, and an empty polyline stays empty.
    const Case cases[] = {
        {std::make_shared<Rectangle>(0, 0, 10, 20), 2, {-5, -10, 15, 30}},
        {std::make_shared<RotatedRectangle>(0, 0, 10, 20, 45), 2, {-5, -10, 15, 30, 45}},
        {std::make_shared<Line>(0, 0, 10, 20), 0.5f, {2.5f, 5, 7.5f, 15}},
        {std::make_shared<Triangle>(0, 0, 3, 0, 0, 3), 2, {-1, -1, 5, -1, -1, 5}},
        // Control (3, 0), start (0, 0), end (0, 3): centroid (1, 1), as for the triangle.
        {std::make_shared<QuadraticBezier>(3, 0, 0, 0, 0, 3), 2, {5, -1, -1, -1, -1, 5}},
        {std::make_shared<Circle>(7, 8, 4), 0.5f, {7, 8, 2}},
        {std::make_shared<Ellipse>(7, 8, 4, 6), 1.5f, {7, 8, 6, 9}},
        {std::make_shared<RotatedEllipse>(7, 8, 4, 6, 30), 1.5f, {7, 8, 6, 9, 30}},
        {std::make_shared<Polyline>(Points{{0, 0}, {10, 0}}), 2, {-5, 0, 15, 0}},
        {std::make_shared<Polyline>(Points{}), 2, {}},
    };
    for (const auto& c : cases) {
        scale(*c.shape, c.factor);
        // Exact comparison is possible because the inputs, factors and results are all small
        // binary fractions.
        EXPECT_EQ(fieldsOf(*c.shape), c.expected) << "kind " << c.shape->getType();
    }
}

TEST(ShapeTransform, ScalePolylineKeepsALoneLastPointInPlace)
{
    // Each pair scales about its own midpoint; the fifth point has no partner.
    Polyline five(Points{{0, 0}, {10, 0}, {0, 10}, {10, 10}, {7.3f, -2.9f}});
    // The first pair has its midpoint at (5, 0), so x = 0 and x = 10 move to -5 and 15. The second
    // pair does the same about (5, 10). Scaling all points about one common centre would give
    // other numbers.
    scale(five, 2);
    EXPECT_EQ(five.points, (Points{{-5, 0}, {15, 0}, {-5, 10}, {15, 10}, {7.3f, -2.9f}}));

    Polyline one(Points{{4.5f, 6.25f}});
    // The cast selects the dispatcher, while the call above uses the Polyline overload directly.
    scale(static_cast<Shape&>(one), 3);
    EXPECT_EQ(one.points, (Points{{4.5f, 6.25f}}));
}

TEST(ShapeTransform, RotateLineAndTriangleInRadiansAboutTheirCentre)
{
    Line line(0, 0, 10, 0);
    // The centre is (5, 0), so the start has the offset (-5, 0). A quarter turn makes that (0,
    // -5), which puts the point at (5, -5), and the end goes to (5, 5). The cosine of the rounded
    // angle is not exactly zero, hence the tolerance.
    rotate(line, static_cast<float>(kPi / 2));
    EXPECT_NEAR(line.x1, 5, 1e-5);
    EXPECT_NEAR(line.y1, -5, 1e-5);
    EXPECT_NEAR(line.x2, 5, 1e-5);
    EXPECT_NEAR(line.y2, 5, 1e-5);

    // A half turn maps each vertex to its mirror image through the centroid (1, 1).
    Triangle triangle(0, 0, 3, 0, 0, 3);
    rotate(triangle, static_cast<float>(kPi));
    // Each coordinate v becomes 2 * 1 - v, so (3, 0) goes to (-1, 2).
    const std::vector<float> expected = {2, 2, -1, 2, 2, -1};
    const std::vector<float> got = fieldsOf(triangle);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(got[i], expected[i], 1e-5) << "field " << i;
    }
}

TEST(ShapeTransform, RotateWrapsDegreesIntoAFullTurn)
{
    struct Case {
        float start;
        float by;
        float expected;
    };
    // The result lies in [0, 360): 350 + 20 = 370 gives 10, 10 - 30 = -20 gives 340, and exactly
    // 360 gives 0. The 720 case needs more than one turn taken off, and the sum of two negative
    // zeros must come out as plain zero.
    const Case cases[] = {
        {350, 20, 10}, {10, -30, 340}, {10, 350, 0}, {0, -360, 0}, {0, 720, 0}, {-0.0f, -0.0f, 0}, {90, 0, 90},
    };
    for (const auto& c : cases) {
        RotatedRectangle rectangle(1, 2, 3, 4, c.start);
        RotatedEllipse ellipse(1, 2, 3, 4, c.start);
        rotate(rectangle, c.by);
        // The ellipse goes through the dispatcher and the rectangle through its own overload, so
        // each row covers both routes.
        rotate(static_cast<Shape&>(ellipse), c.by);
        for (float angle : {rectangle.angle, ellipse.angle}) {
            EXPECT_EQ(angle, c.expected) << c.start << " + " << c.by;
            // Negative zero compares equal to zero, so the check above cannot see it and the sign
            // bit has to be tested.
            EXPECT_FALSE(std::signbit(angle)) << c.start << " + " << c.by << " gave negative zero";
        }
        // Only the angle may change; the stored corners are those of the unrotated rectangle.
        EXPECT_EQ(fieldsOf(rectangle), (std::vector<float>{1, 2, 3, 4, c.expected}));
    }
}

TEST(ShapeTransform, RotateDispatcherPassesTheAngleOnAndIgnoresOtherKinds)
{
    RotatedRectangle rectangle(0, 0, 10, 4, 10);
    rotate(static_cast<Shape&>(rectangle), 90);
    EXPECT_EQ(rectangle.angle, 100);

    // The same number turns a line by 90 radians, not a quarter turn.
    Line viaShape(0, 0, 10, 0);
    Line direct(0, 0, 10, 0);
    rotate(static_cast<Shape&>(viaShape), 90);
    rotate(direct, 90.0f);
    EXPECT_EQ(fieldsOf(viaShape), fieldsOf(direct));
    // The sine of 90 radians is about 0.89, so with a half length of 5 the end lies near y = 4.47.
    // Without this check, two lines that were both left unmoved would pass the comparison above.
    EXPECT_GT(std::fabs(viaShape.y2), 0.5f);

    // These kinds store no angle, and rotate must leave every field exactly as it was, even for a
    // curve or polyline whose points could be turned.
    const std::shared_ptr<Shape> unchanged[] = {
        std::make_shared<Rectangle>(1, 2, 3, 4),
        std::make_shared<Ellipse>(1, 2, 3, 4),
        std::make_shared<Circle>(1, 2, 3),
        std::make_shared<QuadraticBezier>(1, 2, 3, 4, 5, 6),
        std::make_shared<Polyline>(Points{{1, 2}, {3, 4}}),
    };
    for (const auto& shape : unchanged) {
        const std::vector<float> before = fieldsOf(*shape);
        rotate(*shape, 1.0f);
        EXPECT_EQ(fieldsOf(*shape), before) << "kind " << shape->getType();
    }

    ForeignShape foreign;
    // Returning at all is the check here, in contrast to translate and scale in the death test
    // below.
    rotate(foreign, 1.0f); // not an error
}

TEST(ShapeTransformDeathTest, TranslateAndScaleRejectForeignKinds)
{
    ForeignShape foreign;
    EXPECT_DEATH(translate(foreign, 1, 1), "0 && \"Bad shape type\"");
    EXPECT_DEATH(scale(foreign, 2), "0 && \"Bad shape type\"");
}

// Scaling by a factor and then by its inverse gives the shape back, up to a
// few roundings of the largest coordinate, magnified by the larger factor.
TEST(ShapeTransform, ScaleThenInverseScaleRestoresEveryKind)
{
    // The fixed seed makes the engine give the same sequence on each run, though the standard
    // leaves it to each library how a distribution turns it into floats.
    std::mt19937 rng(20240611u);
    std::uniform_real_distribution<float> coordinate(-200.0f, 600.0f);
    // The lower bound keeps radii above zero.
    std::uniform_real_distribution<float> size(0.5f, 300.0f);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    // Used as a power of two, so factors run from 1/8 to 8 and shrinking is as likely as growing.
    std::uniform_real_distribution<float> exponent(-3.0f, 3.0f);
    std::uniform_int_distribution<int> pointCount(1, 9);

    // The order in which function arguments are evaluated is unspecified, so compilers may hand
    // the draws to different fields. The test does not mind, since it compares a shape only with
    // its own earlier fields.
    auto c = [&] { return coordinate(rng); };
    auto randomShape = [&](ShapeTypes kind) -> std::shared_ptr<Shape> {
        switch (kind) {
        case RECTANGLE: return std::make_shared<Rectangle>(c(), c(), c(), c());
        case ROTATED_RECTANGLE: return std::make_shared<RotatedRectangle>(c(), c(), c(), c(), angle(rng));
        case TRIANGLE: return std::make_shared<Triangle>(c(), c(), c(), c(), c(), c());
        case ELLIPSE: return std::make_shared<Ellipse>(c(), c(), size(rng), size(rng));
        case ROTATED_ELLIPSE: return std::make_shared<RotatedEllipse>(c(), c(), size(rng), size(rng), angle(rng));
        case CIRCLE: return std::make_shared<Circle>(c(), c(), size(rng));
        case LINE: return std::make_shared<Line>(c(), c(), c(), c());
        case QUADRATIC_BEZIER: return std::make_shared<QuadraticBezier>(c(), c(), c(), c(), c(), c());
        case POLYLINE: {
            Points points(static_cast<std::size_t>(pointCount(rng)));
            for (auto& p : points) {
                p.first = c();
                p.second = c();
            }
            return std::make_shared<Polyline>(points);
        }
        }
        return nullptr;
    };

    std::size_t oddPolylines = 0;
    std::size_t evenPolylines = 0;
    for (int round = 0; round < 300; ++round) {
        for (ShapeTypes kind : allShapes) {
            const std::shared_ptr<Shape> shape = randomShape(kind);
            const float factor = std::exp2(exponent(rng));
            const std::vector<float> before = fieldsOf(*shape);
            if (kind == POLYLINE) {
                // The condition reads (size / 2) % 2, so 6 floats are 3 points and count as odd.
                // The conditional yields one of the two counters itself, which is what gets
                // incremented.
                ++(before.size() / 2 % 2 ? oddPolylines : evenPolylines);
            }

            scale(*shape, factor);
            // This can undo the first call only because scaling keeps the centre in place, for a
            // polyline the midpoint of each pair.
            scale(*shape, 1.0f / factor);
            const std::vector<float> after = fieldsOf(*shape);

            // The loop below indexes both lists, so a length mismatch must stop the test.
            ASSERT_EQ(after.size(), before.size()) << "kind " << kind;
            float largest = 0.0f;
            for (float v : before) {
                largest = std::max(largest, std::fabs(v));
            }
            // The gap to the next float above the largest field, for example 2^-15, about 0.00003,
            // when that field is 500.
            const float ulp = std::nextafter(largest, std::numeric_limits<float>::infinity()) - largest;
            // Rounding errors made while the shape is small grow when it is enlarged again, so the
            // larger of the factor and its inverse counts. With a largest field of 500, factors 8
            // and 1/8 both allow about 0.002.
            const float tolerance = 8.0f * ulp * std::max(factor, 1.0f / factor);
            for (std::size_t i = 0; i < before.size(); ++i) {
                EXPECT_NEAR(after[i], before[i], tolerance)
                    << "kind " << kind << " field " << i << " factor " << factor;
            }
        }
    }
    // Makes sure the random draws reached both polyline cases, with and without a lone last point.
    EXPECT_GT(oddPolylines, 0u);
    EXPECT_GT(evenPolylines, 0u);
}
