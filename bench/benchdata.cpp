// SPDX-License-Identifier: MIT
// benchdata.cpp - the shared benchmark inputs.
#include "benchdata.h"

#include <primova/commonutil.h>

namespace primova_bench {

using namespace primova;

ImageRunnerOptions stepOptions(std::uint32_t threads, std::uint32_t seed)
{
    ImageRunnerOptions options;
    options.shapeKinds = static_cast<ShapeTypes>(0);
    options.opacity = 128;
    options.candidateCount = 50;
    options.mutationLimit = 100;
    options.randomSeed = seed;
    options.threadCount = threads;
    // As many threads as searches, unless a benchmark says otherwise.
    options.threadLimit = threads;
    options.placementBounds = {false, 0, 0, 100, 100};
    return options;
}

// Run ends are inclusive, so x1 = 3 and x2 = 5 count 3 pixels; a run with x1 > x2 counts none.
// Pixels covered by several runs count once per run.
std::uint64_t pixelsOf(const std::vector<Scanline>& lines)
{
    std::uint64_t pixels = 0;
    for (const Scanline& line : lines)
        if (line.x1 <= line.x2)
            pixels += std::uint64_t(std::int64_t(line.x2) - line.x1 + 1);
    return pixels;
}

namespace {

BenchData build()
{
    BenchData data;
    data.targetImage = primova_test::resized(primova_test::loadTestImage("chelsea.png"), 256);
    data.target = data.targetImage.bitmap();
    {
        // The pixels are copied into currentImage because the runner ends with this block.
        ImageRunner runner(data.target);
        for (int i = 0; i < 40; ++i)
            runner.step(stepOptions(1, 1));
        const Bitmap& current = runner.getCurrent();
        data.currentImage.width = current.getWidth();
        data.currentImage.height = current.getHeight();
        data.currentImage.pixels.assign(current.data(), current.data() + current.size());
        data.score = runner.getModel().getCurrentScore();
    }
    data.current = data.currentImage.bitmap();

    const std::int32_t w = std::int32_t(data.target.getWidth()), h = std::int32_t(data.target.getHeight());
    // Seeded once before the first creator call, not per kind, so the order of kinds and the count
    // of 200 are part of what makes the inputs repeatable.
    commonutil::seedRandomGenerator(2024);
    for (std::size_t k = 0; k < allShapes.size(); ++k) {
        KindRuns runs;
        runs.kind = allShapes[k];
        // Pairs the two tables by index, so they must list the kinds in the same order.
        runs.name = shapeTypeNames[k].second;
        const ShapeCreator creator = createDefaultShapeCreator(runs.kind, 0, 0, w - 1, h - 1);
        for (int i = 0; i < 200; ++i) {
            const State state(creator(), 128);
            runs.shapes.push_back(state.m_shape);
            runs.lines.push_back(state.m_shape->rasterize(*state.m_shape));
            runs.pixels += pixelsOf(runs.lines.back());
        }
        data.kinds.push_back(std::move(runs));
    }
    // Takes list 0 of each kind, then list 1, and so on: with 9 kinds, list 2 of kind 3 lands at 2
    // * 9 + 3 = 21. The bound must not exceed the number of lists built per kind above.
    for (std::size_t i = 0; i < 200; ++i)
        for (const KindRuns& runs : data.kinds) {
            data.mixed.push_back(runs.lines[i]);
            data.mixedPixels += pixelsOf(runs.lines[i]);
        }
    return data;
}

} // namespace

const BenchData& benchData()
{
    // The first call pays for the whole build, so callers fetch the data before they start a
    // clock.
    static const BenchData data = build();
    return data;
}

} // namespace primova_bench
