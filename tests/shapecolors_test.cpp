// SPDX-License-Identifier: MIT
// How a shape's colour is chosen besides the free colour at one alpha: its
// own alpha (the fitted pair, its range) or a palette entry (the one that
// scores best); runs with either give the same bytes on every thread count
// and when carried on. Weights, alone or with either, count each pixel's
// share of every fit and score w times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include <primova/bitmap/drawlines.h>
#include <primova/core/colorfit.h>
#include <primova/core/difference.h>
#include <primova/core/energy.h>
#include <primova/exporter/shapeserializer.h>
#include <primova/model/model.h>
#include <primova/runner/imagerunner.h>
#include <primova/session/weights.h>

#include "testimage.h"

using namespace primova;

namespace {

struct Store {
    std::vector<std::uint8_t> pixels;
    Bitmap bitmap;
    Store(std::uint32_t w, std::uint32_t h) : pixels(std::size_t(w) * h * 4, 255), bitmap(w, h, pixels.data()) {}
    Store(const Store& other)
        : pixels(other.pixels), bitmap(other.bitmap.getWidth(), other.bitmap.getHeight(), pixels.data())
    {
    }
};

// Opaque random pixels with channels in [low, high].
Store randomStore(std::mt19937& random, std::uint32_t w, std::uint32_t h, int low, int high)
{
    Store store(w, h);
    for (std::size_t i = 0; i < store.pixels.size(); ++i)
        if (i % 4 != 3)
            store.pixels[i] = static_cast<std::uint8_t>(low + int(random() % unsigned(high - low + 1)));
    return store;
}

std::vector<Scanline> wholeOf(std::uint32_t w, std::uint32_t h)
{
    std::vector<Scanline> lines;
    for (std::uint32_t y = 0; y < h; ++y)
        lines.emplace_back(std::int32_t(y), 0, std::int32_t(w) - 1);
    return lines;
}

} // namespace

// A target that is current with one colour drawn over it at some alpha:
// the fit finds that alpha again and a colour that draws the target back
// (within the blend's rounding, which at a low alpha leaves the colour
// loosely determined).
TEST(AlphaFit, FindsTheAlphaAndColourAShapeWasDrawnWith)
{
    std::mt19937 random(4);
    const std::uint32_t w = 40, h = 30;
    const std::vector<Scanline> lines = wholeOf(w, h);
    const Store current = randomStore(random, w, h, 0, 255);
    for (const rgba drawnColor : {rgba{200, 30, 90, 20}, rgba{10, 250, 128, 77}, rgba{128, 128, 128, 128},
                                  rgba{40, 90, 220, 200}, rgba{255, 0, 60, 255}}) {
        SCOPED_TRACE(testing::Message() << "alpha " << int(drawnColor.a));
        Store target = current;
        drawLines(target.bitmap, drawnColor, lines);
        const rgba fitted = core::computeColorAndAlpha(target.bitmap, current.bitmap, lines, {});
        EXPECT_NEAR(fitted.a, drawnColor.a, 2);
        Store redrawn = current;
        drawLines(redrawn.bitmap, fitted, lines);
        EXPECT_LT(core::differenceFull(redrawn.bitmap, target.bitmap) * 255.0, 0.75);
        if (drawnColor.a >= 77) {
            EXPECT_NEAR(fitted.r, drawnColor.r, 3);
            EXPECT_NEAR(fitted.g, drawnColor.g, 3);
            EXPECT_NEAR(fitted.b, drawnColor.b, 3);
        }
    }
}

// The alpha stays in its range, and a range of one alpha is computeColor at
// that alpha.
TEST(AlphaFit, KeepsToItsRange)
{
    std::mt19937 random(11);
    const std::uint32_t w = 24, h = 16;
    const std::vector<Scanline> lines = wholeOf(w, h);
    for (int round = 0; round < 200; ++round) {
        const Store target = randomStore(random, w, h, 0, 255);
        const Store current = randomStore(random, w, h, 0, 255);
        const std::uint8_t low = static_cast<std::uint8_t>(1 + random() % 255);
        const std::uint8_t high = static_cast<std::uint8_t>(low + random() % (256 - low));
        SCOPED_TRACE(testing::Message() << "round " << round << " range " << int(low) << ".." << int(high));
        const rgba fitted = core::computeColorAndAlpha(target.bitmap, current.bitmap, lines, {low, high});
        EXPECT_GE(fitted.a, low);
        EXPECT_LE(fitted.a, high);
        EXPECT_EQ(core::computeColorAndAlpha(target.bitmap, current.bitmap, lines, {high, high}),
                  core::computeColor(target.bitmap, current.bitmap, lines, high));
    }
}

// Over a flat current every alpha fits as well; the highest needs no
// clamping, and the colour is then the target's mean.
TEST(AlphaFit, AFlatCurrentTakesTheHighestAlpha)
{
    std::mt19937 random(5);
    const std::uint32_t w = 10, h = 10;
    const std::vector<Scanline> lines = wholeOf(w, h);
    const Store target = randomStore(random, w, h, 100, 140);
    const Store current = randomStore(random, w, h, 60, 60);
    EXPECT_EQ(core::computeColorAndAlpha(target.bitmap, current.bitmap, lines, {1, 200}).a, 200);
}

// An alpha so low that the colour would have to leave 0..255 is raised to
// the least alpha whose colour fits: a bright target over a dark, varied
// current would otherwise ask for a faint shape brighter than white.
TEST(AlphaFit, RaisesTheAlphaWhereTheColourWouldClamp)
{
    std::mt19937 random(8);
    const std::uint32_t w = 16, h = 16;
    const std::vector<Scanline> lines = wholeOf(w, h);
    const Store current = randomStore(random, w, h, 0, 40);
    Store target = current;
    // The target follows current closely (the least-squares alpha is small)
    // but sits far above it.
    for (std::size_t i = 0; i < target.pixels.size(); ++i)
        if (i % 4 != 3)
            target.pixels[i] = static_cast<std::uint8_t>(current.pixels[i] + 200);
    const rgba fitted = core::computeColorAndAlpha(target.bitmap, current.bitmap, lines, {1, 255});
    EXPECT_GT(fitted.a, 190);
    const rgba atLowAlpha = core::computeColor(target.bitmap, current.bitmap, lines, 8);
    Store atFitted = current, atLow = current;
    drawLines(atFitted.bitmap, fitted, lines);
    drawLines(atLow.bitmap, atLowAlpha, lines);
    EXPECT_LT(core::differenceFull(atFitted.bitmap, target.bitmap), core::differenceFull(atLow.bitmap, target.bitmap));
}

TEST(AlphaFit, RefusesAnEmptyOrReversedRangeAndFitsNothingToNoPixels)
{
    Store a(4, 4), b(4, 4);
    const std::vector<Scanline> lines = wholeOf(4, 4);
    for (const core::AlphaRange range : {core::AlphaRange{0, 10}, core::AlphaRange{20, 10}})
        EXPECT_THROW(core::computeColorAndAlpha(a.bitmap, b.bitmap, lines, range), std::invalid_argument);
    EXPECT_EQ(core::computeColorAndAlpha(a.bitmap, b.bitmap, {}, {}), (rgba{0, 0, 0, 0}));
    EXPECT_EQ(core::computeColorAndAlpha(a.bitmap, b.bitmap, {Scanline(0, 3, 2)}, {}), (rgba{0, 0, 0, 0}));
}

namespace {

primova_test::Image smallChelsea()
{
    return primova_test::resized(primova_test::loadTestImage("chelsea.png"), 48);
}

ImageRunnerOptions quickOptions(std::uint32_t threadLimit)
{
    ImageRunnerOptions options;
    options.candidateCount = 8;
    options.mutationLimit = 10;
    options.randomSeed = 99;
    options.threadCount = 5;
    options.threadLimit = threadLimit;
    return options;
}

ImageRunnerOptions fittedAlphaOptions(std::uint32_t threadLimit)
{
    ImageRunnerOptions options = quickOptions(threadLimit);
    options.alphaRange = core::AlphaRange{10, 240};
    return options;
}

struct Steps {
    std::vector<ShapeResult> shapes;
    std::vector<std::uint8_t> pixels;
};

Steps runSteps(ImageRunner& runner, const ImageRunnerOptions& options, int steps)
{
    Steps run;
    for (int step = 0; step < steps; ++step)
        for (const ShapeResult& r : runner.step(options))
            run.shapes.push_back(r);
    const Bitmap& current = runner.getCurrent();
    run.pixels.assign(current.data(), current.data() + std::size_t(current.getWidth()) * current.getHeight() * 4);
    return run;
}

void expectSameRun(const Steps& a, const Steps& b)
{
    ASSERT_EQ(a.shapes.size(), b.shapes.size());
    for (std::size_t i = 0; i < a.shapes.size(); ++i) {
        EXPECT_EQ(a.shapes[i].score, b.shapes[i].score);
        EXPECT_EQ(a.shapes[i].color, b.shapes[i].color);
        EXPECT_EQ(getRawShapeData(*a.shapes[i].shape), getRawShapeData(*b.shapes[i].shape));
    }
    EXPECT_EQ(a.pixels, b.pixels);
}

// A run's shapes, steps at a time, on a fresh runner made ready by `setUp`.
using SetUp = std::function<void(ImageRunner&)>;

// The same shapes, colours and pixels on every thread cap, and from a run
// carried on from its shapes, seed state and score.
void expectSameBytesOnEveryThreadCountAndWhenCarriedOn(const SetUp& setUp,
                                                       ImageRunnerOptions (*options)(std::uint32_t),
                                                       const Steps& expected)
{
    for (std::uint32_t limit : {2u, 3u, 0u}) {
        SCOPED_TRACE(testing::Message() << "thread limit " << limit);
        primova_test::Image copy = smallChelsea();
        ImageRunner runner(copy.bitmap());
        setUp(runner);
        expectSameRun(runSteps(runner, options(limit), 30), expected);
    }
    // Half the run, then carried on by a second runner from its shapes.
    primova_test::Image first = smallChelsea(), second = smallChelsea();
    ImageRunner half(first.bitmap());
    setUp(half);
    const Steps head = runSteps(half, options(2), 15);
    ImageRunner resumed(second.bitmap());
    setUp(resumed);
    for (const ShapeResult& r : head.shapes)
        resumed.getModel().drawShape(r.shape->clone(), r.color);
    resumed.getModel().setCurrentScore(half.getModel().getCurrentScore());
    resumed.getModel().setSeedCounter(half.getModel().getSeedCounter());
    Steps tail = runSteps(resumed, options(4), 15);
    tail.shapes.insert(tail.shapes.begin(), head.shapes.begin(), head.shapes.end());
    expectSameRun(tail, expected);
}

} // namespace

// The alphas differ from shape to shape and keep to the range.
TEST(AlphaFitRun, SameBytesOnEveryThreadCountAndWhenCarriedOn)
{
    primova_test::Image image = smallChelsea();
    ImageRunner alone(image.bitmap());
    const Steps expected = runSteps(alone, fittedAlphaOptions(1), 30);
    std::set<int> alphas;
    for (const ShapeResult& r : expected.shapes) {
        EXPECT_GE(r.color.a, 10);
        EXPECT_LE(r.color.a, 240);
        alphas.insert(r.color.a);
    }
    EXPECT_GT(alphas.size(), 5u);
    expectSameBytesOnEveryThreadCountAndWhenCarriedOn([](ImageRunner&) {}, fittedAlphaOptions, expected);
}

TEST(AlphaFitRun, NeedsTheLibrarysEnergyAndAValidRange)
{
    primova_test::Image image = smallChelsea();
    ImageRunner runner(image.bitmap());
    EXPECT_THROW(runner.step(fittedAlphaOptions(1), {}, core::defaultEnergyFunction), std::invalid_argument);
    EXPECT_THROW(runner.getModel().setAlphaRange(core::AlphaRange{0, 3}), std::invalid_argument);
    EXPECT_THROW(runner.getModel().setAlphaRange(core::AlphaRange{9, 3}), std::invalid_argument);
    // Without a range every shape takes the step's alpha again.
    ImageRunnerOptions fixed = fittedAlphaOptions(1);
    fixed.alphaRange.reset();
    fixed.opacity = 77;
    for (int step = 0; step < 3; ++step)
        for (const ShapeResult& r : runner.step(fixed))
            EXPECT_EQ(r.color.a, 77);
}

namespace {

const std::vector<rgba> somePalette = {{214, 40, 40, 255}, {247, 127, 0, 255}, {252, 191, 73, 255},
                                       {234, 226, 183, 255}, {0, 48, 73, 255},   {30, 30, 30, 255}};

void usePalette(ImageRunner& runner)
{
    runner.getModel().setPalette(somePalette);
}

} // namespace

// Every colour is a palette entry at the step's alpha, the same on every
// thread count and when carried on.
TEST(PaletteRun, SameBytesOnEveryThreadCountAndWhenCarriedOn)
{
    primova_test::Image image = smallChelsea();
    ImageRunner alone(image.bitmap());
    usePalette(alone);
    const Steps expected = runSteps(alone, quickOptions(1), 30);
    ASSERT_FALSE(expected.shapes.empty());
    for (const ShapeResult& r : expected.shapes) {
        EXPECT_EQ(r.color.a, 128);
        EXPECT_NE(std::find(somePalette.begin(), somePalette.end(), rgba{r.color.r, r.color.g, r.color.b, 255}),
                  somePalette.end());
    }
    expectSameBytesOnEveryThreadCountAndWhenCarriedOn(usePalette, quickOptions, expected);
}

// The entry drawn is the one that gives the lowest score: each entry drawn
// on the chosen shape scores no lower.
TEST(PaletteRun, TheEntryDrawnScoresLowestOfAll)
{
    primova_test::Image image = smallChelsea();
    ImageRunner runner(image.bitmap());
    usePalette(runner);
    int drawnSteps = 0;
    for (int step = 0; step < 12; ++step) {
        const std::vector<std::uint8_t> before(runner.getCurrent().data(),
                                               runner.getCurrent().data() + image.pixels.size());
        const double beforeScore = runner.getModel().getCurrentScore();
        const std::vector<ShapeResult> results = runner.step(quickOptions(1));
        if (results.empty())
            continue;
        ++drawnSteps;
        for (const rgba& entry : somePalette) {
            primova_test::Image again = smallChelsea();
            std::vector<std::uint8_t> start = before;
            Model model(again.bitmap(), Bitmap(again.width, again.height, start.data()));
            model.setCurrentScore(beforeScore);
            const ShapeResult drawn = model.drawShape(results[0].shape->clone(), rgba{entry.r, entry.g, entry.b, 128});
            EXPECT_GE(drawn.score, results[0].score) << "step " << step;
        }
    }
    EXPECT_GE(drawnSteps, 10);
}

TEST(PaletteRun, ExcludesAnAlphaRangeAndNeedsTheLibrarysEnergy)
{
    primova_test::Image image = smallChelsea();
    ImageRunner runner(image.bitmap());
    usePalette(runner);
    EXPECT_THROW(runner.getModel().setAlphaRange(core::AlphaRange{}), std::invalid_argument);
    EXPECT_THROW(runner.step(quickOptions(1), {}, core::defaultEnergyFunction), std::invalid_argument);
    runner.getModel().setPalette({});
    runner.getModel().setAlphaRange(core::AlphaRange{});
    EXPECT_THROW(runner.getModel().setPalette(somePalette), std::invalid_argument);
}

// ---- Weights: every fit and score of the search counts a pixel w times.

namespace {

// The centre focus at the default scale on the small photo.
std::vector<std::uint8_t> centreWeights(const primova_test::Image& image)
{
    return session::maskWeights(session::focusMask(session::Focus::Centre, image.width, image.height), 8);
}

// sqrt(sum w * d^2 / (4 * sum w)) / 255, from scratch.
double weightedScore(const Bitmap& target, const Bitmap& current, const std::vector<std::uint8_t>& weights)
{
    double total = 0.0, sum = 0.0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            const double d = double(target.data()[4 * i + k]) - double(current.data()[4 * i + k]);
            total += weights[i] * d * d;
        }
        sum += weights[i];
    }
    return std::sqrt(total / (4.0 * sum)) / 255.0;
}

} // namespace

// Weights alone, with an alpha range and with a palette: the same bytes on
// every thread count and when carried on.
TEST(WeightedRun, SameBytesOnEveryThreadCountAndWhenCarriedOn)
{
    const primova_test::Image image = smallChelsea();
    const std::vector<std::uint8_t> weights = centreWeights(image);
    const struct {
        const char* name;
        std::function<void(ImageRunner&)> setUp;
        ImageRunnerOptions (*options)(std::uint32_t);
    } cases[] = {
        {"weights", [&](ImageRunner& r) { r.getModel().setWeights(weights); }, quickOptions},
        {"with an alpha range", [&](ImageRunner& r) { r.getModel().setWeights(weights); }, fittedAlphaOptions},
        {"with a palette",
         [&](ImageRunner& r) {
             usePalette(r);
             r.getModel().setWeights(weights);
         },
         quickOptions},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        primova_test::Image copy = smallChelsea();
        ImageRunner alone(copy.bitmap());
        c.setUp(alone);
        const Steps expected = runSteps(alone, c.options(1), 30);
        ASSERT_GT(expected.shapes.size(), 10u);
        expectSameBytesOnEveryThreadCountAndWhenCarriedOn(c.setUp, c.options, expected);
    }
}

// The running score is the weighted one, and the weights change what the
// search keeps; weights of 1 everywhere keep every byte of the run without.
TEST(WeightedRun, ScoresTheWeightedErrorAndWeightOneIsNoWeights)
{
    primova_test::Image first = smallChelsea(), second = smallChelsea(), third = smallChelsea();
    const std::vector<std::uint8_t> weights = centreWeights(first);
    ImageRunner weighted(first.bitmap());
    weighted.getModel().setWeights(weights);
    EXPECT_NEAR(weighted.getModel().getCurrentScore(),
                weightedScore(weighted.getTarget(), weighted.getCurrent(), weights), 1e-12);
    const Steps run = runSteps(weighted, quickOptions(0), 25);
    // The running total is truncated to a whole number at every step, as
    // the unweighted one is: a drift of about one part in a million.
    EXPECT_NEAR(weighted.getModel().getCurrentScore(),
                weightedScore(weighted.getTarget(), weighted.getCurrent(), weights), 1e-7);

    ImageRunner plain(second.bitmap());
    const Steps unweighted = runSteps(plain, quickOptions(0), 25);
    EXPECT_NE(run.pixels, unweighted.pixels);

    ImageRunner ones(third.bitmap());
    ones.getModel().setWeights(std::vector<std::uint8_t>(std::size_t(third.width) * third.height, 1));
    expectSameRun(runSteps(ones, quickOptions(0), 25), unweighted);
}

TEST(WeightedRun, NeedsTheLibrarysEnergyAndValidWeights)
{
    primova_test::Image image = smallChelsea();
    ImageRunner runner(image.bitmap());
    const std::size_t pixels = std::size_t(image.width) * image.height;
    EXPECT_THROW(runner.getModel().setWeights(std::vector<std::uint8_t>(pixels - 1, 1)), std::invalid_argument);
    EXPECT_THROW(runner.getModel().setWeights(std::vector<std::uint8_t>(pixels, 0)), std::invalid_argument);
    EXPECT_THROW(runner.getModel().setWeights(std::vector<std::uint8_t>(pixels, maxPixelWeight + 1)),
                 std::invalid_argument);
    const double unweighted = runner.getModel().getCurrentScore();
    runner.getModel().setWeights(centreWeights(image));
    EXPECT_NE(runner.getModel().getCurrentScore(), unweighted);
    EXPECT_THROW(runner.step(quickOptions(1), {}, core::defaultEnergyFunction), std::invalid_argument);
    // Cleared, every pixel counts once again.
    runner.getModel().setWeights({});
    EXPECT_EQ(runner.getModel().getCurrentScore(), unweighted);
}

// New shapes land where the weight is: with the left quarter weighing 64
// times the rest, most shapes kept start there.
TEST(WeightedRun, NewShapesLandWhereTheWeightIs)
{
    primova_test::Image first = smallChelsea(), second = smallChelsea();
    std::vector<std::uint8_t> weights(std::size_t(first.width) * first.height, 1);
    for (std::size_t i = 0; i < weights.size(); ++i)
        if (i % first.width < first.width / 4)
            weights[i] = 64;
    const auto leftShare = [&](const Steps& run) {
        std::size_t left = 0;
        for (const ShapeResult& r : run.shapes)
            left += getRawShapeData(*r.shape)[0] < first.width / 4.0f;
        return double(left) / double(run.shapes.size());
    };
    ImageRunner weighted(first.bitmap());
    weighted.getModel().setWeights(weights);
    ImageRunner plain(second.bitmap());
    const double weightedShare = leftShare(runSteps(weighted, quickOptions(0), 40));
    const double plainShare = leftShare(runSteps(plain, quickOptions(0), 40));
    EXPECT_GT(weightedShare, 0.6);
    EXPECT_LT(plainShare, 0.45);
}
