// SPDX-License-Identifier: MIT
// Bare shapes, random kinds and the default shape creator.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <set>

#include <primova/primova.h>

using namespace primova;
using commonutil::randomRange;
using commonutil::seedRandomGenerator;

namespace {

// Combining enumerators with | gives a plain integer, so masks and stray bits need this cast
// before they can be passed as ShapeTypes.
ShapeTypes kinds(std::uint32_t bits)
{
    return static_cast<ShapeTypes>(bits);
}

// True when exactly one draw was made since seeding with `seed`.
bool oneDrawSince(std::uint32_t seed)
{
    std::mt19937 generator(seed);
    generator.discard(1);
    // Over the full range the result is the lowest integer plus the raw output, modulo 2^32: raw 0
    // gives INT32_MIN and raw 0x80000000 gives 0. The probe is itself a draw, so callers must
    // reseed before relying on the sequence again.
    return randomRange(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()) ==
           static_cast<std::int32_t>(0x80000000u + std::uint32_t(generator()));
}

bool slotsEmpty(const Shape& shape)
{
    return !shape.setup && !shape.mutate && !shape.rasterize;
}

} // namespace

TEST(Create, MakesABareShapeOfEachKind)
{
    for (const ShapeTypes kind : allShapes) {
        const auto shape = create(kind);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->getType(), kind);
        EXPECT_TRUE(slotsEmpty(*shape));
    }
    const auto circle = std::static_pointer_cast<Circle>(create(CIRCLE));
    EXPECT_TRUE(circle->x == 0 && circle->y == 0 && circle->r == 0);
    EXPECT_TRUE(std::static_pointer_cast<Polyline>(create(POLYLINE))->points.empty());
}

TEST(CreateDeathTest, RejectsAnythingButOneKind)
{
    // The rejected values are two kinds at once (1 | 2), no kind, and bit 9, one past POLYLINE at
    // 256. The call runs in a child process whose error output must match the assertion text.
    EXPECT_DEATH(create(kinds(3)), "0 && \"Bad shape type specified\"");
    EXPECT_DEATH(create(kinds(0)), "0 && \"Bad shape type specified\"");
    EXPECT_DEATH(create(kinds(512)), "0 && \"Bad shape type specified\"");
}

TEST(RandomShape, PicksAmongTheAllowedKindsInAscendingOrderWithOneDraw)
{
    const struct {
        std::uint32_t types;
        std::vector<ShapeTypes> candidates;
    } cases[] = {
        {0, allShapes},
        {512, allShapes},
        {CIRCLE, {CIRCLE}},
        {RECTANGLE | 512, {RECTANGLE}},
        {LINE | CIRCLE, {CIRCLE, LINE}},
        {POLYLINE | TRIANGLE | ROTATED_RECTANGLE, {ROTATED_RECTANGLE, TRIANGLE, POLYLINE}},
        {0x1FF, allShapes},
    };
    for (const auto& c : cases) {
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            seedRandomGenerator(seed);
            // The expected pick replays the draw as an index into the candidates. With one
            // candidate the range is 0 to 0, yet the draw must still be consumed.
            const ShapeTypes expected =
                c.candidates[std::size_t(randomRange(0, std::int32_t(c.candidates.size()) - 1))];
            // Rewinds the generator so that the tested call sees the same draw as the expectation.
            seedRandomGenerator(seed);
            const auto shape = randomShapeOf(kinds(c.types));
            EXPECT_EQ(shape->getType(), expected) << "types " << c.types << ", seed " << seed;
            EXPECT_TRUE(slotsEmpty(*shape));
            EXPECT_TRUE(oneDrawSince(seed)) << "types " << c.types;
        }
    }
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        seedRandomGenerator(seed);
        const ShapeTypes expected = allShapes[std::size_t(randomRange(0, 8))];
        seedRandomGenerator(seed);
        EXPECT_EQ(randomShape()->getType(), expected);
        EXPECT_TRUE(oneDrawSince(seed));
    }
}

TEST(DefaultShapeCreator, BindsTheKindsFunctionsWithItsBounds)
{
    const ShapeCreator creator = createDefaultShapeCreator(RECTANGLE, 0, 0, 100, 50);
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        seedRandomGenerator(seed);
        const auto shape = creator();
        // Creation spends its one draw on the kind, even with a single candidate. The geometry
        // stays zero until the setup slot is called.
        EXPECT_TRUE(oneDrawSince(seed));
        const auto& rectangle = static_cast<const Rectangle&>(*shape);
        ASSERT_EQ(shape->getType(), RECTANGLE);
        EXPECT_TRUE(rectangle.x1 == 0 && rectangle.y1 == 0 && rectangle.x2 == 0 && rectangle.y2 == 0);
        ASSERT_TRUE(shape->setup && shape->mutate && shape->rasterize);

        // The reference shape goes through the free functions. There is no reseeding between setup
        // and mutate, so the slots below must run in that same order to meet the same draws.
        Rectangle direct;
        seedRandomGenerator(seed);
        setup(direct, 0, 0, 100, 50);
        mutate(direct, 0, 0, 100, 50);
        seedRandomGenerator(seed);
        shape->setup(*shape);
        shape->mutate(*shape);
        EXPECT_TRUE(rectangle.x1 == direct.x1 && rectangle.y1 == direct.y1 && rectangle.x2 == direct.x2 &&
                    rectangle.y2 == direct.y2);
        EXPECT_EQ(shape->rasterize(*shape), rasterize(direct, 0, 0, 100, 50));
    }
}

TEST(DefaultShapeCreator, ShapesKeepTheirCreatorsBoundsThroughClones)
{
    // The two ranges do not overlap, so slots bound to the wrong creator's limits show up at once:
    // x is at most 9 for one and at least 200 for the other.
    const ShapeCreator narrow = createDefaultShapeCreator(CIRCLE, 0, 0, 10, 10);
    const ShapeCreator wide = createDefaultShapeCreator(CIRCLE, 200, 300, 400, 500);
    seedRandomGenerator(8);
    const auto first = narrow()->clone();
    const auto second = wide();
    for (int i = 0; i < 50; ++i) {
        // This is a clone of a clone; the bounds travel inside the copied slots.
        const auto a = first->clone();
        a->setup(*a);
        const auto& circleA = static_cast<const Circle&>(*a);
        EXPECT_TRUE(circleA.x >= 0 && circleA.x <= 9 && circleA.y >= 0 && circleA.y <= 9);
        for (const Scanline& run : a->rasterize(*a))
            EXPECT_TRUE(run.y < 10 && run.x2 < 10);

        const auto b = second->clone();
        b->setup(*b);
        b->mutate(*b);
        const auto& circleB = static_cast<const Circle&>(*b);
        EXPECT_TRUE(circleB.x >= 200 && circleB.x <= 399 && circleB.y >= 300 && circleB.y <= 499);
        for (const Scanline& run : b->rasterize(*b))
            EXPECT_TRUE(run.y >= 300 && run.x1 >= 200);
    }
}

TEST(DefaultShapeCreator, EveryKindCanBeCreatedPlacedMutatedAndRasterized)
{
    constexpr std::int32_t xMin = 0, yMin = 0, xMax = 63, yMax = 47; // a 64 by 48 image
    const ShapeCreator creator = createDefaultShapeCreator(kinds(0x1FF), xMin, yMin, xMax, yMax);
    seedRandomGenerator(2024);
    std::set<ShapeTypes> seen;
    // The fixed seed makes the 300 picks repeatable, and they must cover the nine kinds counted at
    // the end.
    for (int i = 0; i < 300; ++i) {
        auto shape = creator();
        seen.insert(shape->getType());
        shape->setup(*shape);
        for (int step = 0; step < 30; ++step) {
            // Each step mutates a clone and then adopts it, so the slots have to survive 30
            // generations while the mutations add up.
            auto next = shape->clone();
            next->mutate(*next);
            for (const Scanline& run : next->rasterize(*next))
                ASSERT_TRUE(run.y >= yMin && run.y < yMax && run.x1 >= xMin && run.x1 <= run.x2 && run.x2 < xMax)
                    << "kind " << next->getType();
            shape = next;
        }
        // After the chain of clones, the slot must still match the free function called with the
        // creator's bounds.
        EXPECT_EQ(shape->rasterize(*shape), rasterize(*shape, xMin, yMin, xMax, yMax));
    }
    EXPECT_EQ(seen.size(), 9u);
}
