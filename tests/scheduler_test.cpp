// SPDX-License-Identifier: MIT
// How a step's searches are spread over threads: whatever the number of
// searches, the thread cap and the timing, a step gives exactly the best of
// its searches as they run one after another, and the caller's own random
// sequence is untouched. More searches than threads, fewer and as many, with
// the library's own placement and energy (whose drafts idle threads score)
// and with a caller's creator; the ThreadSanitizer build runs this too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include <primova/primova.h>

#include "testimage.h"

using namespace primova;

namespace {

ImageRunnerOptions options(std::uint32_t threads)
{
    ImageRunnerOptions o;
    o.shapeKinds = static_cast<ShapeTypes>(0);
    o.opacity = 128;
    o.candidateCount = 6;
    o.mutationLimit = 15;
    o.randomSeed = 424242;
    o.threadCount = threads;
    o.placementBounds = {false, 0, 0, 100, 100};
    return o;
}

double callerEnergy(const std::vector<Scanline>& lines, std::uint32_t alpha, const Bitmap& target,
                    const Bitmap& current, Bitmap& buffer, double score)
{
    return core::defaultEnergyFunction(lines, alpha, target, current, buffer, score);
}

struct Expected {
    double score;
    std::vector<float> shape;
};

// The step's result computed without the model: every worker's search in
// turn on this thread, the lowest score winning, the first on ties.
Expected bestOfSearches(ImageRunner& runner, const ImageRunnerOptions& o, std::uint32_t step,
                        const core::EnergyFunction& energy)
{
    const Bitmap& target = runner.getTarget();
    const Bitmap& current = runner.getCurrent();
    const ShapeCreator creator = createDefaultShapeCreator(o.shapeKinds, 0, 0, std::int32_t(target.getWidth()) - 1,
                                                           std::int32_t(target.getHeight()) - 1);
    std::vector<std::uint8_t> pixels(current.data(), current.data() + current.size());
    Bitmap buffer(current.getWidth(), current.getHeight(), pixels.data());
    Expected best{0.0, {}};
    for (std::uint32_t i = 0; i < o.threadCount; ++i) {
        commonutil::seedRandomGenerator(o.randomSeed + step * o.threadCount + i);
        const State state = core::bestHillClimbState(creator, o.opacity, o.candidateCount, o.mutationLimit, target,
                                                     current, buffer, runner.getModel().getCurrentScore(), energy);
        if (i == 0 || state.m_score < best.score)
            best = Expected{state.m_score, getRawShapeData(*state.m_shape)};
    }
    return best;
}

// A caller's creator: the plain search path.
ShapeCreator callersCreator(const Bitmap& target)
{
    const ShapeCreator inner = createDefaultShapeCreator(static_cast<ShapeTypes>(0), 0, 0,
                                                         std::int32_t(target.getWidth()) - 1,
                                                         std::int32_t(target.getHeight()) - 1);
    return [inner] { return inner(); };
}

// `runner` runs at the thread cap `limit`, `again` on one thread.
void expectStepsMatchSearches(std::uint32_t searches, std::uint32_t limit, int steps,
                              const core::EnergyFunction& energy, bool ownCreator = true)
{
    SCOPED_TRACE(testing::Message() << searches << " searches on " << limit << " threads");
    primova_test::Image image = primova_test::resized(primova_test::loadTestImage("chelsea.png"), 48);
    ImageRunner runner(image.bitmap());
    ImageRunner again(image.bitmap());
    ImageRunnerOptions o = options(searches);
    o.threadLimit = limit;
    ImageRunnerOptions alone = o;
    alone.threadLimit = 1;
    const ShapeCreator creator = ownCreator ? ShapeCreator() : callersCreator(image.bitmap());
    for (int step = 0; step < steps; ++step) {
        const Expected expected = bestOfSearches(runner, o, std::uint32_t(step), energy);
        const double before = runner.getModel().getCurrentScore();
        const std::vector<ShapeResult> results = runner.step(o, creator, energy);
        const std::vector<ShapeResult> repeated = again.step(alone, creator, energy);
        ASSERT_EQ(results.size(), repeated.size()) << "step " << step;
        if (results.empty()) {
            // Refused: the best search did not lower the score.
            EXPECT_FALSE(expected.score < before) << "step " << step;
            continue;
        }
        EXPECT_EQ(getRawShapeData(*results[0].shape), expected.shape) << "step " << step;
        EXPECT_EQ(getRawShapeData(*repeated[0].shape), expected.shape) << "step " << step;
        EXPECT_EQ(results[0].score, repeated[0].score) << "step " << step;
        EXPECT_EQ(results[0].color, repeated[0].color) << "step " << step;
    }
    EXPECT_EQ(runner.getModel().getCurrentScore(), again.getModel().getCurrentScore());
    const Bitmap& a = runner.getCurrent();
    const Bitmap& b = again.getCurrent();
    EXPECT_TRUE(std::equal(a.data(), a.data() + a.size(), b.data()));
}

std::uint32_t cores()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n != 0 ? n : 1;
}

} // namespace

TEST(Scheduler, MoreSearchesThanThreads)
{
    expectStepsMatchSearches(32, 4, 12, {});
    expectStepsMatchSearches(7, 3, 12, {});
}

TEST(Scheduler, AsManySearchesAsThreads)
{
    expectStepsMatchSearches(cores(), cores(), 20, {});
    expectStepsMatchSearches(4, 4, 20, {});
}

TEST(Scheduler, FewerSearchesThanThreadsLetTheRestHelp)
{
    expectStepsMatchSearches(1, cores(), 20, {});
    expectStepsMatchSearches(3, std::max(4u, cores()), 20, {});
    expectStepsMatchSearches(2, 16, 20, {});
}

TEST(Scheduler, StepsWithACallersEnergyAreTheBestOfTheirSearches)
{
    expectStepsMatchSearches(32, 5, 4, core::EnergyFunction(callerEnergy));
    expectStepsMatchSearches(2, cores(), 4, core::EnergyFunction(callerEnergy));
}

TEST(Scheduler, StepsWithACallersCreatorAreTheBestOfTheirSearches)
{
    expectStepsMatchSearches(9, 4, 6, {}, false);
    expectStepsMatchSearches(3, cores(), 6, {}, false);
}

TEST(Scheduler, ChangingTheThreadCapBetweenStepsChangesNothing)
{
    primova_test::Image image = primova_test::resized(primova_test::loadTestImage("chelsea.png"), 48);
    ImageRunner runner(image.bitmap());
    ImageRunner again(image.bitmap());
    ImageRunnerOptions o = options(5);
    ImageRunnerOptions alone = o;
    alone.threadLimit = 1;
    for (std::uint32_t limit : {2u, 8u, 1u, 3u, 0u, 16u, 2u}) {
        o.threadLimit = limit;
        const std::vector<ShapeResult> results = runner.step(o);
        const std::vector<ShapeResult> repeated = again.step(alone);
        ASSERT_EQ(results.size(), repeated.size()) << limit;
        if (!results.empty()) {
            EXPECT_EQ(getRawShapeData(*results[0].shape), getRawShapeData(*repeated[0].shape)) << limit;
            EXPECT_EQ(results[0].score, repeated[0].score) << limit;
        }
    }
}

TEST(Scheduler, StepsLeaveTheCallersRandomSequenceAlone)
{
    // Worker 0 runs on the calling thread and seeds its generator; the
    // caller's sequence must go on as if no step had run.
    primova_test::Image image = primova_test::resized(primova_test::loadTestImage("chelsea.png"), 32);
    for (std::uint32_t threads : {1u, 3u, 40u}) {
        commonutil::seedRandomGenerator(99);
        const std::int32_t first = commonutil::randomRange(0, 1 << 30);
        const std::int32_t second = commonutil::randomRange(0, 1 << 30);
        commonutil::seedRandomGenerator(99);
        EXPECT_EQ(commonutil::randomRange(0, 1 << 30), first);
        ImageRunner runner(image.bitmap());
        runner.step(options(threads));
        runner.step(options(threads), {}, core::EnergyFunction(callerEnergy));
        EXPECT_EQ(commonutil::randomRange(0, 1 << 30), second) << threads << " threads";
    }
}
