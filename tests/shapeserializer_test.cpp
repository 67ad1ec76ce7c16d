// SPDX-License-Identifier: MIT
// Raw shape data: the float layout of each kind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <primova/exporter/shapeserializer.h>
#include <primova/shape/shapes.h>

using namespace primova;

namespace {

// A subclass the library does not know.
class ForeignShape : public Shape {
public:
    std::shared_ptr<Shape> clone() const override { return std::make_shared<ForeignShape>(*this); }
    // The death test below relies on this tag matching none of the kinds that getRawShapeData
    // handles.
    ShapeTypes getType() const override { return static_cast<ShapeTypes>(3); }
};

} // namespace

TEST(ShapeSerializer, LayoutOfEachKindThroughBothOverloads)
{
    // `direct` holds the result of a call on the concrete type and `shape` is serialised again
    // through the base class. Both are compared with one expected list, so the two routes cannot
    // drift apart.
    struct Case {
        std::shared_ptr<Shape> shape;
        std::vector<float> direct;
        std::vector<float> expected;
    };
    const auto rectangle = std::make_shared<Rectangle>(30, 40, 10, 20);
    // Only the x values are in descending order here. Sorting each axis by itself turns (30,
    // 5)-(10, 25) into 10, 5, 30, 25.
    const auto rotatedRectangle = std::make_shared<RotatedRectangle>(30, 5, 10, 25, 45);
    const auto triangle = std::make_shared<Triangle>(1, 2, 3, 4, 5, 6);
    const auto ellipse = std::make_shared<Ellipse>(1, 2, 3, 4);
    const auto rotatedEllipse = std::make_shared<RotatedEllipse>(1, 2, 3, 4, 370);
    const auto circle = std::make_shared<Circle>(10, 20, 5.5f);
    const auto line = std::make_shared<Line>(1, 2, 3.25f, 4);
    const auto curve = std::make_shared<QuadraticBezier>(1, 2, 3, 4, 5, 6);
    const auto polyline = std::make_shared<Polyline>(std::vector<std::pair<float, float>>{{1, 2}, {3, 4}, {-5, 6.5f}});
    // These calls see the concrete static type, so overload resolution picks the function for that
    // kind. Calling through a Shape pointer here would test the dispatcher twice.
    const Case cases[] = {
        {rectangle, getRawShapeData(*rectangle), {10, 20, 30, 40}},
        // The angle is copied untouched, and the rectangle normalised.
        {rotatedRectangle, getRawShapeData(*rotatedRectangle), {10, 5, 30, 25, 45}},
        {triangle, getRawShapeData(*triangle), {1, 2, 3, 4, 5, 6}},
        {ellipse, getRawShapeData(*ellipse), {1, 2, 3, 4}},
        {rotatedEllipse, getRawShapeData(*rotatedEllipse), {1, 2, 3, 4, 370}},
        {circle, getRawShapeData(*circle), {10, 20, 5.5f}},
        {line, getRawShapeData(*line), {1, 2, 3.25f, 4}},
        // Start, control, end, although the fields hold the control point first.
        {curve, getRawShapeData(*curve), {3, 4, 1, 2, 5, 6}},
        {polyline, getRawShapeData(*polyline), {1, 2, 3, 4, -5, 6.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape->getType());
        EXPECT_EQ(c.direct, c.expected);
        // The static type is now Shape, so the kind has to be found at run time.
        EXPECT_EQ(getRawShapeData(*c.shape), c.expected);
    }
}

TEST(ShapeSerializer, RectanglesAreNormalisedWhateverTheCornerOrder)
{
    EXPECT_EQ(getRawShapeData(Rectangle(10, 20, 30, 40)), (std::vector<float>{10, 20, 30, 40}));
    EXPECT_EQ(getRawShapeData(Rectangle(10, 40, 30, 20)), (std::vector<float>{10, 20, 30, 40}));
    // A rectangle of zero size still gives four floats.
    EXPECT_EQ(getRawShapeData(Rectangle(7, 8, 7, 8)), (std::vector<float>{7, 8, 7, 8}));
    EXPECT_EQ(getRawShapeData(RotatedRectangle(10, 25, 30, 5, -1)), (std::vector<float>{10, 5, 30, 25, -1}));
}

TEST(ShapeSerializer, NanCornerLosesToTheOtherButOtherValuesPassThrough)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The NaN comes first on the x axis and second on the y axis, so the result may not depend on
    // argument order. A plain std::min(nan, 5) would return the NaN, because every comparison with
    // it is false.
    EXPECT_EQ(getRawShapeData(Rectangle(nan, 20, 5, nan)), (std::vector<float>{5, 20, 5, 20}));

    const std::vector<float> circle = getRawShapeData(Circle(nan, -inf, -3));
    // The lines below index the vector, so a wrong size has to end the test here.
    ASSERT_EQ(circle.size(), 3u);
    // NaN is not equal to itself, so comparing the whole vector with an expected one could not
    // succeed.
    EXPECT_TRUE(std::isnan(circle[0]));
    EXPECT_EQ(circle[1], -inf);
    EXPECT_EQ(circle[2], -3.0f);
}

TEST(ShapeSerializer, PolylineGivesTwoFloatsPerPoint)
{
    EXPECT_TRUE(getRawShapeData(Polyline()).empty());
    EXPECT_EQ(getRawShapeData(Polyline({{1.5f, -2}})), (std::vector<float>{1.5f, -2}));
}

TEST(ShapeSerializerDeathTest, ForeignShapeIsFatal)
{
    // EXPECT_DEATH runs the call in a child process and matches the pattern against its stderr. A
    // normal return or an exception fails the test.
    EXPECT_DEATH(getRawShapeData(ForeignShape()), "0 && \"Bad shape type\"");
}
