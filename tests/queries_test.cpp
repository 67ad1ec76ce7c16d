// SPDX-License-Identifier: MIT
// Overlap, containment and pixel lists, answered on rasterized runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <primova/primova.h>

using namespace primova;

namespace {

using Runs = std::vector<Scanline>;
using Pixels = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Checks the overlap, containment and pixel-list queries, first on hand-written runs and then on
// whole shapes. The run tables pin the rules where an edge case can be written down exactly; the
// shape tests then pass through rasterizing and clipping too, so their answers also depend on how
// the bounds treat each kind. kMin and kMax serve both axes, the maximum being exclusive, so rows
// and columns 0 to 99 are inside.
constexpr std::int32_t kMin = 0;
constexpr std::int32_t kMax = 100;

// Reports 512, a value that belongs to none of the nine kinds, so the queries have no way to
// rasterize it. The death test at the end relies on that.
class ForeignShape : public Shape {
public:
    std::shared_ptr<Shape> clone() const override { return std::make_shared<ForeignShape>(*this); }
    ShapeTypes getType() const override { return static_cast<ShapeTypes>(512); }
};

} // namespace

TEST(ScanlineQueries, OverlapNeedsOneSharedPixelOnOneRow)
{
    struct Case {
        Runs first;
        Runs second;
        bool overlap;
    };
    // Both ends of a run are inclusive, hence the shared column 4. In the last case the first runs
    // lie on different rows and the common pixel is (6, 2) in the second ones, so looking at the
    // first runs alone would miss it.
    const Case cases[] = {
        {{}, {}, false},
        {{Scanline(0, 0, 9)}, {}, false},
        {{}, {Scanline(0, 0, 9)}, false},
        {{Scanline(0, 0, 4)}, {Scanline(0, 4, 8)}, true},  // touching ends share column 4
        {{Scanline(0, 0, 3)}, {Scanline(0, 4, 8)}, false}, // adjacent columns do not
        {{Scanline(0, 0, 9)}, {Scanline(1, 0, 9)}, false}, // same columns, other row
        {{Scanline(0, 0, 9)}, {Scanline(0, 3, 4)}, true},
        {{Scanline(1, 0, 1), Scanline(2, 5, 6)}, {Scanline(0, 0, 9), Scanline(2, 6, 6)}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scanlinesOverlap(c.first, c.second), c.overlap);
        // Overlap is symmetric, so each case is asked in both directions.
        EXPECT_EQ(scanlinesOverlap(c.second, c.first), c.overlap);
    }
}

TEST(ScanlineQueries, ContainmentIsDecidedRunByRun)
{
    struct Case {
        Runs first;
        Runs second;
        bool contains;
    };
    // An empty second list is contained in whatever stands first, even in another empty list,
    // while an empty first list holds no run at all.
    const Case cases[] = {
        {{}, {}, true},
        {{}, {Scanline(0, 1, 1)}, false},
        {{Scanline(0, 0, 9)}, {}, true},
        {{Scanline(0, 0, 9)}, {Scanline(0, 0, 9)}, true},
        {{Scanline(0, 0, 9)}, {Scanline(0, 2, 5), Scanline(0, 9, 9)}, true},
        {{Scanline(0, 0, 9)}, {Scanline(0, 2, 10)}, false},
        {{Scanline(0, 0, 9)}, {Scanline(1, 2, 5)}, false},
        // Two adjacent runs together cover (0, 3, 6), but neither does alone.
        {{Scanline(0, 0, 4), Scanline(0, 5, 9)}, {Scanline(0, 3, 6)}, false},
        // One uncovered run among covered ones is enough to refuse.
        {{Scanline(0, 0, 9), Scanline(1, 0, 9)}, {Scanline(0, 1, 2), Scanline(2, 1, 2), Scanline(1, 1, 2)}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scanlinesContain(c.first, c.second), c.contains);
    }
}

TEST(ShapeQueries, RectanglesSharingAColumnOverlap)
{
    const Rectangle left(0, 0, 4, 4);
    const Rectangle narrower(0, 0, 3, 4);
    const Rectangle right(4, 0, 8, 4);
    EXPECT_TRUE(shapesOverlap(left, right, kMin, kMin, kMax, kMax));
    EXPECT_TRUE(shapesOverlap(right, left, kMin, kMin, kMax, kMax));
    EXPECT_FALSE(shapesOverlap(narrower, right, kMin, kMin, kMax, kMax));
    // Both are clipped with the same bounds first: a rectangle wholly right of
    // columns 0..9 collapses onto column 9 and meets whatever reaches it.
    const Rectangle farRight(50, 0, 60, 4);
    EXPECT_TRUE(shapesOverlap(Rectangle(0, 0, 9, 4), farRight, kMin, kMin, 10, kMax));
    EXPECT_FALSE(shapesOverlap(Rectangle(0, 0, 8, 4), farRight, kMin, kMin, 10, kMax));
}

TEST(ShapeQueries, Containment)
{
    const Rectangle big(0, 0, 10, 10);
    const Rectangle small(2, 2, 5, 5);
    EXPECT_TRUE(shapeContains(big, small, kMin, kMin, kMax, kMax));
    EXPECT_FALSE(shapeContains(small, big, kMin, kMin, kMax, kMax));
    // The line's pixels stay within 0 to 10 on both axes; moving its end to x = 11 leaves a pixel
    // outside big, enough to refuse.
    EXPECT_TRUE(shapeContains(big, Line(1, 1, 9, 8), kMin, kMin, kMax, kMax));
    EXPECT_FALSE(shapeContains(big, Line(1, 1, 11, 8), kMin, kMin, kMax, kMax));
}

TEST(ShapeQueries, EveryKindContainsAndOverlapsItself)
{
    // Each shape must leave runs inside the bounds: an empty list would contain itself but could
    // not overlap itself.
    const std::shared_ptr<Shape> shapes[] = {
        std::make_shared<Rectangle>(10, 12, 30, 25),
        std::make_shared<RotatedRectangle>(10, 12, 30, 25, 33),
        std::make_shared<Triangle>(10, 12, 40, 20, 15, 45),
        std::make_shared<Ellipse>(50, 50, 12, 7),
        std::make_shared<RotatedEllipse>(50, 50, 12, 7, 60),
        std::make_shared<Circle>(50, 50, 9),
        std::make_shared<Line>(3, 90, 70, 20),
        std::make_shared<QuadraticBezier>(50, 0, 10, 80, 90, 80),
        std::make_shared<Polyline>(std::vector<std::pair<float, float>>{{5, 5}, {60, 9}, {20, 70}}),
    };
    for (const auto& shape : shapes) {
        EXPECT_TRUE(shapeContains(*shape, *shape, kMin, kMin, kMax, kMax)) << "kind " << shape->getType();
        EXPECT_TRUE(shapesOverlap(*shape, *shape, kMin, kMin, kMax, kMax)) << "kind " << shape->getType();
    }
}

TEST(ShapeQueries, AShapeBelowTheBoundsIsContainedByAllAndOverlapsNone)
{
    // Rows 150 to 160 lie past kMax. Rows outside the bounds are dropped, not moved to the border
    // as columns of a rectangle are, so nothing is left.
    const Rectangle below(10, 150, 20, 160);
    const Circle circle(50, 50, 10);
    ASSERT_TRUE(shapeToPixels(below, kMin, kMin, kMax, kMax).empty());
    EXPECT_TRUE(shapeContains(circle, below, kMin, kMin, kMax, kMax));
    EXPECT_TRUE(shapeContains(below, below, kMin, kMin, kMax, kMax));
    EXPECT_FALSE(shapeContains(below, circle, kMin, kMin, kMax, kMax));
    EXPECT_FALSE(shapesOverlap(circle, below, kMin, kMin, kMax, kMax));
    EXPECT_FALSE(shapesOverlap(below, below, kMin, kMin, kMax, kMax));
}

TEST(ShapeQueries, PixelsFollowTheRunsInOrderWithRepeats)
{
    EXPECT_EQ(shapeToPixels(Rectangle(1, 1, 2, 2), kMin, kMin, kMax, kMax), (Pixels{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));

    // The part of the line left of the image collapses onto column 0, once per run.
    EXPECT_EQ(shapeToPixels(Line(-3, 5, 2, 5), kMin, kMin, kMax, kMax),
              (Pixels{{0, 5}, {0, 5}, {0, 5}, {0, 5}, {1, 5}, {2, 5}}));

    // The ellipse lists its centre row first, then walks outward.
    EXPECT_EQ(shapeToPixels(Ellipse(10, 20, 1, 2), kMin, kMin, kMax, kMax),
              (Pixels{{9, 20}, {10, 20}, {11, 20}, {10, 19}, {10, 21}}));
}

TEST(ShapeQueriesDeathTest, ForeignKindsAreRejected)
{
    const ForeignShape foreign;
    const Circle circle(5, 5, 2);
    // Each statement runs in a child process that must die with this text on its error output. The
    // second puts the foreign shape behind a valid one, so the kind of both arguments has to be
    // checked.
    EXPECT_DEATH(shapeToPixels(foreign, kMin, kMin, kMax, kMax), "0 && \"Bad shape type\"");
    EXPECT_DEATH(shapesOverlap(circle, foreign, kMin, kMin, kMax, kMax), "0 && \"Bad shape type\"");
}
