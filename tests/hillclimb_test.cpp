// SPDX-License-Identifier: MIT
// One worker's search: the random phase of candidateCount + 2 shapes and the
// strict hill climb that ends after mutationLimit consecutive failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <primova/bitmap/bitmap.h>
#include <primova/commonutil.h>
#include <primova/core/energy.h>
#include <primova/core/hillclimb.h>
#include <primova/shape/rectangle.h>
#include <primova/shape/shapefactory.h>
#include <primova/shape/shapekinds.h>

#include "core/search_p.h"
#include "shape/placement_p.h"
#include "testshapes.h"

using namespace primova;

namespace {

// Drives the search with shapes and energies whose outcome is known in advance, then with real
// rectangles and the library's own shapes. In the scripted tests the creator numbers each shape,
// rasterize packs its number and mutation count into a run, and the energy function unpacks them
// to look up a score. The result therefore tells which shape won and how many mutations it kept.
// The later tests reseed the shared random generator before each search, so that two searches can
// be compared value for value.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// A scripted search: shape number k (in creation order) gets x1 = k from its
// setup slot, each mutation adds 1 to y1, and the energy of a shape is
// energyOf(k, y1). The rasterize slot hands (k, y1) to the energy function as
// the single run (y = k, x1 = y1).
struct ScriptedSearch {
    // The default makes every shape and mutation tie, which suits tests about equal energies or
    // about the arguments alone.
    std::function<double(int id, int mutations)> energyOf = [](int, int) { return 0.5; };
    int created = 0;
    // Counts every attempt across all shapes, including those undone, whereas y1 of a shape holds
    // just the mutations it kept.
    int mutations = 0;
    std::vector<std::shared_ptr<Shape>> shapes; // kept alive, so addresses stay unique
    std::vector<std::uint32_t> alphas;
    std::vector<double> scores;
    std::vector<const std::uint8_t*> buffers;

    Bitmap target{1, 1, rgba{0, 0, 0, 255}};
    Bitmap current{1, 1, rgba{0, 0, 0, 255}};
    Bitmap buffer{1, 1, rgba{0, 0, 0, 255}};

    // The returned function and the mutate slots hold a pointer to this object, so it must outlive
    // the search. The slots work on the shape passed to them, not on the one they were created
    // with, so they also act correctly on a clone.
    ShapeCreator creator()
    {
        return [this] {
            auto shape = std::make_shared<Rectangle>();
            // The number is taken at creation and captured by value, so x1 reflects creation order
            // no matter when setup runs.
            const float id = static_cast<float>(created++);
            shape->setup = [id](Shape& s) { static_cast<Rectangle&>(s).x1 = id; };
            shape->mutate = [this](Shape& s) {
                // A runaway climb fails the test instead of hanging it.
                if (++mutations > 10000)
                    throw std::runtime_error("the climb does not end");
                static_cast<Rectangle&>(s).y1 += 1;
            };
            shape->rasterize = [](const Shape& s) {
                const auto& r = static_cast<const Rectangle&>(s);
                return std::vector<Scanline>{Scanline(std::int32_t(r.x1), std::int32_t(r.y1), 0)};
            };
            shapes.push_back(shape);
            return shape;
        };
    }

    // Records the arguments of each call before answering from the script. The buffer is noted by
    // address, which shows whether the search passes on the caller's buffer or a copy of it. An
    // empty run list would throw from at(0) instead of giving a made-up energy.
    core::EnergyFunction energy()
    {
        return [this](const std::vector<Scanline>& lines, std::uint32_t alpha, const Bitmap&, const Bitmap&,
                      Bitmap& scratch, double score) {
            alphas.push_back(alpha);
            scores.push_back(score);
            buffers.push_back(scratch.data());
            return energyOf(lines.at(0).y, lines.at(0).x1);
        };
    }

    // The images and the score of 0.75 have no effect on the scripted energies, so the outcome
    // depends on energyOf and the two counts alone.
    State run(std::uint32_t candidateCount, std::uint32_t mutationLimit, std::uint32_t alpha = 128)
    {
        return core::bestHillClimbState(creator(), alpha, candidateCount, mutationLimit, target, current, buffer,
                                        0.75, energy());
    }
};

// The cast is unchecked, so this may be used only on results of searches whose creator makes
// rectangles.
const Rectangle& rect(const State& state)
{
    return static_cast<const Rectangle&>(*state.m_shape);
}

} // namespace

TEST(HillClimbRandomPhase, CandidateCountZeroCreatesTwoShapesAndKeepsTheSecond)
{
    ScriptedSearch search;
    // Shape 0 has the better energy on purpose: it shows that the first shape is replaced without
    // a comparison.
    search.energyOf = [](int id, int) { return id == 0 ? 0.1 : 0.9; };
    const State result = search.run(0, 0);
    EXPECT_EQ(search.created, 2);
    EXPECT_EQ(rect(result).x1, 1);
    EXPECT_EQ(result.m_score, 0.9);
}

TEST(HillClimbRandomPhase, KeepsTheEarliestStrictlyLowestCandidate)
{
    struct Case {
        const char* name;
        std::vector<double> energies; // by creation order; the first is replaced by pass 0
        float expectedId;
    };
    // With candidateCount 3 there are five shapes, 0 to 4, and the contest is between 1 and 4. In
    // the tie case shapes 2 and 4 both score 0.3, and 4 is not strictly lower, so 2 stays.
    // Comparisons with NaN are false, so a NaN cannot win later, but one that is already the best
    // cannot be beaten either, even by 0.1.
    const std::vector<Case> cases = {
        {"lowest wins", {0.5, 0.7, 0.3, 0.9, 0.4}, 2},
        {"ties go to the earliest", {0.5, 0.7, 0.3, 0.9, 0.3}, 2},
        {"the shape before pass 0 never wins", {0.0, 0.7, 0.8, 0.9, 0.8}, 1},
        {"NaN never replaces the best", {0.5, 0.7, NaN, 0.6, NaN}, 3},
        {"a NaN from pass 0 stays", {0.5, NaN, 0.1, 0.2, 0.3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSearch search;
        // at() throws for a shape number past the table, so a search that creates too many shapes
        // fails here.
        search.energyOf = [&c](int id, int) { return c.energies.at(id); };
        // A mutation limit of 0 switches the climb off, leaving the random phase's choice as the
        // result.
        const State result = search.run(3, 0);
        EXPECT_EQ(search.created, 5);
        EXPECT_EQ(rect(result).x1, c.expectedId);
        const double expected = c.energies.at(std::size_t(c.expectedId));
        // NaN does not equal itself, so EXPECT_EQ would fail even on the right result.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(result.m_score));
        else
            EXPECT_EQ(result.m_score, expected);
    }
}

TEST(HillClimbRandomPhase, EveryCallSeesTheSameImagesAndScore)
{
    ScriptedSearch search;
    const State result = search.run(4, 3, 300);
    EXPECT_EQ(result.m_alpha, 44); // only the low 8 bits count
    // Without this the loop below would pass on a search that never called the energy function.
    ASSERT_FALSE(search.alphas.empty());
    for (std::size_t i = 0; i < search.alphas.size(); ++i) {
        EXPECT_EQ(search.alphas[i], 44u);
        EXPECT_EQ(search.scores[i], 0.75);
        EXPECT_EQ(search.buffers[i], search.buffer.data());
    }
}

TEST(HillClimb, MutationLimitZeroAttemptsNoMutation)
{
    ScriptedSearch search;
    // Later shapes score lower: 1, 0.5, 0.333 and 0.25 for shapes 0 to 3. The last of the 2 + 2
    // shapes must win.
    search.energyOf = [](int id, int) { return 1.0 / (id + 1); };
    const State result = search.run(2, 0);
    EXPECT_EQ(search.mutations, 0);
    EXPECT_EQ(rect(result).x1, 3);
    EXPECT_EQ(result.m_score, 0.25);
    EXPECT_EQ(result.m_alpha, 128);
}

TEST(HillClimb, EqualEnergyIsAFailedMutation)
{
    ScriptedSearch search; // every shape and mutation scores 0.5
    // Shapes 1 and 2 tie, so 1 is kept. Each of its mutations ties as well, and the climb ends
    // after exactly five attempts.
    const State result = search.run(1, 5);
    EXPECT_EQ(search.mutations, 5);
    EXPECT_EQ(rect(result).x1, 1);
    EXPECT_EQ(rect(result).y1, 0); // every mutation was undone
    EXPECT_EQ(result.m_score, 0.5);
    for (const auto& created : search.shapes)
        EXPECT_NE(result.m_shape, created); // the result owns a clone
}

TEST(HillClimb, EverySuccessResetsTheFailureCount)
{
    ScriptedSearch search;
    // Mutations 1 to 3 each improve; from then on every one fails.
    search.energyOf = [](int, int mutations) { return 0.5 - 0.1 * std::min(mutations, 3); };
    // The energy falls to 0.4, 0.3 and 0.2 as y1 goes to 3. Trying y1 = 4 gives 0.2 again, which
    // is undone, and so is the next attempt. That makes five attempts under a limit of 2, so
    // successes do not use up the limit.
    const State result = search.run(0, 2);
    EXPECT_EQ(search.mutations, 3 + 2);
    EXPECT_EQ(rect(result).y1, 3);
    EXPECT_EQ(result.m_score, 0.5 - 0.1 * 3);
}

TEST(HillClimb, NaNEnergyIsAFailedMutation)
{
    ScriptedSearch search;
    // Only the unmutated shape has a real energy. A test written as "not worse than" instead of
    // "lower than" would let NaN through and lose the 0.5.
    search.energyOf = [](int, int mutations) { return mutations == 0 ? 0.5 : NaN; };
    const State result = search.run(0, 4);
    EXPECT_EQ(search.mutations, 4);
    EXPECT_EQ(rect(result).y1, 0);
    EXPECT_EQ(result.m_score, 0.5);
}

TEST(HillClimb, ErrorsPassThrough)
{
    ScriptedSearch search;
    // Calling an empty std::function throws bad_function_call, and the search must let it reach
    // the caller. The same holds for the missing rasterize slot below.
    EXPECT_THROW(core::bestHillClimbState(ShapeCreator(), 128, 0, 0, search.target, search.current, search.buffer,
                                          0.5, search.energy()),
                 std::bad_function_call);

    const ShapeCreator withoutRasterize = [&search] {
        auto shape = search.creator()();
        shape->rasterize = nullptr;
        return shape;
    };
    EXPECT_THROW(core::bestHillClimbState(withoutRasterize, 128, 0, 0, search.target, search.current,
                                          search.buffer, 0.5, search.energy()),
                 std::bad_function_call);

    // The return type has to be spelled out: the body only throws, so it would be deduced as void,
    // which does not fit a function returning double.
    const core::EnergyFunction throwing = [](const std::vector<Scanline>&, std::uint32_t, const Bitmap&,
                                             const Bitmap&, Bitmap&, double) -> double {
        throw std::runtime_error("energy");
    };
    EXPECT_THROW(core::bestHillClimbState(search.creator(), 128, 0, 0, search.target, search.current,
                                          search.buffer, 0.5, throwing),
                 std::runtime_error);
}

namespace {

ShapeCreator randomRectangles(std::int32_t w, std::int32_t h)
{
    return primova_test::randomRectangles(w, h, 3);
}

// The casts wrap rather than clamp: x * 8 starts again at 0 when x reaches 32, so a 64 pixel wide
// picture holds two red ramps. Blue wraps at 256 in the same way, for example 20 * 15 = 300
// becomes 44.
Bitmap gradient(std::uint32_t w, std::uint32_t h)
{
    Bitmap image(w, h, rgba{0, 0, 0, 255});
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            image.setPixel(x, y, rgba{std::uint8_t(x * 8), std::uint8_t(y * 8), std::uint8_t((x * y) % 256), 255});
    return image;
}

} // namespace

TEST(HillClimb, DefaultEnergySearchIsReproducibleAndScoresItsResult)
{
    const Bitmap target = gradient(24, 16);
    const Bitmap current(24, 16, rgba{40, 40, 40, 255});
    Bitmap buffer(24, 16, rgba{40, 40, 40, 255});
    // Both searches and the recomputation at the end must get this same value, because the energy
    // is worked out starting from it.
    const double score = 0.3;
    const ShapeCreator creator = randomRectangles(24, 16);

    commonutil::seedRandomGenerator(42);
    const State first = core::bestHillClimbState(creator, 128, 10, 20, target, current, buffer, score, {});
    // Seeding again puts the generator back to where the first search began. Without it the second
    // search would draw other rectangles and the comparison would mean nothing.
    commonutil::seedRandomGenerator(42);
    // The first search got an empty energy function and this one names the default explicitly.
    // Equal results show that empty stands for the default.
    const State second = core::bestHillClimbState(creator, 128, 10, 20, target, current, buffer, score,
                                                  core::defaultEnergyFunction);

    EXPECT_EQ(first.m_score, second.m_score);
    EXPECT_EQ(first.m_alpha, 128);
    EXPECT_EQ(rect(first).x1, rect(second).x1);
    EXPECT_EQ(rect(first).y1, rect(second).y1);
    EXPECT_EQ(rect(first).x2, rect(second).x2);
    EXPECT_EQ(rect(first).y2, rect(second).y2);

    // The returned state carries its own energy, and current is only read.
    const std::vector<Scanline> lines = first.m_shape->rasterize(*first.m_shape);
    // The buffer still holds whatever the search drew last, so exact equality also shows that the
    // energy does not depend on its earlier contents.
    EXPECT_EQ(first.m_score, core::defaultEnergyFunction(lines, 128, target, current, buffer, score));
    EXPECT_GE(first.m_score, 0.0); // scored, not the -1 of an unscored state
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 24; ++x)
            ASSERT_EQ(current.getPixel(x, y), (rgba{40, 40, 40, 255}));
}

namespace {

// The pictures of the searches compared below: a gradient to match, a flat
// current image and a scratch copy of it.
struct SearchScene {
    Bitmap target = gradient(64, 48);
    Bitmap current{64, 48, rgba{90, 60, 30, 255}};
    Bitmap buffer{64, 48, rgba{90, 60, 30, 255}};
    double score = 0.25;
};

std::string searchCase(ShapeTypes kinds, std::uint32_t candidates, std::uint32_t mutations, std::uint32_t seed,
                       bool callersEnergy)
{
    return "kinds " + std::to_string(kinds) + " candidates " + std::to_string(candidates) + " mutations " +
           std::to_string(mutations) + " seed " + std::to_string(seed) +
           (callersEnergy ? " caller's energy" : " default energy");
}

} // namespace

// The search runs over two kinds of candidates: the library's own placement
// gets plain shape values, a creator (the default one included) States with
// slotted shapes. On the same seeds both must give the same shape, energy
// and number of random draws, with the default energy and with a caller's.
TEST(HillClimb, ValueAndStateCandidatesAgree)
{
    SearchScene scene;
    struct Case {
        ShapeTypes kinds;
        std::uint32_t candidates, mutations;
    };
    const Case cases[] = {
        {allShapeKinds, 10, 30}, {allShapeKinds, 0, 0},  {TRIANGLE, 5, 100},
        {POLYLINE, 3, 50},       {static_cast<ShapeTypes>(LINE | QUADRATIC_BEZIER), 8, 20},
        {static_cast<ShapeTypes>(ROTATED_ELLIPSE | CIRCLE), 20, 1},
    };
    for (const Case& c : cases) {
        const primova::detail::Placement own{c.kinds, {0, 0, 63, 47}};
        const ShapeCreator creator = createDefaultShapeCreator(c.kinds, 0, 0, 63, 47);
        for (const core::EnergyFunction& energy : {core::EnergyFunction(), core::EnergyFunction(core::defaultEnergyFunction)}) {
            for (std::uint32_t seed : {1u, 7u, 12345u}) {
                SCOPED_TRACE(searchCase(c.kinds, c.candidates, c.mutations, seed, bool(energy)));
                commonutil::seedRandomGenerator(seed);
                const State a = core::detail::searchBestState(own, energy, {128, c.candidates, c.mutations},
                                                              {scene.target, scene.current, &scene.buffer, scene.score});
                const std::int32_t nextA = commonutil::randomRange(0, 1 << 30);
                commonutil::seedRandomGenerator(seed);
                const State b = core::bestHillClimbState(creator, 128, c.candidates, c.mutations, scene.target,
                                                         scene.current, scene.buffer, scene.score, energy);
                const std::int32_t nextB = commonutil::randomRange(0, 1 << 30);
                EXPECT_EQ(a.m_score, b.m_score);
                ASSERT_EQ(a.m_shape->getType(), b.m_shape->getType());
                EXPECT_EQ(shapeFieldValues(*a.m_shape), shapeFieldValues(*b.m_shape));
                EXPECT_EQ(nextA, nextB);
            }
        }
    }
}

// A search carried on by a new thread at every batch (a batch of one or a
// few candidates or mutations, as when other searches always wait) makes
// the draws and calls of one search on one thread: the same shape and
// energy as the search alone, with the default energy and a caller's.
TEST(SearchTask, CarriedOnByAnotherThreadAtEveryBatchIsTheSearchAlone)
{
    SearchScene scene;
    struct Case {
        ShapeTypes kinds;
        std::uint32_t candidates, mutations, batch;
    };
    const Case cases[] = {
        {allShapeKinds, 10, 30, 1}, {allShapeKinds, 0, 0, 1}, {TRIANGLE, 5, 100, 3},
        {POLYLINE, 3, 50, 1},       {static_cast<ShapeTypes>(ROTATED_ELLIPSE | CIRCLE), 20, 1, 7},
    };
    const std::atomic<std::uint32_t> othersWait{1};
    for (const Case& c : cases) {
        const ShapeCreator own = createDefaultShapeCreator(c.kinds, 0, 0, 63, 47);
        const primova::detail::Placement placement{c.kinds, {0, 0, 63, 47}};
        for (const core::EnergyFunction& energy : {core::EnergyFunction(), core::EnergyFunction(core::defaultEnergyFunction)}) {
            for (std::uint32_t seed : {1u, 12345u}) {
                SCOPED_TRACE(searchCase(c.kinds, c.candidates, c.mutations, seed, bool(energy)));
                commonutil::seedRandomGenerator(seed);
                const State alone = core::bestHillClimbState(own, 128, c.candidates, c.mutations, scene.target, scene.current,
                                                             scene.buffer, scene.score, energy);
                core::detail::SearchTask task(&placement, own, energy, {128, c.candidates, c.mutations},
                                              {scene.target, scene.current, nullptr, scene.score}, seed);
                bool over = false;
                std::uint32_t batches = 0;
                while (!over && batches < 100000) {
                    std::thread([&] { over = task.advance(nullptr, c.batch, &othersWait); }).join();
                    ++batches;
                }
                ASSERT_TRUE(over);
                const State& carried = task.result();
                EXPECT_EQ(carried.m_score, alone.m_score);
                ASSERT_EQ(carried.m_shape->getType(), alone.m_shape->getType());
                EXPECT_EQ(shapeFieldValues(*carried.m_shape), shapeFieldValues(*alone.m_shape));
                // Every mutation is one more batch at most: it did move.
                if (c.mutations > c.batch) {
                    EXPECT_GT(batches, 2u);
                }
            }
        }
    }
}
