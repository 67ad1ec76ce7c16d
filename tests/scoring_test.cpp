// SPDX-License-Identifier: MIT
// The fast kernels (every kernel set this build and processor run: plain,
// AVX2, SIMD128) against the literal definitions: same colours, same blended
// pixels, same scores, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include <primova/bitmap/drawlines.h>
#include <primova/core/colorfit.h>
#include <primova/core/difference.h>
#include <primova/core/energy.h>

#include "core/scoring_p.h"
#include "core/weightedplacement_p.h"
#include "pixel/difference_p.h"
#include "pixel/kernelset_p.h"
#include "pixel/reference_p.h"
#include "pixel/weighted_p.h"

using namespace primova;
using namespace primova::core::detail;
using namespace primova::pixel;

namespace {

// A family's set of every tier that runs here, with the tier's name.
template <typename Set>
std::vector<std::pair<const char*, const Set*>> setsOfEveryTier(const Set* (*setFor)(Tier))
{
    // A null from setFor means that tier has no set here, and the tier is left out without a
    // failure. The tests loop over what remains, so a machine with fewer tiers makes fewer checks.
    // The order is that of allTiers.
    std::vector<std::pair<const char*, const Set*>> sets;
    for (const Tier tier : allTiers)
        if (const Set* set = setFor(tier))
            sets.emplace_back(tierName(tier), set);
    return sets;
}

std::vector<std::pair<const char*, const KernelSet*>> kernelSets()
{
    return setsOfEveryTier(kernelsFor);
}

// The tests write through pixels and read through bitmap, and also the other way round, so both
// have to refer to the same bytes. Resizing pixels after construction could move the storage and
// leave bitmap pointing at the old one.
struct Image {
    // Has to stay declared before bitmap: members are initialised in declaration order, and
    // bitmap's initialiser takes the address of these bytes.
    std::vector<std::uint8_t> pixels;
    Bitmap bitmap;
    Image(std::uint32_t w, std::uint32_t h) : pixels(std::size_t(w) * h * 4), bitmap(w, h, pixels.data()) {}
    // A memberwise copy would leave the new bitmap on the source's bytes, and drawing into the
    // copy would change the original. Declaring this constructor also removes the implicit move,
    // so an Image returned by value comes through here unless the copy is elided.
    Image(const Image& other) : pixels(other.pixels), bitmap(other.bitmap.getWidth(), other.bitmap.getHeight(), pixels.data()) {}
    // Compares the bytes alone and not width or height; the tests use it on images of one size. A
    // stray write outside the runs therefore shows up as a difference too.
    bool operator==(const Image& other) const { return pixels == other.pixels; }
};

// Random pixels; with `opaque`, alpha is 255 as in a photo.
Image randomImage(std::mt19937& random, std::uint32_t w, std::uint32_t h, bool opaque)
{
    Image image(w, h);
    // Byte 3 of each pixel is alpha. The generator is not called for an opaque alpha, so opaque
    // and non-opaque images use up different amounts of the random sequence.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = (opaque && i % 4 == 3) ? 255 : static_cast<std::uint8_t>(random());
    return image;
}

// Runs of every length from empty to long, some repeated or overlapping
// when `overlapping`, inside a w x h image.
std::vector<Scanline> randomRuns(std::mt19937& random, std::uint32_t w, std::uint32_t h, bool overlapping)
{
    std::vector<Scanline> runs;
    // Gives 0 to 39 attempts, so the list itself can be empty, which is a separate case from a
    // list that holds only empty runs.
    const int count = int(random() % 40);
    for (int i = 0; i < count; ++i) {
        const std::int32_t y = std::int32_t(random() % h);
        const std::int32_t x1 = std::int32_t(random() % w);
        const std::int32_t length = std::int32_t(random() % 80) - 2; // -2..77: empty runs too
        // x2 is inclusive and clamped to the last column: in a row 10 wide, x1 = 7 with length 5
        // gives min(9, 12) = 9. A length of -1 or -2 puts x2 before x1, which is an empty run; at
        // x1 = 0 that makes x2 negative.
        const std::int32_t x2 = std::min<std::int32_t>(std::int32_t(w) - 1, x1 + length);
        if (!overlapping) {
            // One run per row at most.
            bool used = false;
            // An empty run takes up its row as well, so with three rows the list holds at most
            // three runs. The skipped attempt is not made up for.
            for (const Scanline& run : runs)
                used = used || run.y == y;
            if (used)
                continue;
        }
        runs.emplace_back(y, x1, x2);
        // For the run 4..9 this adds 6..9. Division truncates towards zero, so an empty run stays
        // empty: x2 = x1 - 2 gives x1 - 1..x1 - 2, whose start can be -1. The generator is called
        // here only for overlapping lists.
        if (overlapping && random() % 4 == 0)
            runs.emplace_back(y, x1 + (x2 - x1) / 2, x2); // a repeated tail
    }
    return runs;
}

// The product sums pixel by pixel.
MomentSums literalMoments(const Image& target, const Image& current, const std::vector<Scanline>& runs)
{
    // Relies on MomentSums starting at zero. A pixel listed by two runs is added twice, and the
    // kernels have to count it the same way.
    MomentSums sums;
    for (const Scanline& run : runs) {
        for (std::int32_t x = run.x1; x <= run.x2; ++x) {
            const rgba t = target.bitmap.getPixel(std::uint32_t(x), std::uint32_t(run.y));
            const rgba c = current.bitmap.getPixel(std::uint32_t(x), std::uint32_t(run.y));
            // Widened to 64 bits before multiplying, so that the long-run test cannot overflow the
            // expected values. Alpha is left out, as the moments cover the three colour channels
            // only.
            const std::int64_t tv[3] = {t.r, t.g, t.b}, cv[3] = {c.r, c.g, c.b};
            for (int k = 0; k < 3; ++k) {
                sums.currentSquared[k] += cv[k] * cv[k];
                sums.currentTarget[k] += cv[k] * tv[k];
            }
        }
    }
    return sums;
}

void expectSameMoments(const KernelSet& kernels, const Image& target, const Image& current,
                       const std::vector<Scanline>& runs)
{
    const MomentSums expected = literalMoments(target, current, runs);
    MomentSums got;
    kernels.moments(planeOf(target.bitmap), planeOf(current.bitmap), runs.data(), runs.size(), got);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(got.currentSquared[k], expected.currentSquared[k]) << "channel " << k;
        EXPECT_EQ(got.currentTarget[k], expected.currentTarget[k]) << "channel " << k;
    }
}

// Every kernel set, and the public functions, against the literal
// definitions on one input.
void expectKernelsMatchReference(const Image& target, const Image& current, const Image& after,
                                 const std::vector<Scanline>& runs, std::uint8_t alpha, double score, rgba color)
{
    // The expected values are worked out once, before the loop over tiers, and come from the
    // reference functions. A mistake in one kernel set thus cannot leak into what the others are
    // compared with.
    const std::uint32_t w = target.bitmap.getWidth(), h = target.bitmap.getHeight();
    const rgba fitted = reference::computeColor(target.bitmap, current.bitmap, runs, alpha);
    // The reference blends in place, so it gets a copy; current must stay as it was, because the
    // later checks start from it again.
    Image drawn = current;
    reference::drawLines(drawn.bitmap, color, runs);
    const double difference = reference::differencePartial(target.bitmap, current.bitmap, after.bitmap, score, runs);
    // Starts from after and not from current, so that the whole-image comparisons below also see
    // what is left outside the runs. The images compared with it, stored and publicBuffer, have to
    // start from after as well.
    Image buffer = after;
    const double energy = reference::defaultEnergyFunction(runs, alpha, target.bitmap, current.bitmap,
                                                           buffer.bitmap, score);
    // The drawing with the fitted colour, as opposed to the caller's colour above; its score is
    // what scoreDrawn has to return without being given a drawn image.
    Image drawnFitted = current;
    reference::drawLines(drawnFitted.bitmap, fitted, runs);
    const double drawnScore = reference::differencePartial(target.bitmap, current.bitmap, drawnFitted.bitmap,
                                                           score, runs);

    // Each shape its own alpha, in a range that the alpha drawn picks.
    const AlphaFit fit{std::uint8_t(1 + alpha / 2), std::uint8_t(alpha < 128 ? 255 : alpha)};
    // The range never has its minimum above its maximum and never starts at 0: alpha 100 gives
    // 51..255, alpha 200 gives 101..200, and alpha 0 gives 1..255.
    const rgba fittedWithAlpha = reference::computeColorAndAlpha(target.bitmap, current.bitmap, runs, fit);
    Image drawnWithAlpha = current;
    reference::drawLines(drawnWithAlpha.bitmap, fittedWithAlpha, runs);
    const double energyWithAlpha = reference::differencePartial(target.bitmap, current.bitmap,
                                                                drawnWithAlpha.bitmap, score, runs);

    // A palette: the lowest score of its entries drawn at alpha.
    const std::vector<rgba> palette{color, fitted, rgba{0, 0, 0, 255}, rgba{255, 255, 255, 255}};
    // Each entry lends only its red, green and blue; the alpha drawn replaces its own. The first
    // entry sets the starting value, so the 0.0 here is never taken for a score. Ties do not
    // matter, since only the score is compared.
    double paletteScore = 0.0;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        Image drawnEntry = current;
        reference::drawLines(drawnEntry.bitmap, rgba{palette[i].r, palette[i].g, palette[i].b, alpha}, runs);
        const double entryScore = reference::differencePartial(target.bitmap, current.bitmap, drawnEntry.bitmap,
                                                               score, runs);
        if (i == 0 || entryScore < paletteScore)
            paletteScore = entryScore;
    }

    // Scores are compared with exact equality and not within a tolerance. The kernels return
    // integer changes, and the double is formed from the integer afterwards, so tiers that sum in
    // different orders still have to agree to the last bit.
    for (const auto& [name, kernels] : kernelSets()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fitColor(target.bitmap, current.bitmap, runs, alpha, *kernels), fitted);
        // The overlap is passed as Unknown because the runs may list a pixel twice; claiming
        // Disjoint would be false for such input.
        EXPECT_EQ(energyWithoutBuffer(target.bitmap, current.bitmap, runs, alpha, {AlphaFit{}, &palette}, score,
                                      RunOverlap::Unknown, *kernels),
                  paletteScore);
        expectSameMoments(*kernels, target, current, runs);
        EXPECT_EQ(fitShapeColor(target.bitmap, current.bitmap, runs, alpha, {fit}, score, *kernels), fittedWithAlpha);
        // With no alpha range and no palette, the fit has to fall back to the fixed alpha and give
        // the same colour as fitColor.
        EXPECT_EQ(fitShapeColor(target.bitmap, current.bitmap, runs, alpha, {}, score, *kernels), fitted);
        EXPECT_EQ(energyWithoutBuffer(target.bitmap, current.bitmap, runs, alpha, {fit}, score, RunOverlap::Unknown,
                                      *kernels),
                  energyWithAlpha);
        Image blended = current;
        // Blends in place, hence the fresh copy for each tier. The second argument is the row
        // width in pixels, not in bytes.
        kernels->blend(blended.pixels.data(), w, runs.data(), runs.size(), makeBlendTerms(color));
        EXPECT_TRUE(blended == drawn);
        // The before and after images are both given, so this needs no disjoint runs: a repeated
        // pixel is simply counted once for each time it is listed.
        const std::uint64_t delta = kernels->differenceDelta(planeOf(target.bitmap), planeOf(current.bitmap),
                                                             planeOf(after.bitmap), runs.data(), runs.size());
        EXPECT_EQ(scoreFromDelta(target.bitmap, score, delta), difference);
        EXPECT_EQ(energyWithoutBuffer(target.bitmap, current.bitmap, runs, alpha, score, RunOverlap::Unknown,
                                      *kernels),
                  energy);
        EXPECT_EQ(scoreDrawn(target.bitmap, current.bitmap, runs, fitted, score, RunOverlap::Unknown, *kernels),
                  drawnScore);
        // This kernel takes the old pixels from current and puts the blended ones into a separate
        // image. Drawing in place blends a repeated pixel over its own earlier result, so the two
        // are compared only when no pixel is listed twice.
        if (runsAreDisjoint(runs, h)) {
            Image stored = after;
            const std::uint64_t storedDelta =
                kernels->blendDeltaStore(planeOf(target.bitmap), planeOf(current.bitmap), stored.pixels.data(),
                                         w, runs.data(), runs.size(), makeBlendTerms(fitted));
            EXPECT_EQ(scoreFromDelta(target.bitmap, score, storedDelta), energy);
            EXPECT_TRUE(stored == buffer);
        }
    }
    // The public functions, on whatever set this processor uses.
    EXPECT_EQ(core::computeColor(target.bitmap, current.bitmap, runs, alpha), fitted);
    EXPECT_EQ(core::computeColorAndAlpha(target.bitmap, current.bitmap, runs, {fit.min, fit.max}), fittedWithAlpha);
    // The public versions that write get their own copies, started from the same images as the
    // reference copies they are compared with.
    Image publicDrawn = current;
    drawLines(publicDrawn.bitmap, color, runs);
    EXPECT_TRUE(publicDrawn == drawn);
    EXPECT_EQ(core::differencePartial(target.bitmap, current.bitmap, after.bitmap, score, runs), difference);
    Image publicBuffer = after;
    EXPECT_EQ(core::defaultEnergyFunction(runs, alpha, target.bitmap, current.bitmap, publicBuffer.bitmap, score),
              energy);
    EXPECT_TRUE(publicBuffer == buffer);
}

} // namespace

TEST(Scoring, BlendFormulaMatchesTheLiteralBlendForEveryInput)
{
    // Every destination value under every alpha and every source value.
    Image image(256, 1);
    // Pixel d has all four bytes equal to d, so the destination alpha runs through its 256 values
    // along with the colour channels.
    for (std::uint32_t d = 0; d < 256; ++d)
        std::memset(&image.pixels[d * 4], int(d), 4);
    const std::vector<Scanline> all{Scanline(0, 0, 255)};
    for (const auto& [name, kernels] : kernelSets()) {
        for (std::uint32_t a = 0; a < 256; ++a) {
            for (std::uint32_t v = 0; v < 256; ++v) {
                // One colour tries three source values at once. For v = 100 they are 100, 155 and
                // 700 mod 256 = 188. As 7 is odd, v * 7 also takes each byte value once while v
                // goes from 0 to 255, so each channel meets the full range.
                const rgba color{std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v * 7), std::uint8_t(a)};
                // A fresh copy for each colour; blending again into the same image would lose the
                // rule that pixel d starts at value d.
                Image fast = image;
                kernels->blend(fast.pixels.data(), 256, all.data(), all.size(), makeBlendTerms(color));
                for (std::uint32_t d = 0; d < 256; ++d) {
                    const rgba expected = reference::blendPixel(rgba{std::uint8_t(d), std::uint8_t(d),
                                                                     std::uint8_t(d), std::uint8_t(d)},
                                                                color);
                    // Stops the test at the first mismatch. There are 256 * 256 * 256, about 16.8
                    // million, comparisons for each tier, and a wrong formula would otherwise
                    // report a flood of failures.
                    ASSERT_EQ(fast.bitmap.getPixel(d, 0), expected)
                        << name << " alpha " << a << " value " << v << " d " << d;
                }
            }
        }
    }
}

TEST(Scoring, KernelsMatchTheLiteralDefinitionsOnRandomRuns)
{
    // The seed is fixed and the generator's sequence is set by the standard, so the round number
    // in a failure message is enough to repeat the input. Adding or removing a call to random
    // changes the input of the later rounds.
    std::mt19937 random(12345);
    for (int round = 0; round < 400; ++round) {
        const std::uint32_t w = 1 + random() % 90, h = 1 + random() % 12;
        // Opacity follows round % 2 and overlap follows round % 3, so six rounds in a row meet all
        // four combinations of the two.
        const bool opaque = round % 2 == 0;
        const Image target = randomImage(random, w, h, opaque);
        const Image current = randomImage(random, w, h, opaque);
        const Image after = randomImage(random, w, h, opaque);
        const std::vector<Scanline> runs = randomRuns(random, w, h, round % 3 == 0);
        // Alpha 0 can occur here, where the drawing changes no colour and a fit has nothing to
        // divide by; the test on narrow rows starts at 1.
        const std::uint8_t alpha = static_cast<std::uint8_t>(random());
        const double score = (random() % 1000) / 1000.0;
        const rgba color{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()), alpha};
        SCOPED_TRACE(testing::Message() << "round " << round);
        expectKernelsMatchReference(target, current, after, runs, alpha, score, color);
    }
}

TEST(Scoring, KernelsMatchTheLiteralDefinitionsOnEveryRunOfNarrowAndWideRows)
{
    // Every run of rows 1 to 9 and 16 pixels wide, alone and on two rows:
    // runs ending at both ends of a row, and rows too narrow for four pixels.
    std::mt19937 random(99);
    for (std::uint32_t w : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 16u}) {
        const Image target = randomImage(random, w, 2, false);
        const Image current = randomImage(random, w, 2, false);
        const Image after = randomImage(random, w, 2, false);
        for (std::int32_t x1 = 0; x1 < std::int32_t(w); ++x1) {
            // x2 starts at x1, so there are no empty runs in this test. A width of 16 gives 16 *
            // 17 / 2 = 136 runs.
            for (std::int32_t x2 = x1; x2 < std::int32_t(w); ++x2) {
                const std::uint8_t alpha = static_cast<std::uint8_t>(1 + random() % 255);
                const rgba color{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()), alpha};
                SCOPED_TRACE(testing::Message() << "width " << w << " run " << x1 << ".." << x2);
                // Row 1 is the last row, so a run that ends at w - 1 ends on the last pixel of the
                // image. A kernel that loads or stores whole vectors has no bytes of the image
                // left behind it there.
                expectKernelsMatchReference(target, current, after, {Scanline(1, x1, x2)}, alpha, 0.25, color);
                expectKernelsMatchReference(target, current, after, {Scanline(0, x1, x2), Scanline(1, x1, x2)},
                                            alpha, 0.25, color);
            }
        }
    }
}

TEST(Scoring, LongRunsAndManyPixelsKeepExactSums)
{
    // Runs long enough to pass every intermediate fold of the lane sums,
    // listed many times, on extreme pixel values.
    std::mt19937 random(7);
    const std::uint32_t w = 20000, h = 2;
    Image target(w, h), current(w, h), after(w, h);
    for (std::size_t i = 0; i < target.pixels.size(); ++i) {
        // In one pixel of three the target is 255 and the current 0 in all four channels, the
        // largest difference a byte can have. The other pixels are random, so that neighbouring
        // lanes hold different values.
        target.pixels[i] = (i / 4) % 3 == 0 ? 255 : std::uint8_t(random());
        current.pixels[i] = (i / 4) % 3 == 0 ? 0 : std::uint8_t(random());
        after.pixels[i] = std::uint8_t(random());
    }
    // Rows alternate and each run ends one pixel earlier, so the lengths go from 20000 down to
    // 19961 and leave different remainders after whole vectors. Together they list 799220 pixels,
    // and each row is covered by 20 overlapping runs.
    std::vector<Scanline> runs;
    for (int i = 0; i < 40; ++i)
        runs.emplace_back(i % 2, 0, std::int32_t(w) - 1 - i);
    // A second list without repeated pixels, for the call below that promises
    // RunOverlap::Disjoint. Its second run starts at 3, so it does not begin on a multiple of four
    // pixels.
    const std::vector<Scanline> disjoint{Scanline(0, 0, std::int32_t(w) - 1), Scanline(1, 3, std::int32_t(w) - 2)};
    Image white(w, h);
    std::fill(white.pixels.begin(), white.pixels.end(), std::uint8_t(255));
    for (const auto& [name, kernels] : kernelSets()) {
        SCOPED_TRACE(name);
        // Past the folds of the product lanes too, at their largest products.
        expectSameMoments(*kernels, target, current, runs);
        // White against white makes each product 255 * 255 = 65025. Over 799220 listed pixels a
        // channel sums to 51969280500, far beyond 32 bits, so a lane that is not widened in time
        // gives a wrong total.
        expectSameMoments(*kernels, white, white, runs);
        EXPECT_EQ(pixel::fitColorAndAlpha(planeOf(target.bitmap), planeOf(current.bitmap), runs, {1, 255}, *kernels),
                  reference::computeColorAndAlpha(target.bitmap, current.bitmap, runs, {1, 255}));
        for (std::uint8_t alpha : {std::uint8_t(1), std::uint8_t(128), std::uint8_t(255)}) {
            EXPECT_EQ(fitColor(target.bitmap, current.bitmap, runs, alpha, *kernels),
                      reference::computeColor(target.bitmap, current.bitmap, runs, alpha));
            // Renewed for each alpha because the reference function writes into it. Only its score
            // is used here.
            Image buffer = after;
            EXPECT_EQ(energyWithoutBuffer(target.bitmap, current.bitmap, disjoint, alpha, 0.4, RunOverlap::Disjoint,
                                          *kernels),
                      reference::defaultEnergyFunction(disjoint, alpha, target.bitmap, current.bitmap, buffer.bitmap,
                                                       0.4));
        }
        const std::uint64_t delta = kernels->differenceDelta(planeOf(target.bitmap), planeOf(current.bitmap),
                                                             planeOf(after.bitmap), runs.data(), runs.size());
        EXPECT_EQ(scoreFromDelta(target.bitmap, 0.3, delta),
                  reference::differencePartial(target.bitmap, current.bitmap, after.bitmap, 0.3, runs));
    }
}

TEST(Scoring, OverlapChecks)
{
    // An empty list has nothing that could overlap, so it counts as disjoint.
    EXPECT_TRUE(runsAreDisjoint({}, 4));
    // The runs 0..5 and 6..9 touch but share no pixel. A run of another row stands between them,
    // so the check cannot count on the runs of a row being listed side by side.
    EXPECT_TRUE(runsAreDisjoint({Scanline(0, 0, 5), Scanline(1, 0, 5), Scanline(0, 6, 9)}, 4));
    // The runs 7..3 and 4..3 hold no pixel, so they overlap nothing, although 4 and 3 both lie
    // within 0..5.
    EXPECT_TRUE(runsAreDisjoint({Scanline(2, 0, 5), Scanline(2, 7, 3), Scanline(2, 4, 3)}, 4)); // empty runs
    // Both ends of a run are inclusive, so 0..5 and 5..9 share pixel 5. The next case repeats a
    // one-pixel run on the last valid row.
    EXPECT_FALSE(runsAreDisjoint({Scanline(0, 0, 5), Scanline(0, 5, 9)}, 4));
    EXPECT_FALSE(runsAreDisjoint({Scanline(3, 0, 0), Scanline(3, 0, 0)}, 4));
}

// ---- The weighted kernels: every tier against sums taken pixel by pixel.

namespace {

std::vector<std::pair<const char*, const WeightedKernels*>> weightedKernelSets()
{
    return setsOfEveryTier(weightedKernelsFor);
}

// Weights as the model keeps them: four equal bytes a pixel, and their sum.
struct Weights {
    std::vector<std::uint8_t> plane;
    Weighting weighting;
    Weights(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& each) : plane(std::size_t(w) * h * 4)
    {
        std::uint64_t total = 0;
        // each must hold exactly w * h values in row order: more would write past plane, and fewer
        // would leave pixels of weight 0. The total adds a pixel's weight once, not four times.
        for (std::size_t i = 0; i < each.size(); ++i) {
            std::fill(plane.begin() + 4 * i, plane.begin() + 4 * i + 4, each[i]);
            total += each[i];
        }
        // Set last, when plane has its final size and total is complete.
        weighting = {{plane.data(), w}, total};
    }
    // The four bytes of a pixel are equal, so reading one of them gives the weight.
    std::uint32_t at(std::int32_t x, std::int32_t y) const { return plane[offsetOf(x, y, weighting.plane.width)]; }
};

Weights randomWeights(std::mt19937& random, std::uint32_t w, std::uint32_t h, std::uint32_t largest)
{
    std::vector<std::uint8_t> each(std::size_t(w) * h);
    // Weights run from 1 to largest and are never 0, so the total is at least the number of
    // pixels. largest must be from 1 to 255: 0 would divide by zero, and more would not fit a
    // byte.
    for (std::uint8_t& v : each)
        v = std::uint8_t(1 + random() % largest);
    return Weights(w, h, each);
}

// The weighted channel and product sums, pixel by pixel, each listed pixel
// as often as it is listed.
void literalWeightedSums(const Image& target, const Image& current, const Weights& weights,
                         const std::vector<Scanline>& runs, ChannelSums& sums, MomentSums& moments)
{
    // Adds to what the caller passes, so sums and moments have to arrive zeroed.
    for (const Scanline& run : runs) {
        for (std::int32_t x = run.x1; x <= run.x2; ++x) {
            const rgba t = target.bitmap.getPixel(std::uint32_t(x), std::uint32_t(run.y));
            const rgba c = current.bitmap.getPixel(std::uint32_t(x), std::uint32_t(run.y));
            const std::int64_t w = weights.at(x, run.y);
            const std::int64_t tv[3] = {t.r, t.g, t.b}, cv[3] = {c.r, c.g, c.b};
            // A pixel of weight 3 with target 200 and current 100 adds 600 to target, 300 to
            // current, 30000 to currentSquared and 60000 to currentTarget. The weight enters each
            // product once, also in the squared term.
            for (int k = 0; k < 3; ++k) {
                sums.target[k] += w * tv[k];
                sums.current[k] += w * cv[k];
                moments.currentSquared[k] += w * cv[k] * cv[k];
                moments.currentTarget[k] += w * cv[k] * tv[k];
            }
            // Counts weight and not pixels, so that dividing a sum by count gives a weighted mean.
            sums.count += w;
        }
    }
}

// The weighted change of the squared difference when `color` is drawn over
// the runs with the literal blend, pixel by pixel over the drawn picture.
std::uint64_t literalWeightedDelta(const Image& target, const Image& current, const Weights& weights,
                                   const std::vector<Scanline>& runs, rgba color)
{
    // The whole list is drawn before anything is counted. A pixel listed twice therefore has its
    // final value compared with the original one, and that same change is added twice.
    Image drawn = current;
    reference::drawLines(drawn.bitmap, color, runs);
    std::uint64_t total = 0;
    for (const Scanline& run : runs) {
        for (std::int32_t x = run.x1; x <= run.x2; ++x) {
            const rgba t = target.bitmap.getPixel(std::uint32_t(x), std::uint32_t(run.y));
            const rgba b = current.bitmap.getPixel(std::uint32_t(x), std::uint32_t(run.y));
            const rgba a = drawn.bitmap.getPixel(std::uint32_t(x), std::uint32_t(run.y));
            const std::int64_t change = squareChange(t.r, b.r, a.r) + squareChange(t.g, b.g, a.g) +
                                        squareChange(t.b, b.b, a.b) + squareChange(t.a, b.a, a.a);
            // A change can be negative. It is multiplied while signed and then added modulo 2^64,
            // so changes of -5 and 3 give 2^64 - 2, which stands for -2. The kernels' totals are
            // unsigned as well and are compared in this form.
            total += std::uint64_t(std::int64_t(weights.at(x, run.y)) * change);
        }
    }
    return total;
}

void expectWeightedKernelsMatch(const Image& target, const Image& current, const Weights& weights,
                                const std::vector<Scanline>& runs, rgba color)
{
    ChannelSums expectedSums;
    MomentSums expectedMoments;
    literalWeightedSums(target, current, weights, runs, expectedSums, expectedMoments);
    const std::uint32_t h = target.bitmap.getHeight();
    const Plane t = planeOf(target.bitmap), c = planeOf(current.bitmap);
    const std::uint64_t expectedDelta = literalWeightedDelta(target, current, weights, runs, color);
    const AlphaFit fit{20, 230};
    const std::vector<rgba> palette{color, rgba{0, 0, 0, 255}, rgba{255, 255, 255, 255}, rgba{90, 160, 30, 255}};
    // The chosen colour is compared here as well as the score, so ties matter: the strict
    // comparison keeps the earliest entry. With no pixel covered all entries score the same, and
    // the first one, color, is expected.
    double paletteScore = 0.0;
    rgba paletteColor{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const rgba entry{palette[i].r, palette[i].g, palette[i].b, color.a};
        // The score of 0.25 before drawing has to be the same value that
        // weightedChoosePaletteColor gets below.
        const double s = weightedScoreFromDelta(weights.weighting, 0.25,
                                                literalWeightedDelta(target, current, weights, runs, entry));
        if (i == 0 || s < paletteScore) {
            paletteScore = s;
            paletteColor = entry;
        }
    }
    for (const auto& [name, kernels] : weightedKernelSets()) {
        SCOPED_TRACE(name);
        ChannelSums sums;
        kernels->sums(t, c, weights.weighting.plane, runs.data(), runs.size(), sums);
        MomentSums moments;
        kernels->moments(t, c, weights.weighting.plane, runs.data(), runs.size(), moments);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(sums.target[k], expectedSums.target[k]) << "channel " << k;
            EXPECT_EQ(sums.current[k], expectedSums.current[k]) << "channel " << k;
            EXPECT_EQ(moments.currentSquared[k], expectedMoments.currentSquared[k]) << "channel " << k;
            EXPECT_EQ(moments.currentTarget[k], expectedMoments.currentTarget[k]) << "channel " << k;
        }
        EXPECT_EQ(sums.count, expectedSums.count);
        // Only a list without runs is expected to give the all-zero colour. A list that holds
        // nothing but empty runs is not empty, and goes through colorFromSums with a count of 0.
        const rgba none{0, 0, 0, 0};
        EXPECT_EQ(weightedFitColor(t, c, weights.weighting, runs, color.a, *kernels),
                  (runs.empty() ? none : colorFromSums(expectedSums, color.a)));
        // When the runs cover no pixel, the fit of colour and alpha is left unchecked.
        if (expectedSums.count > 0) {
            EXPECT_EQ(weightedFitColorAndAlpha(t, c, weights.weighting, runs, fit, *kernels),
                      colorFromSums(expectedSums, alphaFromSums(expectedSums, expectedMoments, fit)));
        }
        EXPECT_EQ(weightedDrawnDelta(t, c, weights.weighting, h, runs, color, RunOverlap::Unknown, *kernels),
                  expectedDelta);
        const PaletteChoice choice = weightedChoosePaletteColor(t, c, weights.weighting, h, runs, color.a, palette,
                                                                0.25, RunOverlap::Unknown, *kernels);
        EXPECT_EQ(choice.color, paletteColor);
        EXPECT_EQ(choice.score, paletteScore);
    }
}

} // namespace

TEST(WeightedScoring, KernelsMatchTheLiteralSumsOnRandomRuns)
{
    std::mt19937 random(29);
    for (int trial = 0; trial < 300; ++trial) {
        const std::uint32_t w = 1 + random() % 90, h = 1 + random() % 12;
        const Image target = randomImage(random, w, h, trial % 2 == 0);
        const Image current = randomImage(random, w, h, trial % 2 == 0);
        // One trial in three draws weights from the full range. The others first pick a smaller
        // upper limit, so that light and nearly uniform weights turn up too.
        const Weights weights = randomWeights(random, w, h, trial % 3 == 0 ? maxWeight : 1 + random() % maxWeight);
        const std::vector<Scanline> runs = randomRuns(random, w, h, trial % 4 != 0);
        const rgba color{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()),
                         std::uint8_t(1 + random() % 255)};
        expectWeightedKernelsMatch(target, current, weights, runs, color);
    }
}

// Long runs at the largest weight and the largest differences: past every
// fold of the 16- and 32-bit lanes, one-pixel runs queued, tails of every
// length.
TEST(WeightedScoring, LongRunsAtTheLargestWeightKeepExactSums)
{
    // 1031 is 7 more than a multiple of 8, so full rows leave a tail. The 60 long runs below have
    // lengths from 1031 down to 972 and so leave each remainder for vectors of 4, 8 and 16 pixels.
    const std::uint32_t w = 1031, h = 3;
    Image black(w, h), white(w, h);
    std::fill(white.pixels.begin(), white.pixels.end(), std::uint8_t(255));
    // Gives black the alpha of white, so the two images differ in the colour channels alone, by
    // 255 in each.
    for (std::size_t i = 3; i < black.pixels.size(); i += 4)
        black.pixels[i] = 255;
    const Weights heaviest(w, h, std::vector<std::uint8_t>(std::size_t(w) * h, std::uint8_t(maxWeight)));
    std::vector<Scanline> runs;
    for (int i = 0; i < 60; ++i)
        runs.emplace_back(i % 3, 0, std::int32_t(w) - 1 - i);
    // Seven runs at x = 0, 3, up to 18 on row 1, which the long runs have covered already, so
    // these pixels are repeated again.
    for (int i = 0; i < 7; ++i)
        runs.emplace_back(1, i * 3, i * 3); // one-pixel runs
    // Taking each image once as target and once as current gives the largest changes in both
    // directions: white drawn over black removes the whole difference from a white target and
    // creates it against a black one. Alpha 1 adds a blend that hardly moves the pixels.
    for (const rgba color : {rgba{255, 255, 255, 255}, rgba{0, 0, 0, 255}, rgba{255, 0, 255, 1}}) {
        expectWeightedKernelsMatch(white, black, heaviest, runs, color);
        expectWeightedKernelsMatch(black, white, heaviest, runs, color);
    }
}

// The placement's tile sums, every tier against the pixel-by-pixel sum, on
// widths with and without a narrower last tile, bands of every height, the
// largest weights and differences among random ones.
TEST(WeightedScoring, TileSumsMatchTheLiteralSums)
{
    std::mt19937 random(41);
    for (int trial = 0; trial < 200; ++trial) {
        const std::uint32_t w = 1 + random() % 70, h = 1 + random() % 20;
        const bool extreme = trial % 5 == 0;
        Image target = randomImage(random, w, h, trial % 2 == 0), current = randomImage(random, w, h, false);
        // Pixels alternate between 255 and 0 and the current image is the inverse, so all four
        // channels differ by 255 with changing sign. Each pixel then adds 1020 times its weight,
        // and a signed subtraction that is not made absolute would cancel out.
        if (extreme)
            for (std::size_t i = 0; i < target.pixels.size(); ++i) {
                target.pixels[i] = (i / 4) % 2 == 0 ? 255 : 0;
                current.pixels[i] = std::uint8_t(255 - target.pixels[i]);
            }
        // Holds the largest weight throughout only in the extreme trials; in the others the
        // weights are random.
        const Weights heaviest = extreme ? Weights(w, h, std::vector<std::uint8_t>(std::size_t(w) * h, maxWeight))
                                         : randomWeights(random, w, h, maxWeight);
        const Plane t = planeOf(target.bitmap), c = planeOf(current.bitmap);
        // The band can start on any row, not just on a multiple of the tile size, but it stays
        // within the image and is at most one tile high. y is set before rows, which depends on
        // it.
        const std::uint32_t y = std::uint32_t(random() % h), rows = 1 + std::uint32_t(random() % std::min(placementTile, h - y));
        // Rounds up, so that the narrower last tile gets a sum of its own.
        const std::uint32_t wide = (w + placementTile - 1) / placementTile;
        std::vector<std::uint32_t> expected(wide, 0);
        for (std::uint32_t r = y; r < y + rows; ++r)
            for (std::uint32_t x = 0; x < w; ++x) {
                const rgba a = target.bitmap.getPixel(x, r), b = current.bitmap.getPixel(x, r);
                // Widens to int before subtracting, so 10 against 250 gives 240 in either order.
                const auto d = [](std::uint8_t p, std::uint8_t q) { return std::uint32_t(std::abs(int(p) - int(q))); };
                expected[x / placementTile] += heaviest.at(std::int32_t(x), std::int32_t(r)) *
                                               (d(a.r, b.r) + d(a.g, b.g) + d(a.b, b.b) + d(a.a, b.a));
            }
        for (const auto& [name, kernels] : weightedKernelSets()) {
            // Filled with 7 and not 0 to show that the kernel sets its sums; one that added to
            // what it found would come out 7 too high.
            std::vector<std::uint32_t> sums(wide, 7);
            kernels->tileBand(t, c, heaviest.weighting.plane, y, rows, w, sums.data());
            EXPECT_EQ(sums, expected) << name << " " << w << " x " << h << " band " << y << "+" << rows;
        }
    }
}

// A tile's chance is 1 + d^2 (65536 - 1) / m^2 of its sum d and the largest
// m; a picture equal to its target gives every tile the whole chance.
TEST(WeightedScoring, PlacementChancesFollowTheSquaredTileSums)
{
    const std::uint32_t w = 20, h = 9; // 3 x 2 tiles, the last column and row narrower
    Image target(w, h), current(w, h);
    const Weights weights(w, h, std::vector<std::uint8_t>(std::size_t(w) * h, 2));
    std::vector<std::uint32_t> chances;
    // Both images are all zero here, so the largest tile sum is 0 and the formula would divide by
    // zero. All six tiles are expected to get the full chance instead.
    core::detail::measurePlacement(planeOf(target.bitmap), planeOf(current.bitmap), weights.weighting.plane, w, h,
                                   activeWeightedKernels(), chances);
    EXPECT_EQ(chances, std::vector<std::uint32_t>(6, placementChances));
    // Changes only the first byte of a pixel. The target is 0 there, so the tile's sum grows by v
    // times the weight of 2.
    const auto set = [&](std::uint32_t x, std::uint32_t y, std::uint8_t v) {
        current.pixels[(std::size_t(y) * w + x) * 4] = v;
    };
    set(0, 0, 100); // tile 0: d = 2 * 100
    set(9, 1, 50);  // tile 1: d = 2 * 50
    set(19, 8, 10); // tile 5: d = 2 * 10
    // Uses the same vector again, so the results of the first call have to be replaced and not
    // added to.
    core::detail::measurePlacement(planeOf(target.bitmap), planeOf(current.bitmap), weights.weighting.plane, w, h,
                                   activeWeightedKernels(), chances);
    // The largest sum is 200. Tile 1 has 100, a quarter once squared: 1 + 16383 = 16384. Tile 5
    // has 20, a hundredth once squared: 1 + 655 = 656. Both divisions round down. Unchanged tiles
    // keep a chance of 1, so none becomes impossible to pick. Tiles are numbered row by row, so
    // column 2 of row 1 is 1 * 3 + 2 = 5.
    EXPECT_EQ(chances, (std::vector<std::uint32_t>{65536, 1 + 65535 / 4, 1, 1, 1, 1 + 65535 / 100}));
}

// With every weight 1 the weighted kernels give exactly the unweighted
// fits and scores.
TEST(WeightedScoring, WeightOneEverywhereIsTheUnweightedRun)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 100; ++trial) {
        const std::uint32_t w = 2 + random() % 60, h = 2 + random() % 10;
        const Image target = randomImage(random, w, h, true);
        const Image current = randomImage(random, w, h, true);
        const Weights ones(w, h, std::vector<std::uint8_t>(std::size_t(w) * h, 1));
        const std::vector<Scanline> runs = randomRuns(random, w, h, true);
        const std::uint8_t alpha = std::uint8_t(1 + random() % 255);
        const Plane t = planeOf(target.bitmap), c = planeOf(current.bitmap);
        // Only the weighted set in use is compared, with the plain unweighted one. The other
        // weighted tiers are held to the literal sums by the tests above.
        const WeightedKernels& weighted = activeWeightedKernels();
        const rgba fitted = fitColor(t, c, runs, alpha, plainKernels());
        EXPECT_EQ(weightedFitColor(t, c, ones.weighting, runs, alpha, weighted), fitted);
        EXPECT_EQ(weightedFitColorAndAlpha(t, c, ones.weighting, runs, {1, 255}, weighted),
                  fitColorAndAlpha(t, c, runs, {1, 255}, plainKernels()));
        const std::uint64_t delta =
            weightedDrawnDelta(t, c, ones.weighting, h, runs, fitted, RunOverlap::Unknown, weighted);
        EXPECT_EQ(delta, drawnDelta(t, c, h, runs, fitted, RunOverlap::Unknown, plainKernels()));
        // With weights of 1 the total weight equals w * h, so both scores divide by the same
        // amount and have to be equal exactly.
        EXPECT_EQ(weightedScoreFromDelta(ones.weighting, 0.3, delta), pixel::scoreFromDelta(w, h, 0.3, delta));
        // The weighted total takes its length in pixels, while the unweighted one takes it in
        // bytes, hence the factor 4 below.
        const std::uint64_t total = weightedDifferenceTotal(target.pixels.data(), current.pixels.data(),
                                                            ones.plane.data(), std::size_t(w) * h);
        EXPECT_EQ(total, squaredDifferenceTotal(target.pixels.data(), current.pixels.data(), w * h * 4));
        EXPECT_EQ(weightedScoreOfTotal(ones.weighting, total), core::differenceFull(target.bitmap, current.bitmap));
    }
}
