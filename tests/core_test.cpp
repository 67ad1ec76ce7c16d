// SPDX-License-Identifier: MIT
// Colour fitting, the full and incremental difference, the default energy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <primova/primova.h>

using namespace primova;

namespace {

// Checks the pixel arithmetic behind one drawing step against values small enough to work out by
// hand. The colour tests fit a colour to listed runs, the difference tests turn two pictures into
// one score, and the last test chains both: fit, draw into a buffer, rescore. One-pixel pictures
// give exact expectations, while seeded random ones compare the incremental score with a full
// recount. Runs are written as (y, x1, x2) with both ends included, so Scanline(0, 0, 0) is one
// pixel.
Bitmap onePixel(rgba color)
{
    return Bitmap(1, 1, color);
}

// The standard fixes the output of mt19937, so a seed gives the same picture on every platform.
// The cast keeps the low 8 bits of each draw, and alpha is random too.
Bitmap randomBitmap(std::uint32_t w, std::uint32_t h, std::uint32_t seed)
{
    Bitmap bitmap(w, h, rgba{0, 0, 0, 0});
    std::mt19937 generator(seed);
    for (std::size_t i = 0; i < bitmap.size(); ++i)
        bitmap.data()[i] = static_cast<std::uint8_t>(generator());
    return bitmap;
}

} // namespace

TEST(ComputeColor, FitsTheColourThatBlendsIntoTheTarget)
{
    const Bitmap target = onePixel({200, 100, 50, 255});
    const Bitmap current = onePixel({100, 100, 100, 255});
    const std::vector<Scanline> pixel = {Scanline(0, 0, 0)};
    // Undoing a half-strength blend overshoots: red needs 100 + 100 * 255 / 128, about 299, and is
    // clamped to 255. Blue needs 100 - 50 * 255 / 128, about 0.4, and becomes 0. Green already
    // matches and stays 100.
    EXPECT_EQ(core::computeColor(target, current, pixel, 128), (rgba{255, 100, 0, 128}));
    EXPECT_EQ(core::computeColor(target, current, pixel, 255), (rgba{200, 100, 50, 255}));
    EXPECT_EQ(core::computeColor(target, current, {}, 128), (rgba{0, 0, 0, 0}));
}

TEST(ComputeColor, AlphaZeroAndRunsWithoutPixelsGiveTransparentBlack)
{
    const Bitmap target = onePixel({200, 100, 50, 255});
    const Bitmap current = onePixel({100, 100, 100, 255});
    EXPECT_EQ(core::computeColor(target, current, {Scanline(0, 0, 0)}, 0), (rgba{0, 0, 0, 0}));
    // Both runs have x1 greater than x2, so they hold no pixel and there is nothing to average,
    // just as with an empty list.
    EXPECT_EQ(core::computeColor(target, current, {Scanline(0, 1, 0), Scanline(0, 5, 2)}, 128),
              (rgba{0, 0, 0, 0}));
}

TEST(ComputeColor, AveragesOverEveryListedPixel)
{
    // Two opaque pixels as RGBA bytes: the target is black then white, the current picture black
    // twice.
    std::vector<std::uint8_t> t = {0, 0, 0, 255, 255, 255, 255, 255};
    std::vector<std::uint8_t> c = {0, 0, 0, 255, 0, 0, 0, 255};
    const Bitmap target(2, 1, t.data()), current(2, 1, c.data());
    // At alpha 255 the fit is the plain average of the targets: (0 + 255) / 2.
    EXPECT_EQ(core::computeColor(target, current, {Scanline(0, 0, 1)}, 255), (rgba{127, 127, 127, 255}));
    // A pixel listed twice counts twice: (0 + 255 + 255) / 3.
    EXPECT_EQ(core::computeColor(target, current, {Scanline(0, 0, 1), Scanline(0, 1, 1)}, 255),
              (rgba{170, 170, 170, 255}));
}

TEST(DifferenceFull, IsTheRootMeanSquareOverAllChannels)
{
    // One channel of four is off by the full 255, so the result is sqrt(1 / 4) = 0.5. Alpha weighs
    // the same as a colour channel, which is why the black pixels below that differ only in alpha
    // also give 0.5.
    EXPECT_EQ(core::differenceFull(onePixel({255, 0, 0, 255}), onePixel({0, 0, 0, 255})), 0.5);
    EXPECT_EQ(core::differenceFull(onePixel({255, 0, 0, 255}), onePixel({255, 0, 0, 255})), 0.0);
    EXPECT_EQ(core::differenceFull(onePixel({0, 0, 0, 255}), onePixel({0, 0, 0, 0})), 0.5);
    EXPECT_EQ(core::differenceFull(onePixel({0, 0, 0, 0}), onePixel({255, 255, 255, 255})), 1.0);
    std::uint8_t none[4] = {};
    // A picture of width 0 has no channels to average over, and the result is NaN rather than 0.
    EXPECT_TRUE(std::isnan(core::differenceFull(Bitmap(0, 3, none), Bitmap(0, 3, none))));
}

TEST(DifferenceFullDeathTest, SizesMustMatch)
{
    // The pattern is matched against what the dying process prints to stderr, so rewording the
    // checked condition breaks this test. The parentheses are escaped because the pattern is a
    // regular expression.
    EXPECT_DEATH(core::differenceFull(Bitmap(2, 2, rgba{}), Bitmap(3, 2, rgba{})),
                 "first.getWidth\\(\\) == second.getWidth\\(\\)");
    EXPECT_DEATH(core::differenceFull(Bitmap(2, 2, rgba{}), Bitmap(2, 3, rgba{})),
                 "first.getHeight\\(\\) == second.getHeight\\(\\)");
    // Widths are checked first.
    EXPECT_DEATH(core::differenceFull(Bitmap(2, 2, rgba{}), Bitmap(3, 3, rgba{})), "getWidth");
}

TEST(DifferencePartial, UpdatesTheScoreFromTheChangedPixels)
{
    std::vector<std::uint8_t> t = {255, 0, 0, 255, 0, 0, 0, 255};
    const Bitmap target(2, 1, t.data());
    const Bitmap before(2, 1, rgba{0, 0, 0, 255});
    std::vector<std::uint8_t> a = t;
    const Bitmap after(2, 1, a.data());
    const double score = core::differenceFull(target, before);
    // One of eight channels is off by 255: sqrt(1 / 8) = 0.353553.
    EXPECT_NEAR(score, 0.353553, 1e-6);
    EXPECT_EQ(core::differencePartial(target, before, after, score, {Scanline(0, 0, 0)}), 0.0);
    // With no runs listed, the differing pixel in after goes unnoticed. The result equals that of
    // listing pixels that did not change, since their old error is taken out and the same error
    // put back.
    EXPECT_EQ(core::differencePartial(target, before, after, score, {}),
              core::differencePartial(target, before, before, score, {Scanline(0, 0, 1)}));
    EXPECT_NEAR(core::differencePartial(target, before, after, score, {}), score, 1e-12);
}

TEST(DifferencePartial, AgreesWithTheFullDifferenceOnRandomImages)
{
    const Bitmap target = randomBitmap(17, 9, 1);
    const Bitmap before = randomBitmap(17, 9, 2);
    Bitmap after(17, 9, rgba{0, 0, 0, 0});
    // Nine full rows turn after into a copy of before, so the two differ only where drawLines
    // paints next.
    copyLines(after, before, {Scanline(0, 0, 16), Scanline(1, 0, 16), Scanline(2, 0, 16), Scanline(3, 0, 16),
                              Scanline(4, 0, 16), Scanline(5, 0, 16), Scanline(6, 0, 16), Scanline(7, 0, 16),
                              Scanline(8, 0, 16)});
    // A run inside a row, a whole row, and the single pixel in the bottom right corner. The same
    // list must go to drawLines and differencePartial, because changes outside the listed runs
    // would not be counted.
    const std::vector<Scanline> lines = {Scanline(2, 3, 9), Scanline(5, 0, 16), Scanline(8, 16, 16)};
    drawLines(after, rgba{10, 200, 30, 170}, lines);
    const double partial = core::differencePartial(target, before, after, core::differenceFull(target, before), lines);
    EXPECT_NEAR(partial, core::differenceFull(target, after), 1e-9);
}

TEST(DefaultEnergy, DrawsTheFittedColourIntoTheBufferOnly)
{
    const Bitmap target = randomBitmap(8, 4, 3);
    const Bitmap current = randomBitmap(8, 4, 4);
    std::vector<std::uint8_t> untouched(current.data(), current.data() + current.size());
    // The filler colour marks pixels the energy function has not written, which the check of pixel
    // (0, 0) relies on.
    Bitmap buffer(8, 4, rgba{1, 2, 3, 4});
    const std::vector<Scanline> lines = {Scanline(1, 2, 5), Scanline(3, 0, 7)};
    const double score = core::differenceFull(target, current);
    const double energy = core::defaultEnergyFunction(lines, 300, target, current, buffer, score);

    EXPECT_EQ(std::vector<std::uint8_t>(current.data(), current.data() + current.size()), untouched);
    Bitmap expected(8, 4, rgba{0, 0, 0, 0});
    copyLines(expected, current, {Scanline(0, 0, 7), Scanline(1, 0, 7), Scanline(2, 0, 7), Scanline(3, 0, 7)});
    const rgba color = core::computeColor(target, current, lines, 44); // 300 is used as 44
    EXPECT_EQ(color.a, 44);
    drawLines(expected, color, lines);
    // Only pixels on the runs are compared, since elsewhere the buffer need not match the current
    // picture. The score looks at the same pixels, so the energy can be compared exactly with one
    // computed from expected.
    for (const Scanline& line : lines)
        for (std::int32_t x = line.x1; x <= line.x2; ++x)
            EXPECT_EQ(buffer.getPixel(x, line.y), expected.getPixel(x, line.y));
    EXPECT_EQ(buffer.getPixel(0, 0), (rgba{1, 2, 3, 4}));
    EXPECT_EQ(energy, core::differencePartial(target, current, expected, score, lines));
}
