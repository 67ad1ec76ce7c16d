// SPDX-License-Identifier: MIT
// The refine pass's fast parts against their plain forms: every kernel
// family with a set in each tier that runs, the climb's sums in every tier
// bit for bit and against their definition, the sweep passes in every tier,
// the colour refit against a dense refit in double, the cutting of runs into
// pieces, the schedule's order, and batches of mutations against one-by-one
// climbing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include <primova/commonutil.h>
#include <primova/shape/shapefactory.h>
#include <primova/shape/shapekinds.h>
#include <primova/shape/shapes.h>
#include <primova/shape/shapetypes.h>
#include <primova/core/state.h>

#include "pixel/kernelset_p.h"
#include "pixel/tier_p.h"
#include "refine/canvas_p.h"
#include "refine/climb_p.h"
#include "refine/climbplanes_p.h"
#include "refine/climbsums_p.h"
#include "refine/colorrefit_p.h"
#include "refine/helpboard_p.h"
#include "refine/kernelset_p.h"
#include "refine/pieces_p.h"
#include "refine/reference_p.h"
#include "refine/region_p.h"
#include "refine/render_p.h"
#include "refine/schedule_p.h"
#include "refine/sweep_p.h"
#include "refine/team_p.h"

using namespace primova;
using namespace primova::refine;

namespace {

// 67 is 8 * 8 + 3, so a full row does not divide into whole groups of eight lanes.
constexpr std::uint32_t width = 67;
constexpr std::uint32_t height = 41;

// The set of every tier that runs here, with the tier's name.
std::vector<std::pair<const char*, const RefineKernels*>> tiers()
{
    std::vector<std::pair<const char*, const RefineKernels*>> sets;
    // A tier that does not run here gives a null set and is left out. The plain tier stays in the
    // list, as the first test requires its set to exist.
    for (const pixel::Tier tier : pixel::allTiers)
        if (const RefineKernels* set = refineKernelsFor(tier))
            sets.emplace_back(pixel::tierName(tier), set);
    return sets;
}

// Runs of every length, some of them repeated or overlapping.
std::vector<Scanline> randomRuns(std::mt19937& random, bool overlapping)
{
    std::vector<Scanline> runs;
    const int count = 1 + int(random() % 30);
    // At least one run, so callers get no empty list. x2 is cut to the last column: x1 = 60 with
    // 49 added ends at 66. Rows are drawn independently, so runs may share pixels by chance even
    // when overlapping is false.
    for (int i = 0; i < count; ++i) {
        const std::int32_t y = std::int32_t(random() % height);
        const std::int32_t x1 = std::int32_t(random() % width);
        const std::int32_t x2 = std::min(std::int32_t(width) - 1, x1 + std::int32_t(random() % 50));
        runs.emplace_back(y, x1, x2);
        // The extra run holds x1 itself, so it shares at least one pixel with the run just added:
        // x1 = 10 gives 7..12, x1 = 1 gives 0..3.
        if (overlapping && random() % 3 == 0)
            runs.emplace_back(y, std::max(0, x1 - 3), std::min(std::int32_t(width) - 1, x1 + 2));
    }
    return runs;
}

// The round's planes with random contents: a picture below, residuals in
// quarters of a level, transmittances in 0..1.
struct RandomRound {
    std::vector<std::uint8_t> below;
    std::vector<float> residual[4];
    std::vector<float> through;
    std::vector<double> residualWide[4];
    std::vector<double> throughWide;

    RandomRound(std::mt19937& random, bool alpha) : below(std::size_t(width) * height * 4)
    {
        for (std::size_t i = 0; i < below.size(); ++i)
            below[i] = (!alpha && i % 4 == 3) ? 255 : std::uint8_t(random());
        // Residuals run from -1020 / 4 = -255 to 255. Quarters in this range are exact in float,
        // as are the 1024ths below, so the double copies hold the very same numbers and the
        // reference works on the same input.
        for (int k = 0; k < 4; ++k) {
            residual[k].resize(std::size_t(width) * height);
            for (float& r : residual[k])
                r = (k == 3 && !alpha) ? 0.0f : float(int(random() % 2041) - 1020) / 4.0f;
            residualWide[k].assign(residual[k].begin(), residual[k].end());
        }
        through.resize(std::size_t(width) * height);
        for (float& t : through)
            t = float(random() % 1025) / 1024.0f;
        throughWide.assign(through.begin(), through.end());
    }

    // The result holds pointers into this object's vectors, so the object must outlive it. Without
    // alpha the fourth residual plane is null, not a plane of zeros.
    RoundPlanes planes(bool alpha)
    {
        return {below.data(),
                {residual[0].data(), residual[1].data(), residual[2].data(), alpha ? residual[3].data() : nullptr},
                width,
                alpha};
    }
};

} // namespace

TEST(RefineKernels, EveryKernelFamilyHasASetInEachTierThatRunsAndUsesTheActiveTier)
{
    // Ends as the last running tier in allTiers, so the check against activeTier below relies on
    // that list going from slowest to fastest.
    pixel::Tier fastest = pixel::Tier::Plain;
    for (const pixel::Tier tier : pixel::allTiers) {
        SCOPED_TRACE(pixel::tierName(tier));
        const bool runs = pixel::tierRuns(tier);
        EXPECT_EQ(pixel::kernelsFor(tier) != nullptr, runs);
        EXPECT_EQ(refineKernelsFor(tier) != nullptr, runs);
        if (runs)
            fastest = tier;
    }
    EXPECT_NE(refineKernelsFor(pixel::Tier::Plain), nullptr);
    EXPECT_EQ(pixel::activeTier(), fastest);
    EXPECT_EQ(&pixel::activeKernels(), pixel::kernelsFor(pixel::activeTier()));
    EXPECT_EQ(&activeRefineKernels(), refineKernelsFor(pixel::activeTier()));
#ifdef PRIMOVA_SIMD128_KERNELS
    // A module built for SIMD128 runs it in every family.
    EXPECT_EQ(pixel::activeTier(), pixel::Tier::Simd128);
#endif
}

TEST(RefineKernels, ClimbSumsAgreeInEveryTierAndWithTheirDefinition)
{
    std::mt19937 random(7);
    const Box whole{0, 0, std::int32_t(width), std::int32_t(height)};
    for (int trial = 0; trial < 120; ++trial) {
        SCOPED_TRACE(trial);
        // The cycles of 2, 3 and 5 share no factor, so 30 trials go through all combinations of
        // alpha, overlap and shape alpha, and 120 trials meet each one four times.
        const bool alpha = trial % 2 == 1;
        const bool overlapping = trial % 3 == 0;
        const std::uint8_t alphas[] = {1, 60, 128, 200, 255};
        const rgba c0{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()), alphas[trial % 5]};
        RandomRound round(random, alpha);
        std::vector<Piece> pieces;
        piecesOf(randomRuns(random, overlapping), height, pieces);
        ClimbPlanes planes;
        const ClimbView view = prepareClimb(round.planes(alpha), whole, round.through.data(), c0, planes);

        ClimbSums plain;
        climbSumsPlain(view, pieces.data(), pieces.size(), plain);
        for (const auto& [name, kernels] : tiers()) {
            ClimbSums sums;
            kernels->climbSums(view, pieces.data(), pieces.size(), sums);
            // No tolerance here: a tier that adds the terms in another order or grouping may round
            // differently and fail.
            for (int s = 0; s < SumCount; ++s)
                EXPECT_EQ(sums.sum[s], plain.sum[s]) << name << " sum " << s;
        }
        // Filled by the reference as the scale of each sum's terms. Large terms can cancel to a
        // sum near zero while their rounding errors stay, so the tolerance follows this size:
        // 5,000,000 allows 5, and a size below 1 still allows 1e-6.
        ClimbSums size;
        const ClimbSums exact = reference::climbSums(round.below, round.residualWide, round.throughWide, width,
                                                     alpha, c0, pieces, size);
        // Float terms summed in float lanes: within a few float roundings of
        // the terms' own size.
        for (int s = 0; s < SumCount; ++s)
            EXPECT_LE(std::fabs(plain.sum[s] - exact.sum[s]), 1e-6 * std::max(1.0, size.sum[s])) << "sum " << s;
    }
}

TEST(RefineKernels, SweepPassesAgreeInEveryTier)
{
    std::mt19937 random(23);
    std::vector<float> planes[3];
    for (auto& plane : planes) {
        // The eight spare floats give a padded piece at the end of the last row room past the
        // final pixel.
        plane.resize(std::size_t(width) * height + 8);
        for (float& v : plane)
            v = float(int(random() % 4001) - 2000) / 8.0f;
    }
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<Piece> pieces;
        piecesOf(randomRuns(random, false), height, pieces);
        std::vector<float> weights;
        // The weights lie end to end in piece order, paddedLength of them for each piece. x2 is
        // inclusive, so a piece from 3 to 7 has five real weights, i = 0 to 4. The padding after
        // them is zero, so it adds nothing to the sums and moves no pixel.
        for (const Piece& p : pieces)
            for (std::size_t i = 0; i < paddedLength(p); ++i)
                weights.push_back(i <= std::size_t(p.x2 - p.x1) ? float(random() % 1000) / 997.0f : 0.0f);
        const float* read[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
        SweepLanes plain{};
        sweepSumsPlain(pieces.data(), pieces.size(), width, weights.data(), read, plain);
        // The move works in place, so it gets a copy; planes[0] stays the input for the tiers and
        // the later trials.
        std::vector<float> moved = planes[0];
        sweepMovePlain(pieces.data(), pieces.size(), width, weights.data(), -3.0f, moved.data());
        for (const auto& [name, kernels] : tiers()) {
            SCOPED_TRACE(name);
            SweepLanes lanes{};
            kernels->sweep.sums(pieces.data(), pieces.size(), width, weights.data(), read, lanes);
            // Compared lane by lane, not as a total: a tier must end with the same eight partial
            // sums per plane as the plain form.
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 8; ++j)
                    EXPECT_EQ(lanes.lane[k][j], plain.lane[k][j]);
            std::vector<float> again = planes[0];
            kernels->sweep.move(pieces.data(), pieces.size(), width, weights.data(), -3.0f, again.data());
            // The whole plane is compared, so a write outside the pieces or into the spare floats
            // fails as well.
            EXPECT_EQ(again, moved);
        }
    }
}

TEST(RefineKernels, PiecesCountEveryListedPixelAsOftenAsItIsListed)
{
    std::mt19937 random(11);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const std::vector<Scanline> runs = randomRuns(random, trial % 2 == 0);
        std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> listed, covered;
        // Runs 2..6 and 4..9 on one row count pixels 2 and 3 once, 4 to 6 twice and 7 to 9 once.
        // The pieces must then cover 4 to 6 a single time, with times = 2.
        for (const Scanline& run : runs)
            for (std::int32_t x = run.x1; x <= run.x2; ++x)
                ++listed[{run.y, x}];
        std::vector<Piece> pieces;
        piecesOf(runs, height, pieces);
        for (const Piece& p : pieces) {
            ASSERT_LE(p.x1, p.x2);
            ASSERT_GE(p.times, 1u);
            // emplace refuses a key that is already there, so its second value is false as soon as
            // two pieces hold the same pixel, even if their times would add up right.
            for (std::int32_t x = p.x1; x <= p.x2; ++x)
                EXPECT_TRUE(covered.emplace(std::make_pair(p.y, x), p.times).second) << "pieces overlap";
        }
        EXPECT_EQ(covered, listed);
    }
}

TEST(RefineKernels, ColourRefitAgreesWithTheDenseRefitInDouble)
{
    std::mt19937 random(3);
    // A smooth target with some texture, so that colours have somewhere to go.
    std::vector<std::uint8_t> target(std::size_t(width) * height * 4);
    // The largest values are 66 * 3 + 19 = 217, 40 * 5 + 19 = 219 and 106 * 2 = 212, so no channel
    // wraps round in the cast.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = target.data() + (std::size_t(y) * width + x) * 4;
            p[0] = std::uint8_t(x * 3 + random() % 20);
            p[1] = std::uint8_t(y * 5 + random() % 20);
            p[2] = std::uint8_t((x + y) * 2);
            p[3] = 255;
        }
    struct Case {
        const char* kinds;
        std::uint8_t alpha;
        rgba start;
    };
    const Case cases[] = {{"rotated_ellipse,rotated_rectangle", 128, {90, 100, 110, 255}},
                          {"all", 60, {20, 200, 30, 255}},
                          {"polyline,line", 200, {128, 128, 128, 255}},
                          {"triangle", 255, {0, 0, 0, 120}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds);
        // Reseeded for each case, while the colours come from the local generator, which runs on
        // from case to case.
        commonutil::seedRandomGenerator(5);
        const ShapeCreator creator = createDefaultShapeCreator(parseShapeKinds(c.kinds), 0, 0, width - 1, height - 1);
        Canvas canvas{{target.data(), width}, width, height, {}, true, c.start, false, {}, {}, 0};
        canvas.fillStart(c.start);
        std::vector<Layer> layers;
        std::vector<reference::DrawnShape> drawn;
        for (int i = 0; i < 40; ++i) {
            const State state(creator(), c.alpha);
            const rgba color{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()), c.alpha};
            layers.push_back(layerOf({0.0, color, state.m_shape}, height));
            drawn.push_back({state.m_shape->rasterize(*state.m_shape), color});
        }
        Team team(1);
        Rendering rendering;
        render(canvas, layers, team, rendering);
        // The colours can only be compared if both sides draw the same picture first. This has to
        // come before the reference refit, which overwrites the colours in drawn.
        ASSERT_EQ(rendering.picture, reference::drawShapes(canvas.start, width, drawn));
        const ColorFit fit = refitColors(canvas, layers, rendering, 4, true, {}, team);
        std::vector<std::uint8_t> start = canvas.start;
        reference::refitColors(target, start, true, width, height, drawn, 4);

        // same counts equal colours including alpha, within those at most 1 off in red, green and
        // blue, and moved those that differ from the layer's first colour. The differences are
        // computed in int, so 3 - 4 is -1 and not 255.
        int same = 0, within = 0, moved = 0;
        for (std::size_t i = 0; i < layers.size(); ++i) {
            const rgba a = fit.colors[i], b = drawn[i].color;
            moved += !(a == layers[i].color);
            EXPECT_EQ(a.a, b.a);
            same += a == b;
            within += std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
        }
        // Float sums against double sums: a colour on the edge of rounding
        // may land one off, and move its neighbours with it.
        EXPECT_GE(same, 38);
        EXPECT_EQ(within, 40);
        // Two refits that both returned their input would agree perfectly; this check rules that
        // out.
        EXPECT_GE(moved, 30) << "the refit should move random colours";
        EXPECT_LE(fit.startColor.r, c.start.a);
        EXPECT_EQ(fit.startColor.a, c.start.a);
    }
}

TEST(RefineKernels, ScheduleKeepsTheOrderOfTasksThatShareACell)
{
    std::mt19937 random(13);
    constexpr std::uint32_t cells = 64;
    std::vector<std::vector<std::uint32_t>> sets(300);
    for (auto& set : sets) {
        const std::uint32_t first = random() % cells;
        // The limit is drawn anew on each pass: k = 0 always passes, so no set is empty, and k
        // stays below 6. The stride changes too, so k = 1 with stride 2 and k = 2 with stride 1
        // give the same cell. Cells past the end wrap: 62 + 2 * 3 = 68 becomes 4.
        for (std::uint32_t k = 0; k < 1 + random() % 6; ++k)
            set.push_back((first + k * (1 + random() % 3)) % cells);
        std::sort(set.begin(), set.end());
        // unique only drops neighbours, hence the sort. A cell listed twice would make a task
        // count a clash with itself in the run below.
        set.erase(std::unique(set.begin(), set.end()), set.end());
    }
    const Schedule schedule(sets, cells);
    for (const std::uint32_t threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        Team team(threads);
        std::vector<std::vector<std::uint32_t>> order(cells);
        std::vector<std::atomic<int>> inside(cells);
        std::atomic<int> clashes{0}, runs{0};
        std::mutex lock;
        schedule.run(team, [&](std::uint32_t task, std::uint32_t, HelpBoard*) {
            // fetch_add returns the count before it, so anything but 0 means another task is in
            // the cell at this moment.
            for (const std::uint32_t c : sets[task])
                if (inside[c].fetch_add(1) != 0)
                    ++clashes;
            {
                // With the lock, two tasks that wrongly share a cell show up as a clash or a wrong
                // order and not as a data race on the vector. The cells are left only after this,
                // so they still count as taken while the log is written.
                std::lock_guard<std::mutex> guard(lock);
                for (const std::uint32_t c : sets[task])
                    order[c].push_back(task);
            }
            for (const std::uint32_t c : sets[task])
                inside[c].fetch_sub(1);
            ++runs;
        });
        EXPECT_EQ(runs.load(), 300);
        EXPECT_EQ(clashes.load(), 0);
        for (const auto& tasks : order)
            EXPECT_TRUE(std::is_sorted(tasks.begin(), tasks.end()));
    }
}

TEST(RefineKernels, ScheduleLetsReadersOfACellRunTogetherBetweenItsWriters)
{
    // Cell 0: readers 0 and 1, writer 2, readers 3 and 4, writer 5; task 6
    // reads cells 0 and 1, where task 7 wrote nothing yet.
    const std::vector<std::vector<std::uint32_t>> sets = {{0}, {0}, {0}, {0}, {0}, {0}, {0, 1}, {1}};
    const std::vector<std::uint8_t> readers = {1, 1, 0, 1, 1, 0, 1, 0};
    const Schedule linked(sets, 2, readers);
    // Only direct predecessors count. Writer 2 waits for readers 0 and 1, readers 3 and 4 for
    // writer 2, and writer 5 for readers 3 and 4 but not again for 2. Task 6 waits for writer 5 on
    // cell 0 and for nothing on cell 1; writer 7 then waits for reader 6.
    const std::uint32_t waits[] = {0, 0, 2, 1, 1, 2, 1, 1};
    for (std::uint32_t task = 0; task < sets.size(); ++task)
        EXPECT_EQ(linked.waitsFor(task), waits[task]) << task;

    // Random sets: on every cell, each reader runs after the writers before
    // it and before those after it, and no writer runs beside another task
    // of its cells.
    std::mt19937 random(29);
    constexpr std::uint32_t cells = 48;
    std::vector<std::vector<std::uint32_t>> many(400);
    std::vector<std::uint8_t> reads(many.size());
    for (std::size_t i = 0; i < many.size(); ++i) {
        const std::uint32_t first = random() % cells;
        for (std::uint32_t k = 0; k < 1 + random() % 5; ++k)
            many[i].push_back((first + k * (1 + random() % 3)) % cells);
        std::sort(many[i].begin(), many[i].end());
        many[i].erase(std::unique(many[i].begin(), many[i].end()), many[i].end());
        reads[i] = random() % 3 != 0;
    }
    const Schedule schedule(many, cells, reads);
    for (const std::uint32_t threads : {1u, 4u, 9u}) {
        SCOPED_TRACE(threads);
        Team team(threads);
        std::vector<std::vector<std::uint32_t>> order(cells);
        std::vector<std::atomic<int>> readersIn(cells), writersIn(cells);
        std::atomic<int> clashes{0};
        std::mutex lock;
        schedule.run(team, [&](std::uint32_t task, std::uint32_t, HelpBoard*) {
            for (const std::uint32_t c : many[task]) {
                std::atomic<int>& mine = reads[task] ? readersIn[c] : writersIn[c];
                // Counted in before looking: of two tasks that overlap in a cell, at least one
                // then sees the other. If the look came first, both could miss it.
                mine.fetch_add(1);
                // Itself counted: a reader meets a writer, a writer anyone.
                if (reads[task] ? writersIn[c].load() > 0 : writersIn[c].load() + readersIn[c].load() > 1)
                    ++clashes;
            }
            {
                std::lock_guard<std::mutex> guard(lock);
                for (const std::uint32_t c : many[task])
                    order[c].push_back(task);
            }
            for (const std::uint32_t c : many[task])
                (reads[task] ? readersIn[c] : writersIn[c]).fetch_sub(1);
        });
        EXPECT_EQ(clashes.load(), 0);
        // Only pairs of two readers are skipped: with readers 0 and 1 and writer 2, the order 1,
        // 0, 2 passes and 0, 2, 1 fails.
        for (const auto& tasks : order)
            for (std::size_t i = 0; i < tasks.size(); ++i)
                for (std::size_t j = i + 1; j < tasks.size(); ++j)
                    if (!reads[tasks[i]] || !reads[tasks[j]]) {
                        EXPECT_LT(tasks[i], tasks[j]);
                    }
    }
}

TEST(RefineKernels, BatchesOfMutationsClimbAsOneByOne)
{
    std::mt19937 random(17);
    const Box whole{0, 0, std::int32_t(width), std::int32_t(height)};
    for (const char* kinds : {"rotated_ellipse", "rectangle", "polyline"}) {
        SCOPED_TRACE(kinds);
        RandomRound round(random, false);
        const ShapeCreator creator = createDefaultShapeCreator(parseShapeKinds(kinds), 0, 0, width - 1, height - 1);
        commonutil::seedRandomGenerator(1);
        std::shared_ptr<Shape> start = creator();
        start->setup(*start);
        std::vector<Piece> pieces;
        piecesOf(start->rasterize(*start), height, pieces);
        const rgba c0{100, 50, 200, 128};
        ClimbPlanes planes;
        const ClimbView view = prepareClimb(round.planes(false), whole, round.through.data(), c0, planes);
        const Region region = regionOf(pieces, width, height, 100);
        std::vector<ClimbState> ends;
        // Batch 1 comes first and climbs without a help board, so ends[0] is the one-by-one result
        // the others are held to.
        for (const std::uint32_t batch : {1u, 2u, 5u, 16u}) {
            HelpBoard board(1);
            // Batches whatever the shape's size.
            const ClimbContext context{view, region, height, activeRefineKernels().climbSums, 60,
                                       batch > 1 ? &board : nullptr, 0, batch, 0};
            // Back to the same seed, so that each climb draws the same mutations. For the results
            // to agree, a batch cut at a success must also leave the later draws as one-by-one
            // climbing would.
            commonutil::seedRandomGenerator(99);
            ends.push_back(climbShape(context, {start, pieces, c0}));
        }
        // The climb went somewhere, through batches cut at a success.
        EXPECT_NE(shapeFieldValues(*ends[0].shape), shapeFieldValues(*start));
        for (const ClimbState& end : ends) {
            EXPECT_EQ(shapeFieldValues(*end.shape), shapeFieldValues(*ends[0].shape));
            EXPECT_TRUE(end.color == ends[0].color);
        }
    }
}
