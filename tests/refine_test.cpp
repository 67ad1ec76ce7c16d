// SPDX-License-Identifier: MIT
// refineRun: a refined run never scores worse than the run it was given,
// reports full differences, and does not depend on the thread count.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include <primova/commonutil.h>
#include <primova/core/difference.h>
#include <primova/model/model.h>
#include <primova/model/refine.h>
#include <primova/runner/imagerunner.h>
#include <primova/shape/shapekinds.h>

#include "testimage.h"

using namespace primova;

namespace {

// A run as refineRun takes it: the picture it was fitted to, the flat colour under the first
// shape, and the shapes with their colours and scores in drawing order. The order matters, because
// each shape is drawn over the ones before it.
struct FinishedRun {
    primova_test::Image target;
    rgba start;
    std::vector<ShapeResult> results;
};

// Makes real input for the tests by running the shape search itself on a shrunken test picture.
// The run may hold fewer shapes than asked for, so tests that need an exact count assert it.
FinishedRun makeRun(const char* kinds, std::uint8_t alpha, int shapes, std::uint32_t seed, std::uint32_t side = 90)
{
    FinishedRun run;
    run.target = primova_test::resized(primova_test::loadTestImage("chelsea.png"), side);
    ImageRunner runner(run.target.bitmap());
    // Read before the first step, while the runner's picture is still its background alone; after
    // a step the pixel could already carry a shape's colour.
    run.start = runner.getCurrent().getPixel(0, 0);
    ImageRunnerOptions options;
    options.shapeKinds = parseShapeKinds(kinds);
    options.opacity = alpha;
    options.candidateCount = 20;
    options.mutationLimit = 40;
    options.randomSeed = seed;
    options.threadCount = 2;
    // A step may return no result, so the number of tries is bounded too: for 40 shapes the loop
    // gives up after 160 steps instead of running on.
    for (int i = 0; i < 4 * shapes && int(run.results.size()) < shapes; ++i)
        for (const ShapeResult& result : runner.step(options))
            run.results.push_back(result);
    return run;
}

// The picture of results over a flat start, drawn by a model shape after
// shape; the full difference after each shape.
std::vector<double> fullScores(FinishedRun& run, rgba start, const std::vector<ShapeResult>& results)
{
    Model model(run.target.bitmap());
    model.reset(start);
    std::vector<double> scores;
    for (const ShapeResult& result : results) {
        model.drawShape(result.shape, result.color);
        scores.push_back(core::differenceFull(run.target.bitmap(), model.getCurrent()));
    }
    return scores;
}

// Compares scores exactly, with no tolerance, as the tests ask for the same bits on every thread
// count. Shapes are compared by their field values and not by pointer, since two passes return
// separate objects.
bool sameResults(const RefineResult& a, const RefineResult& b)
{
    if (a.results.size() != b.results.size() || !(a.startColor == b.startColor) || a.score != b.score)
        return false;
    for (std::size_t i = 0; i < a.results.size(); ++i)
        if (shapeFieldValues(*a.results[i].shape) != shapeFieldValues(*b.results[i].shape) ||
            !(a.results[i].color == b.results[i].color) || a.results[i].score != b.results[i].score)
            return false;
    return true;
}

} // namespace

TEST(Refine, NeverScoresWorseAndReportsFullDifferences)
{
    struct Case {
        const char* kinds;
        std::uint8_t alpha;
        std::uint32_t rounds;
        std::uint32_t sweeps;
    };
    // The cases vary one thing at a time where they can: no geometry rounds against two for the
    // same kinds, opaque against translucent shapes, stroked kinds, and a round with no colour
    // sweeps at all.
    const Case cases[] = {{"rotated_rectangle,rotated_ellipse", 128, 0, 4},
                          {"rotated_rectangle,rotated_ellipse", 128, 2, 4},
                          {"all", 60, 1, 4},
                          {"triangle", 255, 1, 1},
                          {"line,polyline,quadratic_bezier", 200, 1, 4},
                          {"circle", 128, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kinds << " alpha " << int(c.alpha) << " rounds " << c.rounds);
        FinishedRun run = makeRun(c.kinds, c.alpha, 40, 3);
        // Must hold before back() is called on the scores below, which would be undefined for an
        // empty run.
        ASSERT_EQ(run.results.size(), 40u);
        RefineOptions options;
        options.rounds = c.rounds;
        options.colorSweeps = c.sweeps;
        options.mutationLimit = 30;
        const RefineResult refined = refineRun(run.target.bitmap(), run.start, run.results, options);
        const std::vector<double> before = fullScores(run, run.start, run.results);
        // Equal to the last bit: the score refineRun starts from is the one a fresh drawing of the
        // input run gives.
        EXPECT_EQ(refined.originalScore, before.back());
        EXPECT_LE(refined.score, refined.originalScore);
        // Refining again starts from the refined run: never worse either.
        const RefineResult again = refineRun(run.target.bitmap(), refined.startColor, refined.results, options);
        // The second pass must start exactly where the first ended, which fails if the returned
        // colours, shapes or start do not reproduce the returned score.
        EXPECT_EQ(again.originalScore, refined.score);
        EXPECT_LE(again.score, refined.score);

        const std::vector<double> after = fullScores(run, refined.startColor, refined.results);
        ASSERT_EQ(refined.results.size(), after.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            // Every shape's score is checked, not just the last: score i is the difference with
            // shapes 0 to i drawn, so changing an early shape changes the scores after it too.
            EXPECT_EQ(refined.results[i].score, after[i]) << "shape " << i;
            // Refitting may change the red, green and blue of a shape, but its opacity stays the
            // one the run was made with.
            EXPECT_EQ(refined.results[i].color.a, c.alpha);
        }
        EXPECT_EQ(refined.score, after.back());
    }
}

TEST(Refine, ImprovesARunAndKeepsItsShapesApart)
{
    FinishedRun run = makeRun("rotated_rectangle,rotated_ellipse", 128, 60, 5);
    // The values are copied out before any refining. The results hold pointers to shapes, so a
    // pass that moved its input in place could not be noticed by looking at the shapes afterwards.
    std::vector<std::vector<float>> fields;
    for (const ShapeResult& result : run.results)
        fields.push_back(shapeFieldValues(*result.shape));
    RefineOptions colours;
    const RefineResult refit = refineRun(run.target.bitmap(), run.start, run.results, colours);
    RefineOptions geometry;
    geometry.rounds = 2;
    const RefineResult climbed = refineRun(run.target.bitmap(), run.start, run.results, geometry);
    EXPECT_LT(refit.score, refit.originalScore);
    // Strict, so the geometry rounds have to gain something beyond what refitting the colours
    // gains alone.
    EXPECT_LT(climbed.score, refit.score);
    std::size_t moved = 0;
    for (std::size_t i = 0; i < run.results.size(); ++i) {
        // The input is left as it was; the results are shapes of their own
        // with the same slots.
        EXPECT_EQ(shapeFieldValues(*run.results[i].shape), fields[i]);
        // Compares pointers: even a shape that did not move must be a new object, so that changing
        // the refined run cannot reach the input.
        EXPECT_NE(climbed.results[i].shape, run.results[i].shape);
        EXPECT_EQ(climbed.results[i].shape->getType(), run.results[i].shape->getType());
        // Both slots must be carried over, or the refined run could not be drawn or refined again.
        EXPECT_TRUE(climbed.results[i].shape->mutate && climbed.results[i].shape->rasterize);
        // Colours alone never move a shape.
        EXPECT_EQ(shapeFieldValues(*refit.results[i].shape), fields[i]);
        // The comparison adds 0 or 1, so this counts the shapes whose geometry changed.
        moved += shapeFieldValues(*climbed.results[i].shape) != fields[i];
    }
    EXPECT_GT(moved, 0u);
}

TEST(Refine, SameResultOnAnyNumberOfThreadsAndFromTheSameSeed)
{
    FinishedRun run = makeRun("all", 128, 50, 9, 120);
    RefineOptions options;
    options.rounds = 1;
    options.mutationLimit = 50;
    // The single-threaded pass is the reference for all the other thread counts.
    options.threadLimit = 1;
    const RefineResult one = refineRun(run.target.bitmap(), run.start, run.results, options);
    for (const std::uint32_t threads : {2u, 5u, 16u, 0u}) {
        SCOPED_TRACE(threads);
        options.threadLimit = threads;
        EXPECT_TRUE(sameResults(refineRun(run.target.bitmap(), run.start, run.results, options), one));
    }
    options.seed = 1;
    // Another seed must give another result, which shows that the equalities above do not come
    // from a search that ignores its random numbers. The thread limit is still the last one of the
    // loop, which the loop has shown to make no difference.
    EXPECT_FALSE(sameResults(refineRun(run.target.bitmap(), run.start, run.results, options), one));
}

TEST(Refine, CrowdedRunsGiveTheSameBytesOnAnyNumberOfThreads)
{
    // Five waves of shapes that nearly all overlap: every climb of a wave
    // reads what the accepts of the waves before wrote.
    FinishedRun run = makeRun("rotated_rectangle,rotated_ellipse,triangle", 128, 160, 21, 40);
    ASSERT_EQ(run.results.size(), 160u);
    RefineOptions options;
    options.rounds = 2;
    options.mutationLimit = 40;
    options.threadLimit = 1;
    const RefineResult one = refineRun(run.target.bitmap(), run.start, run.results, options);
    EXPECT_LT(one.score, one.originalScore);
    // 160 shapes in five waves make 32 a wave, so index 128 is the first shape of the last wave.
    // At least one shape from there on has to move; otherwise the thread comparisons below would
    // say nothing about climbs that depend on all the earlier waves.
    std::size_t movedLate = 0;
    for (std::size_t i = 128; i < run.results.size(); ++i)
        movedLate += shapeFieldValues(*one.results[i].shape) != shapeFieldValues(*run.results[i].shape);
    EXPECT_GT(movedLate, 0u);
    for (const std::uint32_t threads : {2u, 3u, 7u, 15u, 0u}) {
        SCOPED_TRACE(threads);
        options.threadLimit = threads;
        EXPECT_TRUE(sameResults(refineRun(run.target.bitmap(), run.start, run.results, options), one));
    }
}

TEST(Refine, StartsWithinTheirBoundsAndStartImagesStay)
{
    FinishedRun run = makeRun("rotated_ellipse", 128, 30, 2);
    // A start colour moves within 0 .. its alpha, which stays; unless told not to.
    for (const rgba start : {rgba{10, 240, 90, 255}, rgba{10, 240, 90, 70}}) {
        const RefineResult refined = refineRun(run.target.bitmap(), start, run.results, {});
        EXPECT_EQ(refined.startColor.a, start.a);
        EXPECT_LE(std::max({refined.startColor.r, refined.startColor.g, refined.startColor.b}), start.a);
        EXPECT_LE(refined.score, refined.originalScore);
        RefineOptions fixed;
        fixed.refitStart = false;
        // With the refit off the start comes back untouched, even where its channels exceed its
        // alpha.
        EXPECT_TRUE(refineRun(run.target.bitmap(), start, run.results, fixed).startColor == start);
    }
    // A start image: the same run as over the flat colour it holds.
    Bitmap flat(run.target.width, run.target.height, run.start);
    RefineOptions options;
    // The refit has to be off for the comparison: over the flat colour it could move the start,
    // and the two passes would then draw on different backgrounds.
    options.refitStart = false;
    options.rounds = 1;
    const RefineResult overImage = refineRun(run.target.bitmap(), flat, run.results, options);
    const RefineResult overColour = refineRun(run.target.bitmap(), run.start, run.results, options);
    EXPECT_EQ(overImage.score, overColour.score);
    // An image has no single start colour, so the field is left at zero and must not be used to
    // redraw such a run.
    EXPECT_TRUE(overImage.startColor == (rgba{0, 0, 0, 0}));
}

TEST(Refine, EdgeCases)
{
    FinishedRun run = makeRun("rectangle", 128, 10, 4);
    // No shapes: the start alone, its colour refit.
    const RefineResult empty = refineRun(run.target.bitmap(), rgba{0, 0, 0, 255}, {}, {});
    EXPECT_TRUE(empty.results.empty());
    // Strict, because black is far from the best flat colour for this picture.
    EXPECT_LT(empty.score, empty.originalScore);
    // With no shapes the refined picture is just the start colour, so a bitmap filled with it must
    // give the very same score.
    Bitmap average(run.target.width, run.target.height, empty.startColor);
    EXPECT_EQ(empty.score, core::differenceFull(run.target.bitmap(), average));

    // Shapes without a mutate slot keep their geometry.
    std::vector<ShapeResult> bare = run.results;
    for (ShapeResult& result : bare) {
        // Copying the vector copies only pointers to the shapes. Without the clone, clearing the
        // slot would also change run.results, which is used again below.
        result.shape = result.shape->clone();
        result.shape->mutate = nullptr;
    }
    RefineOptions options;
    options.rounds = 1;
    const RefineResult kept = refineRun(run.target.bitmap(), run.start, bare, options);
    for (std::size_t i = 0; i < bare.size(); ++i)
        EXPECT_EQ(shapeFieldValues(*kept.results[i].shape), shapeFieldValues(*bare[i].shape));

    // A slot's error reaches the caller; the caller's random sequence is put back.
    commonutil::seedRandomGenerator(77);
    // The first number after seeding with 77 is noted and the generator seeded again. If refineRun
    // left the caller's generator advanced or reseeded, the draw after it would give another
    // number.
    const std::int32_t expected = commonutil::randomRange(0, 1000000);
    commonutil::seedRandomGenerator(77);
    refineRun(run.target.bitmap(), run.start, run.results, options);
    EXPECT_EQ(commonutil::randomRange(0, 1000000), expected);
    std::vector<ShapeResult> failing = run.results;
    // Only this shape is cloned; the others are still shared with run.results, so the throwing
    // slot must go on a copy.
    failing[3].shape = failing[3].shape->clone();
    failing[3].shape->rasterize = [](const Shape&) -> std::vector<Scanline> { throw std::runtime_error("no runs"); };
    EXPECT_THROW(refineRun(run.target.bitmap(), run.start, failing, options), std::runtime_error);
}

// Weighted: every pixel's weight 1 is the pass without weights, bit for
// bit; with a heavy region the refined weighted score never rises, the pass
// is the same on any number of threads, and it refits to the weights (the
// region's error falls further than without them).
TEST(Refine, WeightedPassesFitTheWeights)
{
    FinishedRun run = makeRun("all", 128, 60, 4, 100);
    const std::uint32_t w = run.target.width, h = run.target.height;
    RefineOptions options;
    options.rounds = 1;
    options.mutationLimit = 50;
    const RefineResult plain = refineRun(run.target.bitmap(), run.start, run.results, options);
    RefineOptions ones = options;
    ones.weights.assign(std::size_t(w) * h, 1);
    // Weights of 1 must change neither the scores nor the search, so the weighted and unweighted
    // paths have to agree to the last bit.
    EXPECT_TRUE(sameResults(refineRun(run.target.bitmap(), run.start, run.results, ones), plain));

    RefineOptions heavy = options;
    heavy.weights.assign(std::size_t(w) * h, 1);
    // The region is half the width and a quarter of the height, an eighth of the picture. At
    // weight 40 it counts 40/8 = 5 against 7/8 for the rest, about 85 percent of the total weight.
    for (std::uint32_t y = h / 4; y < h / 2; ++y)
        for (std::uint32_t x = w / 4; x < w * 3 / 4; ++x)
            heavy.weights[std::size_t(y) * w + x] = 40;
    heavy.threadLimit = 1;
    const RefineResult weighted = refineRun(run.target.bitmap(), run.start, run.results, heavy);
    EXPECT_LE(weighted.score, weighted.originalScore);
    // Asks for a gain of more than half a percent, so a pass that merely avoids getting worse does
    // not pass.
    EXPECT_LT(weighted.score, weighted.originalScore * 0.995);
    // The original score is weighted as well, so scores with and without weights are on different
    // scales and cannot be compared with each other.
    EXPECT_NE(weighted.originalScore, plain.originalScore);
    for (const std::uint32_t threads : {3u, 0u}) {
        heavy.threadLimit = threads;
        EXPECT_TRUE(sameResults(refineRun(run.target.bitmap(), run.start, run.results, heavy), weighted));
    }
    // The region's own error, drawn anew.
    const auto regionError = [&](const RefineResult& r) {
        Model model(run.target.bitmap());
        model.reset(r.startColor);
        for (const ShapeResult& result : r.results)
            model.drawShape(result.shape, result.color);
        double sum = 0.0;
        for (std::uint32_t y = h / 4; y < h / 2; ++y)
            for (std::uint32_t x = w / 4; x < w * 3 / 4; ++x) {
                const rgba a = run.target.bitmap().getPixel(x, y), b = model.getCurrent().getPixel(x, y);
                sum += double(a.r - b.r) * (a.r - b.r) + double(a.g - b.g) * (a.g - b.g) +
                       double(a.b - b.b) * (a.b - b.b);
            }
        return sum;
    };
    EXPECT_LT(regionError(weighted), regionError(plain));
    // A zero weight is refused, even for a single pixel.
    heavy.weights.back() = 0;
    EXPECT_THROW(refineRun(run.target.bitmap(), run.start, run.results, heavy), std::invalid_argument);
    // This removes the zero weight just set, so the remaining weights are all valid and the error
    // can only come from the list being one entry short.
    heavy.weights.pop_back();
    EXPECT_THROW(refineRun(run.target.bitmap(), run.start, run.results, heavy), std::invalid_argument);
}
