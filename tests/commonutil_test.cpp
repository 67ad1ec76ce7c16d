// SPDX-License-Identifier: MIT
// The per-thread random source and the image utilities.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <primova/primova.h>

using namespace primova;
using commonutil::randomRange;
using commonutil::seedRandomGenerator;

namespace {

// Checks the random source by replaying seeded sequences and comparing them with std::mt19937,
// then checks average colour, bounds mapping and the transparency test on small bitmaps. The draws
// helper reseeds the calling thread's source first, so its result depends only on its arguments.
// rawDraw continues from wherever the source stands, so the tests seed before using it. The number
// of draws each call takes is part of what is checked, because one extra draw would shift every
// later value.
std::vector<std::int32_t> draws(std::uint32_t seed, std::int32_t min, std::int32_t max, int count)
{
    seedRandomGenerator(seed);
    std::vector<std::int32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(randomRange(min, max));
    return values;
}

} // namespace

TEST(RandomRange, ReproducesTheKnownSequences)
{
    EXPECT_EQ(draws(5489, 0, 9, 10), (std::vector<std::int32_t>{8, 1, 9, 8, 1, 9, 9, 2, 6, 3}));
    EXPECT_EQ(draws(0, 0, 9, 10), (std::vector<std::int32_t>{5, 5, 7, 8, 6, 8, 5, 8, 4, 6}));
    EXPECT_EQ(draws(1, -32, 32, 10), (std::vector<std::int32_t>{-5, 32, 14, 28, -32, -24, -13, 32, -23, -17}));
}

// The full range returns the raw draw shifted by 2^31, which exposes the generator.
std::uint32_t rawDraw()
{
    // The unsigned sum wraps on purpose: INT32_MIN converts to 2147483648, and adding 2147483648
    // gives 0, the lowest raw draw.
    return static_cast<std::uint32_t>(randomRange(INT32_MIN, INT32_MAX)) + 2147483648u;
}

TEST(RandomRange, UsesTheStandardMersenneTwister)
{
    seedRandomGenerator(5489);
    EXPECT_EQ(rawDraw(), 3499211612u);
    // Seeding again discards the draw just taken, so the loop ends on exactly the 10000th value,
    // which the C++ standard fixes for mt19937 with its default seed 5489.
    seedRandomGenerator(5489);
    std::uint32_t value = 0;
    for (int i = 0; i < 10000; ++i)
        value = rawDraw();
    EXPECT_EQ(value, 4123659995u);
    std::mt19937 reference(5489);
    seedRandomGenerator(5489);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(rawDraw(), reference());
}

TEST(RandomRange, DegenerateRangeTakesOneDraw)
{
    seedRandomGenerator(42);
    EXPECT_EQ(randomRange(7, 7), 7);
    const std::uint32_t afterOne = rawDraw();
    std::mt19937 reference(42);
    // Skips one value to match the draw that the range 7 to 7 used up, although its result was
    // already certain.
    reference();
    EXPECT_EQ(afterOne, reference());
}

TEST(RandomRange, EachThreadHasItsOwnSource)
{
    const std::vector<std::int32_t> expected = draws(99, 0, 1000, 50);
    std::vector<std::int32_t> a, b;
    // Both threads use the same seed at the same time; with one shared source their draws would
    // mix and neither would match the expected list.
    std::thread ta([&] { a = draws(99, 0, 1000, 50); });
    std::thread tb([&] { b = draws(99, 0, 1000, 50); });
    // The threads write a and b by reference, so both joins must come before the comparisons.
    ta.join();
    tb.join();
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
}

// A thread that never seeds its source seeds it from the platform's random
// device, which every standard library must be able to open.
TEST(RandomRange, UnseededThreadDrawsFromTheDevice)
{
    // Starts outside the range, so a thread that stored nothing would fail the check.
    std::int32_t value = -1;
    std::thread t([&] { value = randomRange(0, 1000); });
    t.join();
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 1000);
}

TEST(RandomRangeDeathTest, MinAboveMaxIsFatal)
{
    // The call runs in a child process, and the text is matched against what that process prints
    // to stderr before dying.
    EXPECT_DEATH(randomRange(3, 2), "min <= max");
    EXPECT_DEATH(randomRange(3, 2), "commonutil");
}

TEST(AverageColor, TruncatesAndAlwaysGivesOpaque)
{
    // The channel means are 10.5, 20.5 and 30.5, cut to 10, 20 and 30. The pixel with alpha 0
    // counts as much as the other.
    std::vector<std::uint8_t> bytes = {10, 20, 30, 0, 11, 21, 31, 255};
    EXPECT_EQ(commonutil::getAverageImageColor(Bitmap(2, 1, bytes.data())), (rgba{10, 20, 30, 255}));
    EXPECT_EQ(commonutil::getAverageImageColor(Bitmap(0, 5, bytes.data())), (rgba{0, 0, 0, 0}));
    EXPECT_EQ(commonutil::getAverageImageColor(Bitmap(5, 0, bytes.data())), (rgba{0, 0, 0, 0}));
}

struct BoundsCase {
    ImageRunnerShapeBoundsOptions options;
    std::vector<std::int32_t> expected;
};

TEST(MapShapeBounds, MapsPercentagesToPixels)
{
    Bitmap image(200, 100, rgba{0, 0, 0, 0});
    // Percentages apply to the last index, with rounding: 50% of 199 is 99.5 and gives 100, 80% of
    // 99 gives 79. Swapped corners are sorted. Ends at 10 and 10.5 percent land only a pixel
    // apart, so the full width is used. A high end past the image is clamped to 199, but a
    // negative low end stays at -20.
    const BoundsCase cases[] = {
        {{false, 10, 20, 50, 80}, {0, 0, 199, 99}},
        {{true, 10, 20, 50, 80}, {20, 20, 100, 79}},
        {{true, 50, 80, 10, 20}, {20, 20, 100, 79}},
        {{true, 10, 20, 10.5, 80}, {0, 20, 199, 79}},
        {{true, -10, 20, 50, 80}, {-20, 20, 100, 79}},
        {{true, 10, 20, 150, 80}, {20, 20, 199, 79}},
    };
    for (const BoundsCase& c : cases)
        EXPECT_EQ(commonutil::mapShapeBoundsToImage(c.options, image), c.expected)
            << c.options.x1Percent << "," << c.options.y1Percent << "," << c.options.x2Percent;
}

TEST(TransparentPixels, ComparesAlphaWithTheThreshold)
{
    Bitmap image(4, 2, rgba{0, 0, 0, 255});
    image.setPixel(2, 1, rgba{0, 0, 0, 10});
    const std::vector<Scanline> onPixel = {Scanline(1, 2, 2)};
    // The comparison is strict: alpha 10 is below 11 but not below 10.
    EXPECT_TRUE(commonutil::scanlinesContainTransparentPixels(onPixel, image, 11));
    EXPECT_FALSE(commonutil::scanlinesContainTransparentPixels(onPixel, image, 10));
    EXPECT_FALSE(commonutil::scanlinesContainTransparentPixels(onPixel, image, 0));
    EXPECT_TRUE(commonutil::scanlinesContainTransparentPixels({Scanline(0, 0, 0)}, image, 256));
    EXPECT_FALSE(commonutil::scanlinesContainTransparentPixels({Scanline(5, 0, 3)}, image, 256));
    // A run right of the image is tested at its last column.
    EXPECT_TRUE(commonutil::scanlinesContainTransparentPixels({Scanline(1, 7, 9)}, image, 256));
    // Only the last column gets alpha 5, so a hit at threshold 6 shows that the run from 7 to 9
    // was read at column 3.
    image.setPixel(3, 1, rgba{0, 0, 0, 5});
    EXPECT_TRUE(commonutil::scanlinesContainTransparentPixels({Scanline(1, 7, 9)}, image, 6));
}
