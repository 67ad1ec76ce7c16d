// SPDX-License-Identifier: MIT
// The image runner: options mapped onto Model::step, seeds across steps and
// reproducibility of whole runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include <primova/commonutil.h>
#include <primova/core/energy.h>
#include <primova/exporter/shapeserializer.h>
#include <primova/runner/imagerunner.h>
#include <primova/shape/shapefactory.h>
#include <primova/shape/shapes.h>

#include "sameresults.h"
#include "testimage.h"

using namespace primova;
using primova_test::expectSameResults;

namespace {

// The returned image owns its pixels, while bitmap() is a view of them (the accessor test further
// down compares the addresses). Keep the image in a named variable that outlives each runner or
// model built on it.
primova_test::Image smallChelsea()
{
    return primova_test::resized(primova_test::loadTestImage("chelsea.png"), 48);
}

// The seed is fixed, so two calls with the same arguments give interchangeable options. The limits
// are small to keep steps cheap: one search draws 8 + 2 = 10 random shapes, then climbs until 10
// mutations in a row fail. Tests that depend on the worker count pass threads themselves.
ImageRunnerOptions quickOptions(ShapeTypes kinds, std::uint32_t threads = 2)
{
    ImageRunnerOptions options;
    options.shapeKinds = kinds;
    options.opacity = 128;
    options.candidateCount = 8;
    options.mutationLimit = 10;
    options.randomSeed = 1234;
    options.threadCount = threads;
    options.placementBounds = {false, 0, 0, 100, 100};
    return options;
}


bool sameBitmaps(const Bitmap& a, const Bitmap& b)
{
    // The sizes have to be compared first: std::equal takes its length from a alone and would read
    // past the end of a smaller b.
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() &&
           std::equal(a.data(), a.data() + a.size(), b.data());
}

// Refuses every shape but keeps the candidate that the step would have drawn.
struct RefuseAndRecord {
    // One entry per call of the rule, in call order, so with one call per step the index is the
    // step number.
    std::vector<std::shared_ptr<Shape>> shapes;
    // The callable holds a pointer to this recorder, so the recorder must stay alive and in place
    // while a step uses it. The vector grows without a lock, which relies on the rule not being
    // called from several workers at once.
    ShapeAcceptancePreconditionFunction rule()
    {
        return [this](double, double, const Shape& shape, const std::vector<Scanline>&, const rgba&, const Bitmap&,
                      const Bitmap&, const Bitmap&) {
            // The shape is only lent by reference for the call; a clone keeps its values whatever
            // the step does with the candidate afterwards.
            shapes.push_back(shape.clone());
            return false;
        };
    }
};

} // namespace

TEST(ImageRunner, TwoNewRunnersGiveEqualResultsStepByStep)
{
    primova_test::Image a = smallChelsea();
    primova_test::Image b = smallChelsea();
    ImageRunner first(a.bitmap());
    ImageRunner second(b.bitmap());
    // Three workers rather than one, so the comparison also shows that the order in which threads
    // finish has no influence on the chosen shape.
    const ImageRunnerOptions options = quickOptions(static_cast<ShapeTypes>(0), 3);
    std::set<ShapeTypes> kinds;
    for (int step = 0; step < 25; ++step) {
        SCOPED_TRACE(step);
        const std::vector<ShapeResult> x = first.step(options);
        const std::vector<ShapeResult> y = second.step(options);
        expectSameResults(x, y);
        for (const ShapeResult& r : x) {
            kinds.insert(r.shape->getType());
            EXPECT_EQ(r.color.a, options.opacity);
        }
        // Stops at the first step that differs, since each later step searches against the current
        // image and would differ as a consequence.
        ASSERT_TRUE(sameBitmaps(first.getCurrent(), second.getCurrent()));
    }
    // shapeKinds 0 lets the default creator choose among all kinds.
    EXPECT_GT(kinds.size(), 2u);
}

TEST(ImageRunner, DefaultCreatorIsBuiltFromKindsAndBoundsOfEachStep)
{
    primova_test::Image a = smallChelsea();
    primova_test::Image b = smallChelsea();
    ImageRunner runner(a.bitmap());
    Model model(b.bitmap());
    // The creator takes signed, inclusive bounds, hence the casts and the w - 1 and h - 1 below.
    const std::int32_t w = static_cast<std::int32_t>(a.width), h = static_cast<std::int32_t>(a.height);

    // Bounds off: the whole image, as (0, 0, w - 1, h - 1).
    ImageRunnerOptions options = quickOptions(CIRCLE);
    for (int step = 0; step < 3; ++step) {
        const std::vector<ShapeResult> fromRunner = runner.step(options);
        // Sets the same seed before each step. The results can only match the runner's, whose
        // seeds move on from step to step, if setting an unchanged seed does not rewind the model
        // to its first step.
        model.setSeed(options.randomSeed);
        const std::vector<ShapeResult> fromModel =
            model.step(createDefaultShapeCreator(CIRCLE, 0, 0, w - 1, h - 1), options.opacity, options.candidateCount,
                       options.mutationLimit, options.threadCount, {}, {});
        expectSameResults(fromRunner, fromModel);
        // A refused step gives an empty vector, so zero results are allowed here.
        ASSERT_LE(fromRunner.size(), 1u);
        for (const ShapeResult& r : fromRunner)
            EXPECT_EQ(r.shape->getType(), CIRCLE);
    }

    // Changed options take effect at the next step: other kinds, a bounding
    // rectangle and another seed and opacity.
    options.shapeKinds = static_cast<ShapeTypes>(LINE | TRIANGLE);
    options.placementBounds = {true, 50, 10, 100, 60};
    options.randomSeed = 99;
    options.opacity = 200;
    // The creator wants pixel bounds, not the option's rectangle. The model's side needs the very
    // values the runner derives, because other bounds would give other random shapes.
    const std::vector<std::int32_t> bounds = commonutil::mapShapeBoundsToImage(options.placementBounds, a.bitmap());
    for (int step = 0; step < 3; ++step) {
        const std::vector<ShapeResult> fromRunner = runner.step(options);
        model.setSeed(options.randomSeed);
        const std::vector<ShapeResult> fromModel = model.step(
            createDefaultShapeCreator(options.shapeKinds, bounds[0], bounds[1], bounds[2], bounds[3]), options.opacity,
            options.candidateCount, options.mutationLimit, options.threadCount, {}, {});
        expectSameResults(fromRunner, fromModel);
        for (const ShapeResult& r : fromRunner)
            EXPECT_EQ(r.color.a, 200);
    }
    // Runner and model were carried over from the first loop, so this covers the drawing of all
    // six steps.
    EXPECT_TRUE(sameBitmaps(runner.getCurrent(), model.getCurrent()));
}

TEST(ImageRunner, CallerCallablesAreUsedUnchanged)
{
    primova_test::Image a = smallChelsea();
    ImageRunner runner(a.bitmap());
    // A creator of the caller's wins over shapeKinds and placementBounds.
    ImageRunnerOptions options = quickOptions(CIRCLE);
    options.placementBounds = {true, 0, 0, 10, 10};
    const std::int32_t w = static_cast<std::int32_t>(a.width), h = static_cast<std::int32_t>(a.height);
    const ShapeCreator rectangles = createDefaultShapeCreator(RECTANGLE, 0, 0, w - 1, h - 1);
    // Atomic because the workers of a step may evaluate energies on different threads at the same
    // time.
    std::atomic<int> energyCalls{0};
    const core::EnergyFunction energy = [&energyCalls](const std::vector<Scanline>& lines, std::uint32_t alpha,
                                                       const Bitmap& target, const Bitmap& current, Bitmap& buffer,
                                                       double score) {
        ++energyCalls;
        return core::defaultEnergyFunction(lines, alpha, target, current, buffer, score);
    };
    // A plain int is enough as long as the rule runs on one thread at a time; the total of 4 after
    // four steps also pins it to one call per step.
    int ruleCalls = 0;
    const ShapeAcceptancePreconditionFunction acceptAll = [&ruleCalls](double, double, const Shape&,
                                                                       const std::vector<Scanline>&, const rgba&,
                                                                       const Bitmap&, const Bitmap&, const Bitmap&) {
        ++ruleCalls;
        return true;
    };
    // With a rule that accepts everything, each step must return exactly one shape, even one that
    // would not improve the score.
    for (int step = 0; step < 4; ++step) {
        const std::vector<ShapeResult> results = runner.step(options, rectangles, energy, acceptAll);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].shape->getType(), RECTANGLE);
    }
    EXPECT_EQ(ruleCalls, 4);
    // How many energies a search evaluates depends on how its climb goes, so the test only asks
    // that the caller's function was used.
    EXPECT_GT(energyCalls.load(), 0);
}

TEST(ImageRunner, KthStepSeedsWorkersWithSeedPlusKTimesThreads)
{
    // Refused steps leave the image untouched, so the k-th step of one runner
    // must find the shape that a fresh model seeded with s + k * t finds first.
    primova_test::Image a = smallChelsea();
    const std::uint32_t threads = 3;
    const ImageRunnerOptions options = quickOptions(static_cast<ShapeTypes>(0), threads);
    ImageRunner runner(a.bitmap());
    RefuseAndRecord fromRunner;
    for (int step = 0; step < 3; ++step)
        EXPECT_TRUE(runner.step(options, {}, {}, fromRunner.rule()).empty());
    // An assertion, not an expectation, because the indexing below needs all three entries.
    ASSERT_EQ(fromRunner.shapes.size(), 3u);

    // Two steps in a row with the same options still draw fresh shapes.
    EXPECT_NE(getRawShapeData(*fromRunner.shapes[0]), getRawShapeData(*fromRunner.shapes[1]));

    for (std::uint32_t k = 0; k < 3; ++k) {
        // A new runner for each k, so that its own step count starts at zero and only the shifted
        // seed can account for a match.
        ImageRunner fresh(a.bitmap());
        ImageRunnerOptions shifted = options;
        // With seed 1234 and 3 threads, the steps start at 1234, 1237 and 1240. Step 0 uses 1234
        // to 1236, so no two steps share a worker seed.
        shifted.randomSeed = options.randomSeed + k * threads;
        RefuseAndRecord fromFresh;
        fresh.step(shifted, {}, {}, fromFresh.rule());
        ASSERT_EQ(fromFresh.shapes.size(), 1u);
        EXPECT_EQ(fromFresh.shapes[0]->getType(), fromRunner.shapes[k]->getType());
        EXPECT_EQ(getRawShapeData(*fromFresh.shapes[0]), getRawShapeData(*fromRunner.shapes[k])) << "step " << k;
    }
}

TEST(ImageRunner, RefusedStepReturnsNothingAndKeepsTheImage)
{
    // A flat target is matched by its average colour, so no shape can lower
    // the score and the default rule refuses.
    primova_test::Image flat{8, 6, std::vector<std::uint8_t>(8 * 6 * 4)};
    // Four bytes per pixel: 8 * 6 * 4 = 192 bytes, so the loop fills 48 pixels.
    for (std::size_t i = 0; i < flat.pixels.size(); i += 4) {
        flat.pixels[i] = 40;
        flat.pixels[i + 1] = 90;
        flat.pixels[i + 2] = 200;
        flat.pixels[i + 3] = 255;
    }
    ImageRunner runner(flat.bitmap());
    // A copy of the bytes, since getCurrent() refers to the live image and would be compared with
    // itself.
    const std::vector<std::uint8_t> before(runner.getCurrent().data(),
                                           runner.getCurrent().data() + runner.getCurrent().size());
    for (int step = 0; step < 3; ++step)
        EXPECT_TRUE(runner.step(quickOptions(static_cast<ShapeTypes>(0))).empty());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), runner.getCurrent().data()));
    // Exact zero is a fair demand: the average of identical pixels is that very colour, with
    // nothing lost to rounding.
    EXPECT_EQ(runner.getModel().getCurrentScore(), 0.0);
}

TEST(ImageRunner, AccessorsAreTheModelsAndAStartImageIsPaintedInPlace)
{
    primova_test::Image target = smallChelsea();
    primova_test::Image start{target.width, target.height, std::vector<std::uint8_t>(target.pixels.size(), 0)};
    ImageRunner runner(target.bitmap(), start.bitmap());
    const ImageRunner& constRunner = runner;
    EXPECT_EQ(&runner.getTarget(), &runner.getModel().getTarget());
    EXPECT_EQ(&runner.getCurrent(), &runner.getModel().getCurrent());
    EXPECT_EQ(&constRunner.getTarget(), &runner.getModel().getTarget());
    EXPECT_EQ(&constRunner.getCurrent(), &runner.getModel().getCurrent());
    // Equal addresses, not just equal contents: the runner works on the caller's memory, for the
    // target and for the start image alike.
    EXPECT_EQ(runner.getTarget().data(), target.pixels.data());
    EXPECT_EQ(runner.getCurrent().data(), start.pixels.data());

    // From black, the first shape always helps; it lands in the caller's store.
    ASSERT_EQ(runner.step(quickOptions(RECTANGLE)).size(), 1u);
    EXPECT_NE(start.pixels, std::vector<std::uint8_t>(start.pixels.size(), 0));
}

// A run carried on from its shapes, seed state and recorded score gives what
// the run itself gives next, step for step.
TEST(ImageRunner, ARunCarriedOnFromItsShapesSeedStateAndScoreGoesOnExactly)
{
    for (const std::uint32_t workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        primova_test::Image a = smallChelsea();
        primova_test::Image b = smallChelsea();
        ImageRunner whole(a.bitmap());
        const ImageRunnerOptions options = quickOptions(static_cast<ShapeTypes>(0), workers);
        std::vector<ShapeResult> kept;
        // Refused steps add nothing, so kept may hold fewer than 15 shapes. Their order matters,
        // as translucent shapes painted in another order give other pixels.
        for (int step = 0; step < 15; ++step)
            for (const ShapeResult& r : whole.step(options))
                kept.push_back(r);

        ImageRunner resumed(b.bitmap());
        for (const ShapeResult& r : kept) {
            std::shared_ptr<Shape> copy = r.shape->clone();
            resumed.getModel().drawShape(copy, r.color);
        }
        ASSERT_TRUE(sameBitmaps(whole.getCurrent(), resumed.getCurrent()));
        // Takes over the recorded score bit for bit, so that later shapes are judged against the
        // same number in both runs.
        resumed.getModel().setCurrentScore(whole.getModel().getCurrentScore());
        // Redrawing shapes is not stepping, so the seed state has to be handed over as well. With
        // 3 workers the next step's seeds begin at 1234 + 15 * 3 = 1279; without this line the
        // resumed run would begin at 1234 again.
        resumed.getModel().setSeedCounter(whole.getModel().getSeedCounter());
        for (int step = 0; step < 15; ++step) {
            SCOPED_TRACE(step);
            expectSameResults(whole.step(options), resumed.step(options));
            // Compared after each step because a small drift in the score could stay hidden until
            // it changes which shape is accepted.
            ASSERT_EQ(whole.getModel().getCurrentScore(), resumed.getModel().getCurrentScore());
        }
    }
}
