// SPDX-License-Identifier: MIT
// The model: construction, seeds handed to the workers, the choice of the
// winner, acceptance and undo, drawShape, determinism under threads, and
// the fatal paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#if defined(__unix__)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <primova/bitmap/drawlines.h>
#include <primova/commonutil.h>
#include <primova/core/difference.h>
#include <primova/core/energy.h>
#include <primova/model/model.h>
#include <primova/shape/rectangle.h>
#include <primova/shape/shapefactory.h>
#include <primova/shape/shapekinds.h>

#include "model/modelimpl_p.h"
#include "shape/placement_p.h"
#include "testshapes.h"

using namespace primova;

namespace {

// An RGBA store owned by the test, so that a model's views into it can be
// checked against the bytes.
struct Store {
    // Colours are packed row by row as r, g, b, a. The caller must pass w * h of them, since the
    // bitmap's size is taken from w and h and not from the vector.
    Store(std::uint32_t w, std::uint32_t h, std::vector<rgba> colors) : w(w), h(h)
    {
        bytes.reserve(colors.size() * 4);
        for (rgba c : colors) {
            bytes.push_back(c.r);
            bytes.push_back(c.g);
            bytes.push_back(c.b);
            bytes.push_back(c.a);
        }
    }
    // The bitmap points into bytes, so the Store must outlive it and bytes must not be resized
    // while it is in use.
    Bitmap bitmap() { return Bitmap(w, h, bytes.data()); }
    std::uint32_t w, h;
    std::vector<std::uint8_t> bytes;
};

// Two pixels, black and white: a shape covering both can only make a
// perfect copy worse.
Store blackWhite()
{
    return Store(2, 1, {rgba{0, 0, 0, 255}, rgba{255, 255, 255, 255}});
}

// Keeps the winner whatever its score, so each step returns one result even when the shape makes
// the image worse.
const ShapeAcceptancePreconditionFunction acceptAll = [](double, double, const Shape&, const std::vector<Scanline>&,
                                                         const rgba&, const Bitmap&, const Bitmap&,
                                                         const Bitmap&) { return true; };

// Shapes that record the draw of their setup slot (x1 = randomRange(0, 2^20))
// from whichever worker thread places them, and always cover `lines`.
// With candidateCount 0 and mutationLimit 0 a worker seeded with s places
// exactly two shapes, so its draws are the first two of seed s.
struct SeedProbe {
    // The default is a single pixel, row 0 from x = 0 to x = 0, which fits every image used here.
    std::vector<Scanline> lines = {Scanline(0, 0, 0)};
    // Guards draws, because setup runs on several worker threads.
    std::mutex mutex;
    std::vector<std::int32_t> draws;

    ShapeCreator creator()
    {
        // The creator and its shapes keep a pointer to the probe, so the probe must outlive both
        // the steps and any later call of a slot.
        return [this] {
            auto shape = std::make_shared<Rectangle>();
            shape->setup = [this](Shape& s) {
                const std::int32_t draw = commonutil::randomRange(0, 1 << 20);
                // The draw is kept in x1 so that a test can tell which shape won. Values up to
                // 2^20 fit a float exactly, so they can be compared with ==.
                static_cast<Rectangle&>(s).x1 = float(draw);
                std::lock_guard<std::mutex> lock(mutex);
                draws.push_back(draw);
            };
            // The slot must hold something, since calling an empty std::function throws. It draws
            // no random numbers, so the recorded sequence comes from setup alone.
            shape->mutate = [](Shape&) {};
            shape->rasterize = [this](const Shape&) { return lines; };
            return shape;
        };
    }

    // Workers arrive in any order, so the draws are sorted before they are compared. The swap also
    // empties the list, so the next call returns just the draws made since this one.
    std::vector<std::int32_t> takeSortedDraws()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::int32_t> result;
        result.swap(draws);
        std::sort(result.begin(), result.end());
        return result;
    }
};

// The first two setup draws of a worker seeded with each of the seeds.
std::vector<std::int32_t> expectedDraws(std::vector<std::uint32_t> seeds)
{
    std::vector<std::int32_t> result;
    for (std::uint32_t seed : seeds) {
        // Seeding anew for each entry gives every expected pair the start of its own sequence, as
        // a worker would have.
        commonutil::seedRandomGenerator(seed);
        result.push_back(commonutil::randomRange(0, 1 << 20));
        result.push_back(commonutil::randomRange(0, 1 << 20));
    }
    // Sorted to match takeSortedDraws, which has lost track of which worker made which draw.
    std::sort(result.begin(), result.end());
    return result;
}

// The value that the shape kept by a SeedProbe worker carries in x1: the first draw is thrown
// away, because the kept shape is the second one placed.
std::int32_t secondDraw(std::uint32_t seed)
{
    commonutil::seedRandomGenerator(seed);
    commonutil::randomRange(0, 1 << 20);
    return commonutil::randomRange(0, 1 << 20);
}

// Copies the pixels row by row, so the result stays as it was when the image is painted later.
std::vector<rgba> pixelsOf(const Bitmap& image)
{
    std::vector<rgba> result;
    for (std::uint32_t y = 0; y < image.getHeight(); ++y)
        for (std::uint32_t x = 0; x < image.getWidth(); ++x)
            result.push_back(image.getPixel(x, y));
    return result;
}

// Makes shapes with fixed coverage and no random draws, so what a step paints depends on the
// images and the opacity and not on the seed. The lines are copied into the creator and into each
// shape, so neither refers to the argument.
ShapeCreator coveringShape(std::vector<Scanline> lines)
{
    return [lines] {
        auto shape = std::make_shared<Rectangle>();
        shape->setup = [](Shape&) {};
        shape->mutate = [](Shape&) {};
        shape->rasterize = [lines](const Shape&) { return lines; };
        return shape;
    };
}

} // namespace

TEST(Model, BuiltFromATargetAlonePaintsTheAverageColour)
{
    // The channel averages are 10.5, 20.5 and 30.5, which are cut down to 10, 20 and 30. The two
    // alphas, 0 and 255, play no part: the painted colour is opaque.
    Store target(2, 1, {rgba{10, 20, 30, 0}, rgba{11, 21, 31, 255}});
    const Model model(target.bitmap());
    EXPECT_EQ(model.getWidth(), 2u);
    EXPECT_EQ(model.getHeight(), 1u);
    EXPECT_EQ(model.getTarget().data(), target.bytes.data());
    // Without a starting image the model paints into a store of its own, so the caller's target
    // stays as it was.
    EXPECT_NE(model.getCurrent().data(), target.bytes.data());
    EXPECT_EQ(pixelsOf(model.getCurrent()), (std::vector<rgba>{{10, 20, 30, 255}, {10, 20, 30, 255}}));
    EXPECT_EQ(model.getCurrentScore(), core::differenceFull(model.getTarget(), model.getCurrent()));
}

TEST(Model, BuiltWithAStartingImageViewsTheCallersStore)
{
    Store target = blackWhite();
    // Half of this image already matches the target, so the score is neither that of a perfect
    // copy nor that of a full mismatch.
    Store start(2, 1, {rgba{0, 0, 0, 255}, rgba{0, 0, 0, 255}});
    const Model model(target.bitmap(), start.bitmap());
    EXPECT_EQ(model.getCurrent().data(), start.bytes.data());
    EXPECT_EQ(model.getCurrentScore(), core::differenceFull(target.bitmap(), start.bitmap()));
}

TEST(Model, ResetRepaintsAndRescores)
{
    Store target = blackWhite();
    Model model(target.bitmap());
    // The alpha of 4 shows that reset takes the colour as given, unlike construction, which paints
    // an opaque average.
    model.reset(rgba{1, 2, 3, 4});
    EXPECT_EQ(pixelsOf(model.getCurrent()), (std::vector<rgba>{{1, 2, 3, 4}, {1, 2, 3, 4}}));
    EXPECT_EQ(model.getCurrentScore(), core::differenceFull(model.getTarget(), model.getCurrent()));
}

TEST(ModelSeeds, WorkersGetBasePlusCounterAndTheCounterOnlyGrows)
{
    Store target = blackWhite();
    Model model(target.bitmap());
    SeedProbe probe;
    // The counter starts at 0, so base 7 and four workers give seeds 7, 8, 9 and 10.
    model.setSeed(7);

    const auto first = model.step(probe.creator(), 128, 0, 0, 4, {}, acceptAll);
    EXPECT_EQ(probe.takeSortedDraws(), expectedDraws({7, 8, 9, 10}));
    // Every worker covers the same pixel, so all scores tie and worker 0
    // (seed 7) wins; its kept shape is the second one it placed.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(static_cast<const Rectangle&>(*first[0].shape).x1, float(secondDraw(7)));

    // The counter now stands at 4, so the same base gives seeds 7 + 4 = 11 up to 14.
    model.step(probe.creator(), 128, 0, 0, 4, {}, acceptAll);
    EXPECT_EQ(probe.takeSortedDraws(), expectedDraws({11, 12, 13, 14}));

    // Neither reset nor a new base touches the counter (now 8).
    model.reset(rgba{0, 0, 0, 255});
    model.setSeed(100);
    // Base 100 plus counter 8 gives seed 108, and this one worker moves the counter on to 9.
    model.step(probe.creator(), 128, 0, 0, 1, {}, acceptAll);
    EXPECT_EQ(probe.takeSortedDraws(), expectedDraws({108}));

    // The seed wraps modulo 2^32.
    model.setSeed(0xfffffffeu);
    model.step(probe.creator(), 128, 0, 0, 2, {}, acceptAll);
    // In 32 bits 0xfffffffe + 9 wraps to 7 and 0xfffffffe + 10 wraps to 8.
    EXPECT_EQ(probe.takeSortedDraws(), expectedDraws({0xfffffffeu + 9u, 0xfffffffeu + 10u}));
}

TEST(ModelSeeds, ThreadCountZeroUsesEveryHardwareThread)
{
    Store target = blackWhite();
    Model model(target.bitmap());
    SeedProbe probe;
    model.step(probe.creator(), 128, 0, 0, 0, {}, acceptAll);
    // The expected number comes from the library's own rule, since the hardware count varies
    // between machines and may be reported as 0.
    const std::uint32_t workers = workerCount(0, std::thread::hardware_concurrency());
    // Each worker places two shapes, so the number of draws is twice the number of workers.
    EXPECT_EQ(probe.takeSortedDraws().size(), 2u * workers);

    // A count given by the caller wins over the hardware count.
    EXPECT_EQ(workerCount(3, 16), 3u);
    EXPECT_EQ(workerCount(0, 16), 16u);
    EXPECT_EQ(workerCount(0, 0), 1u); // a platform that cannot tell
}

TEST(ModelStep, RefusedStepLeavesTheImageAndScoreButAdvancesTheSeeds)
{
    Store target = blackWhite();
    Store start = blackWhite(); // a perfect copy: no shape can lower the score
    Model model(target.bitmap(), start.bitmap());
    // Taken as a copy, because the model paints straight into start.bytes.
    const std::vector<std::uint8_t> original = start.bytes;
    const double score = model.getCurrentScore();

    // One shape over both pixels can carry just one colour, so it must spoil at least one of them.
    // The empty rule at the end selects the default, which refuses a score that has not dropped.
    const auto results = model.step(coveringShape({Scanline(0, 0, 1)}), 255, 3, 3, 2, {}, {});
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(start.bytes, original);
    EXPECT_EQ(model.getCurrentScore(), score);

    SeedProbe probe;
    model.step(probe.creator(), 128, 0, 0, 1, {}, acceptAll);
    // The base was never set and stays 0. The refused step had two workers, so the counter stands
    // at 2 and this worker gets seed 2.
    EXPECT_EQ(probe.takeSortedDraws(), expectedDraws({2}));
}

TEST(ModelStep, AcceptedStepPaintsIntoTheCallersStore)
{
    Store target = blackWhite();
    Store start = blackWhite();
    Model model(target.bitmap(), start.bitmap());
    const double previous = model.getCurrentScore();
    const std::vector<Scanline> lines = {Scanline(0, 0, 1)};

    // Holds what the acceptance rule was shown. Pixels are copied, as the bitmaps go on changing,
    // while raw pointers are kept just to compare identity.
    struct Seen {
        double previousScore = -1, newScore = -1;
        const Shape* shape = nullptr;
        std::vector<Scanline> lines;
        rgba color{};
        std::vector<rgba> before, after;
        const std::uint8_t* afterData = nullptr;
        const std::uint8_t* targetData = nullptr;
    } seen;
    const ShapeAcceptancePreconditionFunction record =
        [&seen](double previousScore, double newScore, const Shape& shape, const std::vector<Scanline>& lines,
                const rgba& color, const Bitmap& before, const Bitmap& after, const Bitmap& target) {
            // The values are assigned by position, so their order must follow the order of the
            // members of Seen.
            seen = {previousScore, newScore,       &shape,      lines,
                    color,         pixelsOf(before), pixelsOf(after), after.data(),
                    target.data()};
            return true;
        };

    // Always accepting keeps a shape that makes the score rise.
    const auto results = model.step(coveringShape(lines), 255, 0, 0, 3, {}, record);
    ASSERT_EQ(results.size(), 1u);
    const ShapeResult& result = results[0];
    // The colour is the average of the covered target pixels, (0 + 255) / 2 = 127.5, cut down to
    // 127. The alpha is the opacity passed to step.
    EXPECT_EQ(result.color, (rgba{127, 127, 127, 255}));
    EXPECT_GT(result.score, previous);
    EXPECT_EQ(result.score, model.getCurrentScore());

    // The same lines are drawn in the reported colour on a fresh copy of the starting image, which
    // ties the result's colour to the bytes actually painted.
    Store expected = blackWhite();
    Bitmap expectedBitmap = expected.bitmap();
    drawLines(expectedBitmap, result.color, lines);
    EXPECT_EQ(start.bytes, expected.bytes);

    EXPECT_EQ(seen.previousScore, previous);
    EXPECT_EQ(seen.newScore, result.score);
    // The rule sees the very shape that is returned. The result still owns it, so the stored
    // pointer is valid here.
    EXPECT_EQ(seen.shape, result.shape.get());
    EXPECT_EQ(seen.lines, lines);
    EXPECT_EQ(seen.color, result.color);
    // The temporary Store lives to the end of the full expression, long enough for pixelsOf to
    // copy from its view.
    EXPECT_EQ(seen.before, pixelsOf(blackWhite().bitmap()));
    EXPECT_EQ(seen.after, pixelsOf(expectedBitmap));
    // The "after" bitmap is the live image: the shape is already painted when the rule is asked,
    // so a refusal means undoing the paint.
    EXPECT_EQ(seen.afterData, start.bytes.data());
    EXPECT_EQ(seen.targetData, target.bytes.data());
}

TEST(ModelStep, DefaultRuleKeepsAShapeThatLowersTheScore)
{
    Store target(2, 1, {rgba{200, 0, 0, 255}, rgba{200, 0, 0, 255}});
    Model model(target.bitmap());
    model.reset(rgba{0, 0, 0, 255});
    const double previous = model.getCurrentScore();
    // Both target pixels are the same red, so an opaque shape over both takes that colour and
    // matches the target exactly. The empty rule selects the default one.
    const auto results = model.step(coveringShape({Scanline(0, 0, 1)}), 255, 0, 0, 1, {}, {});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_LT(results[0].score, previous);
    EXPECT_EQ(pixelsOf(model.getCurrent()), (std::vector<rgba>{{200, 0, 0, 255}, {200, 0, 0, 255}}));
}

TEST(ModelStep, AnErrorOfTheAcceptanceRulePassesAndLeavesTheModelAsItWas)
{
    Store target = blackWhite();
    // The start is neither black nor white, so painting the average 127 would change every pixel
    // and a missing undo would show.
    Store start(2, 1, {rgba{9, 9, 9, 255}, rgba{9, 9, 9, 255}});
    Model model(target.bitmap(), start.bitmap());
    const std::vector<std::uint8_t> original = start.bytes;
    const double score = model.getCurrentScore();
    const ShapeAcceptancePreconditionFunction throwing =
        [](double, double, const Shape&, const std::vector<Scanline>&, const rgba&, const Bitmap&, const Bitmap&,
           const Bitmap&) -> bool { throw std::runtime_error("refused loudly"); };

    // An exception from the rule reaches the caller, while one thrown inside a worker ends the
    // process. The shape is already in the image at this point, so step must restore both pixels
    // and score before it passes the error on.
    EXPECT_THROW(model.step(coveringShape({Scanline(0, 0, 1)}), 255, 0, 0, 2, {}, throwing), std::runtime_error);
    EXPECT_EQ(start.bytes, original);
    EXPECT_EQ(model.getCurrentScore(), score);

    // The model goes on as if the failed step had been refused.
    EXPECT_EQ(model.step(coveringShape({Scanline(0, 0, 1)}), 255, 0, 0, 2, {}, acceptAll).size(), 1u);
}

TEST(ModelDrawShape, AlwaysKeepsTheShapeWithTheColourAsGiven)
{
    Store target = blackWhite();
    Store start = blackWhite();
    Model model(target.bitmap(), start.bitmap());
    const double previous = model.getCurrentScore();
    // The creator is called once by hand, as drawShape takes a finished shape and not a creator.
    auto shape = coveringShape({Scanline(0, 0, 1)})();

    // The start is a perfect copy, so this shape makes the score rise. Unlike step, drawShape asks
    // no rule and keeps it all the same.
    const ShapeResult result = model.drawShape(shape, rgba{255, 0, 0, 128});
    // The result holds the same object that was passed in, not a clone.
    EXPECT_EQ(result.shape, shape);
    EXPECT_EQ(result.color, (rgba{255, 0, 0, 128}));
    EXPECT_GT(result.score, previous);
    EXPECT_EQ(result.score, model.getCurrentScore());
    // The stored score is allowed a tiny rounding difference from one computed afresh over the
    // whole image.
    EXPECT_NEAR(result.score, core::differenceFull(target.bitmap(), start.bitmap()), 1e-9);

    Store expected = blackWhite();
    Bitmap expectedBitmap = expected.bitmap();
    drawLines(expectedBitmap, rgba{255, 0, 0, 128}, {Scanline(0, 0, 1)});
    EXPECT_EQ(start.bytes, expected.bytes);
}

TEST(ModelDrawShape, AnEmptyRasterizeSlotThrowsAndLeavesTheModelUnchanged)
{
    Store target = blackWhite();
    Model model(target.bitmap());
    const std::vector<rgba> before = pixelsOf(model.getCurrent());
    const double score = model.getCurrentScore();
    // This rectangle has corners but no rasterize function, so calling the slot throws. That has
    // to happen before any paint or score is written, which the two checks below confirm.
    EXPECT_THROW(model.drawShape(std::make_shared<Rectangle>(0, 0, 1, 1), rgba{255, 0, 0, 255}),
                 std::bad_function_call);
    EXPECT_EQ(pixelsOf(model.getCurrent()), before);
    EXPECT_EQ(model.getCurrentScore(), score);
}

namespace {

// Fixes the last argument at 4, so the tests below all draw from the same family of rectangles.
ShapeCreator randomRectangles(std::int32_t w, std::int32_t h)
{
    return primova_test::randomRectangles(w, h, 4);
}

// Gives neighbouring pixels different colours, so different rectangles tend to score differently.
// At 32 by 24 red ends at 31 * 7 = 217 and green at 23 * 9 = 207, while blue wraps: 31 * 23 * 3 =
// 2139 becomes 91.
Store gradient(std::uint32_t w, std::uint32_t h)
{
    std::vector<rgba> colors;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            colors.push_back(rgba{std::uint8_t(x * 7), std::uint8_t(y * 9), std::uint8_t((x * y * 3) % 256), 255});
    return Store(w, h, colors);
}

} // namespace

TEST(ModelDeterminism, SameStepsGiveTheSameShapesWhateverTheThreadTiming)
{
    Store target = gradient(32, 24);
    const ShapeCreator creator = randomRectangles(32, 24);
    for (std::uint32_t threads : {1u, 8u}) {
        // Thread timing changes from run to run, so repeating the comparison gives an ordering
        // mistake more chances to show.
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(testing::Message() << threads << " threads, run " << run);
            Model first(target.bitmap());
            // Both models view one target but paint separate images of their own, so neither
            // affects the other.
            Model second(target.bitmap());
            first.setSeed(1234);
            second.setSeed(1234);
            // Counts accepted shapes, so the test cannot pass merely because every step on both
            // sides was refused.
            std::size_t kept = 0;
            for (int step = 0; step < 8; ++step) {
                const auto a = first.step(creator, 128, 8, 16, threads, {}, {});
                const auto b = second.step(creator, 128, 8, 16, threads, {}, {});
                ASSERT_EQ(a.size(), b.size());
                kept += a.size();
                for (std::size_t i = 0; i < a.size(); ++i) {
                    EXPECT_EQ(a[i].score, b[i].score);
                    EXPECT_EQ(a[i].color, b[i].color);
                    // The cast relies on the creator making nothing but rectangles; another kind
                    // of shape here would be undefined behaviour.
                    const auto& ra = static_cast<const Rectangle&>(*a[i].shape);
                    const auto& rb = static_cast<const Rectangle&>(*b[i].shape);
                    EXPECT_EQ(std::vector<float>({ra.x1, ra.y1, ra.x2, ra.y2}),
                              std::vector<float>({rb.x1, rb.y1, rb.x2, rb.y2}));
                }
                // Refused steps return nothing to compare, so the scores are checked after every
                // step as well.
                ASSERT_EQ(first.getCurrentScore(), second.getCurrentScore());
            }
            EXPECT_GT(kept, 0u);
            EXPECT_EQ(pixelsOf(first.getCurrent()), pixelsOf(second.getCurrent()));
        }
    }
}

// The model keeps its threads between steps. A child forked after a step
// has none of them: it can still step (with threads of its own) and destroy
// the model, and the parent's model goes on unharmed.
#if defined(__unix__) && !defined(__SANITIZE_THREAD__)
TEST(ModelThreads, AForkedChildCanStepAndDestroyTheModel)
{
    Store target = gradient(32, 24);
    const ShapeCreator creator = randomRectangles(32, 24);
    // Held by pointer so that the child can destroy the model at a chosen point, before it exits.
    auto model = std::make_unique<Model>(target.bitmap());
    model->setThreadLimit(4);
    // This step comes before the fork so that the model already has threads, which the child does
    // not inherit.
    model->step(creator, 128, 8, 16, 6, {}, {});
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        model->step(creator, 128, 8, 16, 6, {}, {});
        // This resets the unique_ptr and so destroys the model; it is not Model::reset, which
        // repaints.
        model.reset();
        // _exit ends the child at once, without running the exit handlers and static destructors
        // it shares with the parent's test program.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal fails WIFEXITED, so a crash while stepping or destroying is
    // reported here with the raw status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    model->step(creator, 128, 8, 16, 6, {}, {});
}
#endif

TEST(ModelThreads, ThreadLimitNeverChangesTheShapes)
{
    Store target = gradient(32, 24);
    const ShapeCreator creator = randomRectangles(32, 24);
    Model alone(target.bitmap());
    // One thread runs all five workers in turn, which gives the reference the other limits are
    // held to.
    alone.setThreadLimit(1);
    std::vector<std::unique_ptr<Model>> models;
    // The limits 2 and 3 are below the five workers of each step and 9 is above, so workers share
    // threads in some models and not in others.
    for (std::uint32_t limit : {2u, 3u, 9u, 0u}) {
        models.push_back(std::make_unique<Model>(target.bitmap()));
        models.back()->setThreadLimit(limit);
    }
    for (int step = 0; step < 6; ++step) {
        // The worker count stays at 5 for every model, because it decides the seeds. The thread
        // limit may change just how those workers are spread over threads.
        const auto expected = alone.step(creator, 128, 8, 16, 5, {}, acceptAll);
        for (auto& model : models) {
            const auto got = model->step(creator, 128, 8, 16, 5, {}, acceptAll);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].score, expected[0].score);
        }
    }
    for (auto& model : models)
        EXPECT_EQ(pixelsOf(model->getCurrent()), pixelsOf(alone.getCurrent()));
}

// With more searches than threads, searches move between threads batch by
// batch. With batches of one candidate or mutation, and one thread made
// slow after each of its batches, the others take up its searches; the
// shapes, scores and pixels stay those of one thread, with the library's
// creator (with more threads than searches, drafts scored by the threads
// that wait) and with a caller's energy function.
TEST(ModelThreads, SearchesTakenUpByOtherThreadsGiveTheSameBytes)
{
    Store target = gradient(48, 32);
    const ShapeCreator creator = createDefaultShapeCreator(allShapeKinds, 0, 0, 47, 31);
    // Searches move between threads on the library's own placement.
    const primova::detail::Placement placement{allShapeKinds, {0, 0, 47, 31}};
    std::mutex lock;
    for (const core::EnergyFunction& energy :
         {core::EnergyFunction(), core::EnergyFunction(core::defaultEnergyFunction)}) {
        const auto run = [&](std::uint32_t limit, bool slowThread, std::vector<std::vector<char>>* carriers) {
            ModelImpl model(target.bitmap());
            model.setSeed(99);
            model.m_threadLimit.store(limit);
            if (slowThread) {
                model.m_batch = 1;
                model.m_afterBatch = [carriers, &lock](std::uint32_t thread, std::uint32_t search) {
                    {
                        std::lock_guard<std::mutex> guard(lock);
                        (*carriers)[search][thread] = 1;
                    }
                    // The calling thread, which is always there.
                    if (thread == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(300));
                };
            }
            std::vector<double> scores;
            for (int step = 0; step < 5; ++step)
                for (const ShapeResult& r : model.step({{128, 6, 20}, 5}, {creator, energy, acceptAll, placement}))
                    scores.push_back(r.score);
            return std::make_pair(scores, pixelsOf(model.m_current));
        };
        const auto expected = run(1, false, nullptr);
        for (std::uint32_t limit : {2u, 3u, 8u}) {
            SCOPED_TRACE(testing::Message() << limit << " threads" << (energy ? ", caller's energy" : ""));
            std::vector<std::vector<char>> carriers(5, std::vector<char>(limit, 0));
            EXPECT_EQ(run(limit, true, &carriers), expected);
            std::size_t moved = 0;
            for (const auto& threads : carriers)
                moved += std::count(threads.begin(), threads.end(), 1) > 1 ? 1 : 0;
            if (limit < 5) {
                EXPECT_GT(moved, 0u);
            }
        }
    }
}

// The budget follows the free cores window by window (16 steps): it sheds
// about half the most threads seen taken off their cores in one step, at
// least one, once 4 steps or more of a window saw any; it takes one back
// after a window with none; it stays within 1 .. limit, and starts afresh
// at a new limit. Threads that only help (beyond the carriers) go after two
// such steps in a window of 32, down to the carriers in one window at most.
TEST(ModelThreads, ThreadBudgetShedsThreadsTakenOffTheirCoresAndTakesThemBack)
{
    detail::ThreadBudget budget;
    std::uint32_t carriers = 15;
    const auto window = [&](std::uint32_t limit, std::uint32_t crowdedSteps, std::uint32_t most,
                            std::uint32_t steps = 16) {
        for (std::uint32_t step = 0; step < steps; ++step) {
            budget.threads(limit, carriers);
            budget.record(step < crowdedSteps ? most : 0);
        }
        return budget.threads(limit, carriers);
    };
    EXPECT_EQ(budget.threads(15, carriers), 15u);
    EXPECT_EQ(window(15, 3, 6), 15u); // a few switches: no change
    EXPECT_EQ(window(15, 4, 1), 14u);
    EXPECT_EQ(window(15, 16, 8), 10u);
    EXPECT_EQ(window(15, 16, 30), 1u);
    EXPECT_EQ(window(15, 16, 30), 1u);
    EXPECT_EQ(window(15, 0, 0), 2u);
    EXPECT_EQ(window(15, 0, 0), 3u);
    EXPECT_EQ(budget.threads(6, carriers), 6u);
    EXPECT_EQ(window(6, 0, 0), 6u);

    carriers = 4; // starts afresh too
    EXPECT_EQ(budget.threads(15, carriers), 15u);
    EXPECT_EQ(window(15, 1, 2, 32), 15u); // one step in 32 is not enough
    EXPECT_EQ(window(15, 2, 2, 32), 14u); // two are
    EXPECT_EQ(window(15, 0, 0, 16), 14u); // half a window: nothing yet
    EXPECT_EQ(window(15, 2, 30, 16), 4u);  // the window's end: down to the carriers
    EXPECT_EQ(window(15, 2, 30, 16), 4u);  // then carriers go as before: two steps are not enough
    EXPECT_EQ(window(15, 4, 4, 16), 2u);
    EXPECT_EQ(window(15, 0, 0, 16), 3u);
    EXPECT_EQ(window(15, 0, 0, 16), 4u);
    EXPECT_EQ(window(15, 0, 0, 32), 5u); // a helper back after a clean window of 32
}

TEST(ModelDeathTest, AnErrorInsideAWorkerIsFatal)
{
    // This style runs the test program anew for the death check instead of continuing in a plain
    // fork, which matters when threads are in use.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Store target = blackWhite();
    // Each case fails in a different place: the first while the shape is made, the second when the
    // empty setup slot of a plain Rectangle is called.
    const std::vector<std::pair<const char*, ShapeCreator>> cases = {
        {"throwing creator", [] () -> std::shared_ptr<Shape> { throw std::runtime_error("no shape"); }},
        {"empty setup slot", [] { return std::make_shared<Rectangle>(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // The model is built inside the statement, so it and its threads exist just in the process
        // that is meant to die. The pattern is matched against that process's error output.
        EXPECT_DEATH(
            {
                Model model(target.bitmap());
                model.step(c.second, 128, 2, 2, 4, {}, {});
            },
            "model\\.cpp.*0 && \"Encountered exception when getting hill climb state\"");
    }
}

TEST(ModelDeathTest, StartingImageMustMatchTheTargetSize)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Store target = blackWhite();
    // The target is 2 by 1. This store has the right height and the wrong width, while the next
    // has the right width and the wrong height, so each reaches its own check.
    Store narrow(1, 1, {rgba{0, 0, 0, 255}});
    Store tall(2, 2, {rgba{}, rgba{}, rgba{}, rgba{}});
    EXPECT_DEATH(Model(target.bitmap(), narrow.bitmap()), "first.getWidth\\(\\) == second.getWidth\\(\\)");
    EXPECT_DEATH(Model(target.bitmap(), tall.bitmap()), "first.getHeight\\(\\) == second.getHeight\\(\\)");
}
