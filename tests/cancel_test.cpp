// SPDX-License-Identifier: MIT
// Stop flags: a step or a refine pass whose flag is set from another thread
// ends with Cancelled and leaves everything as it was; a flag never set
// changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <primova/cancel.h>
#include <primova/commonutil.h>
#include <primova/core/energy.h>
#include <primova/exporter/shapeserializer.h>
#include <primova/model/refine.h>
#include <primova/runner/imagerunner.h>
#include <primova/shape/shapefactory.h>

#include "sameresults.h"
#include "testimage.h"

using namespace primova;
using primova_test::expectSameResults;

namespace {

primova_test::Image smallChelsea()
{
    return primova_test::resized(primova_test::loadTestImage("chelsea.png"), 48);
}

ImageRunnerOptions quickOptions(std::uint32_t workers, std::uint32_t threads)
{
    ImageRunnerOptions options;
    options.candidateCount = 8;
    options.mutationLimit = 10;
    options.randomSeed = 77;
    options.threadCount = workers;
    options.threadLimit = threads;
    return options;
}


// Runs call() on a thread of its own, sets the flag once ready() holds (and a
// moment later, so that the call is well into its work), and returns whether
// the call threw Cancelled. A call that never stops fails the whole test
// program rather than hanging it.
template <typename Call, typename Ready>
bool cancelledFromAnotherThread(std::atomic<bool>& stop, Call call, Ready ready)
{
    std::promise<bool> outcome;
    std::future<bool> ended = outcome.get_future();
    std::thread worker([&] {
        try {
            call();
            outcome.set_value(false);
        } catch (const Cancelled&) {
            outcome.set_value(true);
        } catch (...) {
            outcome.set_exception(std::current_exception());
        }
    });
    while (!ready())
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stop.store(true);
    if (ended.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        std::fprintf(stderr, "the call did not stop after its flag was set\n");
        std::abort();
    }
    worker.join();
    return ended.get();
}

struct StepCase {
    const char* name;
    std::uint32_t workers;
    std::uint32_t threads;
    // Which part of the search the flag lands in: a random phase or a climb
    // that would outlast the test by far.
    bool endlessClimb;
    // A caller's creator (searches on States) or energy function (a scratch
    // image per search, one search per thread); else the library's own,
    // whose spare threads score for the searches.
    bool callerCreator;
    bool callerEnergy;
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

class CancelStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(CancelStep, AFlagSetFromAnotherThreadEndsTheStepAndLeavesTheRunnerAsItWas)
{
    const StepCase& c = GetParam();
    primova_test::Image image = smallChelsea();
    const Bitmap target = image.bitmap();
    ShapeCreator creator;
    if (c.callerCreator) {
        ShapeCreator library = createDefaultShapeCreator(allShapeKinds, 0, 0, target.getWidth() - 1,
                                                         target.getHeight() - 1);
        creator = [library] { return library(); };
    }
    const core::EnergyFunction energy = c.callerEnergy ? core::EnergyFunction(core::defaultEnergyFunction)
                                                       : core::EnergyFunction();
    const ImageRunnerOptions options = quickOptions(c.workers, c.threads);
    ImageRunnerOptions endless = options;
    if (c.endlessClimb)
        endless.mutationLimit = 0xFFFFFFFFu;
    else
        endless.candidateCount = 0xFFFFFFF0u;

    ImageRunner cancelled(target), plain(target);
    for (int i = 0; i < 3; ++i) {
        cancelled.step(options, creator, energy);
        plain.step(options, creator, energy);
    }
    Model& model = cancelled.getModel();
    const std::vector<std::uint8_t> picture(model.getCurrent().data(),
                                            model.getCurrent().data() + model.getCurrent().size());
    const double score = model.getCurrentScore();
    const std::uint32_t counter = model.getSeedCounter();

    std::atomic<bool> stop{false};
    EXPECT_TRUE(cancelledFromAnotherThread(
        stop, [&] { cancelled.step(endless, stop, creator, energy); },
        [&] { return model.getSeedCounter() != counter; }));

    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), model.getCurrent().data()));
    EXPECT_EQ(model.getCurrentScore(), score);
    EXPECT_EQ(model.getSeedCounter(), counter);
    // The next steps are those of a runner never asked for the cancelled one.
    for (int i = 0; i < 3; ++i)
        expectSameResults(cancelled.step(options, creator, energy), plain.step(options, creator, energy));
}

INSTANTIATE_TEST_SUITE_P(
    Searches, CancelStep,
    ::testing::Values(StepCase{"OneThreadInItsRandomPhase", 1, 1, false, false, false},
                      StepCase{"OneThreadInItsClimb", 1, 1, true, false, false},
                      StepCase{"ThreadsSharingTheScoringInTheRandomPhase", 2, 6, false, false, false},
                      StepCase{"ThreadsSharingTheScoringInTheClimb", 2, 6, true, false, false},
                      StepCase{"ACallersCreator", 3, 2, true, true, false},
                      StepCase{"ACallersEnergy", 3, 3, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CancelStep, AFlagSetBeforeTheStepEndsItAtOnce)
{
    primova_test::Image image = smallChelsea();
    ImageRunner runner(image.bitmap());
    const double score = runner.getModel().getCurrentScore();
    const std::atomic<bool> stop{true};
    EXPECT_THROW(runner.step(quickOptions(4, 2), stop), Cancelled);
    EXPECT_EQ(runner.getModel().getSeedCounter(), 0u);
    EXPECT_EQ(runner.getModel().getCurrentScore(), score);
}

TEST(CancelStep, AFlagNeverSetChangesNoShape)
{
    primova_test::Image image = smallChelsea();
    const std::atomic<bool> stop{false};
    for (const std::uint32_t threads : {1u, 3u, 8u}) {
        ImageRunner flagged(image.bitmap()), plain(image.bitmap());
        for (int i = 0; i < 12; ++i)
            expectSameResults(flagged.step(quickOptions(3, threads), stop), plain.step(quickOptions(3, threads)));
    }
}

struct RefineCase {
    const char* name;
    std::uint32_t threads;
    // Endless re-climbs, or an endless colour refit.
    bool endlessClimb;
};

void PrintTo(const RefineCase& c, std::ostream* os)
{
    *os << c.name;
}

class CancelRefine : public ::testing::TestWithParam<RefineCase> {};

TEST_P(CancelRefine, AFlagSetFromAnotherThreadEndsThePass)
{
    const RefineCase& c = GetParam();
    primova_test::Image image = smallChelsea();
    ImageRunner runner(image.bitmap());
    const rgba start = runner.getCurrent().getPixel(0, 0);
    std::vector<ShapeResult> results;
    for (int i = 0; i < 20; ++i)
        for (const ShapeResult& result : runner.step(quickOptions(2, 2)))
            results.push_back(result);
    ASSERT_FALSE(results.empty());

    RefineOptions endless;
    endless.threadLimit = c.threads;
    if (c.endlessClimb) {
        endless.rounds = 100;
        endless.mutationLimit = 0xFFFFFFFFu;
    } else {
        endless.colorSweeps = 0xFFFFFFFFu;
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    std::int32_t after = 0;
    EXPECT_TRUE(cancelledFromAnotherThread(
        stop,
        [&] {
            // The caller's random sequence comes back after a cancelled pass too.
            commonutil::seedRandomGenerator(5);
            started.store(true);
            struct Draw {
                std::int32_t& to;
                ~Draw() { to = commonutil::randomRange(0, 1 << 30); }
            } draw{after};
            refineRun(image.bitmap(), start, results, endless, stop);
        },
        [&] { return started.load(); }));
    commonutil::seedRandomGenerator(5);
    EXPECT_EQ(after, commonutil::randomRange(0, 1 << 30));

    // Unset, the flag changes nothing.
    RefineOptions options;
    options.rounds = 1;
    options.threadLimit = c.threads;
    const std::atomic<bool> unset{false};
    const RefineResult flagged = refineRun(image.bitmap(), start, results, options, unset);
    const RefineResult plain = refineRun(image.bitmap(), start, results, options);
    expectSameResults(flagged.results, plain.results);
    EXPECT_EQ(flagged.score, plain.score);
}

INSTANTIATE_TEST_SUITE_P(Passes, CancelRefine,
                         ::testing::Values(RefineCase{"ClimbOnOneThread", 1, true},
                                           RefineCase{"ClimbOnThreads", 4, true},
                                           RefineCase{"RefitOnOneThread", 1, false},
                                           RefineCase{"RefitOnThreads", 4, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
