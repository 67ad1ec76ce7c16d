// SPDX-License-Identifier: MIT
// The shape classes, cloning and the kind registry.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <primova/primova.h>

using namespace primova;

// The table is written out by hand, so a new kind is covered once it gets a row here. The clone is
// checked as well, because it comes back through a Shape pointer and must keep the derived class.
TEST(Shape, EachClassReportsItsKind)
{
    const std::pair<std::shared_ptr<Shape>, ShapeTypes> cases[] = {
        {std::make_shared<Rectangle>(), RECTANGLE},
        {std::make_shared<RotatedRectangle>(), ROTATED_RECTANGLE},
        {std::make_shared<Triangle>(), TRIANGLE},
        {std::make_shared<Ellipse>(), ELLIPSE},
        {std::make_shared<RotatedEllipse>(), ROTATED_ELLIPSE},
        {std::make_shared<Circle>(), CIRCLE},
        {std::make_shared<Line>(), LINE},
        {std::make_shared<QuadraticBezier>(), QUADRATIC_BEZIER},
        {std::make_shared<Polyline>(), POLYLINE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.first->getType(), c.second);
        EXPECT_EQ(c.first->clone()->getType(), c.second);
    }
}

TEST(Shape, ConstructorsStoreFieldsInDeclarationOrder)
{
    Circle circle;
    EXPECT_EQ(circle.x, 0.0f);
    EXPECT_EQ(circle.y, 0.0f);
    EXPECT_EQ(circle.r, 0.0f);
    EXPECT_TRUE(Polyline().points.empty());
    // Six different values expose swapped arguments: the control point comes first, so 1 and 2
    // land in cx and cy ahead of both end points.
    QuadraticBezier curve(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(curve.cx, 1.0f);
    EXPECT_EQ(curve.cy, 2.0f);
    EXPECT_EQ(curve.x1, 3.0f);
    EXPECT_EQ(curve.y1, 4.0f);
    EXPECT_EQ(curve.x2, 5.0f);
    EXPECT_EQ(curve.y2, 6.0f);
    RotatedEllipse ellipse(1, 2, 3, 4, 5);
    EXPECT_EQ(ellipse.angle, 5.0f);
    EXPECT_FALSE(ellipse.setup || ellipse.mutate || ellipse.rasterize);
}

TEST(Shape, CloneCopiesGeometryAndSlotsButSharesNothing)
{
    Polyline line({{1, 2}, {3, 4}});
    // The cast is unchecked and relies on clone() returning a Polyline.
    auto bare = std::static_pointer_cast<Polyline>(line.clone());
    EXPECT_FALSE(bare->setup || bare->mutate || bare->rasterize);
    bare->points[0].first = 99;
    EXPECT_EQ(line.points[0].first, 1.0f);

    Circle circle(1, 2, 3);
    int calls = 0;
    // The slot captures the counter by reference, so a copied slot still bumps the same one. It
    // changes the shape passed in, not the one it was installed on: r becomes 7 on the copy and
    // stays 3 on the original.
    circle.setup = [&calls](Shape& s) {
        ++calls;
        static_cast<Circle&>(s).r = 7;
    };
    circle.rasterize = [](const Shape&) { return std::vector<Scanline>{Scanline(1, 2, 3)}; };
    auto copy = std::static_pointer_cast<Circle>(circle.clone());
    ASSERT_NE(copy.get(), &circle);
    copy->setup(*copy);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(copy->r, 7.0f);
    EXPECT_EQ(circle.r, 3.0f);
    EXPECT_EQ(copy->rasterize(*copy), (std::vector<Scanline>{Scanline(1, 2, 3)}));
    // A slot that was empty in the original has to stay empty in the clone.
    EXPECT_FALSE(copy->mutate);
}

TEST(Shape, EmptySlotsAndTheBaseClassThrow)
{
    Circle circle;
    // Calling an empty std::function throws, so a slot must be assigned before use.
    EXPECT_THROW(circle.setup(circle), std::bad_function_call);
    // Foreign overrides nothing and therefore reaches the base versions, which throw a string
    // literal; a handler for std::exception would miss it.
    struct Foreign : Shape {};
    Foreign foreign;
    EXPECT_THROW(foreign.clone(), const char*);
    try {
        foreign.getType();
        FAIL();
    } catch (const char* text) {
        EXPECT_STREQ(text, "Unimplemented");
    }
}

TEST(ShapeRegistry, NamesAndOrderOfTheKinds)
{
    ASSERT_EQ(shapeTypeNames.size(), 9u);
    EXPECT_EQ(shapeTypeNames.front().first, RECTANGLE);
    EXPECT_EQ(shapeTypeNames.front().second, "rectangle");
    EXPECT_EQ(shapeTypeNames.back().first, POLYLINE);
    EXPECT_EQ(shapeTypeNames.back().second, "polyline");
    const std::vector<ShapeTypes> expected = {RECTANGLE, ROTATED_RECTANGLE, TRIANGLE, ELLIPSE, ROTATED_ELLIPSE,
                                              CIRCLE, LINE, QUADRATIC_BEZIER, POLYLINE};
    EXPECT_EQ(allShapes, expected);
    for (std::size_t i = 0; i < allShapes.size(); ++i) {
        // Kind i is bit i, so kinds combine into a mask: index 3 is 8, index 8 is 256, and the
        // nine together give 0x1FF.
        EXPECT_EQ(allShapes[i], 1u << i);
        EXPECT_EQ(shapeTypeNames[i].first, allShapes[i]);
    }
    EXPECT_EQ(shapeTypeNames[4].second, "rotated_ellipse");
    EXPECT_EQ(shapeTypeNames[7].second, "quadratic_bezier");
}
