// SPDX-License-Identifier: MIT
// refine.cpp - the finishing pass: colour refit, then rounds of geometry
// re-climbing and refit, each kept only when the picture drawn anew scores
// lower. A stop flag is read between shapes (team_p.h); the pass then ends
// with Cancelled, and its input was never touched.
#include <primova/model/refine.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "commonutil/randomsource_p.h"
#include "commonutil/stop_p.h"
#include "fatal_p.h"
#include "refine/canvas_p.h"
#include "refine/colorrefit_p.h"
#include "refine/reclimb_p.h"
#include "refine/render_p.h"
#include "refine/team_p.h"

namespace primova {
namespace {

using namespace refine;

// The run being refined, with its picture drawn anew.
struct Current {
    // Between passes, drawn is what render gives for this canvas and these layers. Both passes
    // start from that, so a trial that changes the canvas has to put it back when it loses.
    Canvas canvas;
    std::vector<Layer> layers;
    Rendering drawn;
};

// Keeps the trial when its picture scores lower than the current one.
bool keepIfLower(Current& current, std::vector<Layer>& layers, Rendering& drawn)
{
    // The totals are integers, so the comparison has no rounding, and a tie keeps the current run.
    if (!(drawn.total() < current.drawn.total()))
        return false;
    // Swapping avoids copying the picture; the losing layers and drawing end up in the caller's
    // locals, which go away when the pass returns.
    std::swap(current.layers, layers);
    std::swap(current.drawn, drawn);
    return true;
}

// The refit colours are tried on a copy of the layers, but a new start colour goes into the canvas
// itself, because render reads the start from there.
void refitPass(Current& current, const RefineOptions& options, Team& team)
{
    if (options.colorSweeps == 0)
        return;
    const ColorFit fit = refitColors(current.canvas, current.layers, current.drawn, options.colorSweeps,
                                     options.refitStart, options.palette, team);
    // Shapes and pieces stay as they are and only colours change, so the pieces need not be worked
    // out again.
    std::vector<Layer> layers = current.layers;
    for (std::size_t i = 0; i < layers.size(); ++i)
        layers[i].color = fit.colors[i];
    const rgba startColor = current.canvas.startColor;
    // A start image is never refilled: flatStart is false for it, and fillStart would replace its
    // pixels with one colour.
    const bool startMoved = current.canvas.flatStart && !(fit.startColor == startColor);
    if (startMoved)
        current.canvas.fillStart(fit.startColor);
    Rendering drawn;
    render(current.canvas, layers, team, drawn);
    // keepIfLower has to run whether or not the start moved, so it stands first. When the trial
    // loses, the old start colour goes back, or current.drawn would no longer match the canvas.
    if (!keepIfLower(current, layers, drawn) && startMoved)
        current.canvas.fillStart(startColor);
}

// The climb needs current.drawn to be the drawing of the very layers it is given, which holds
// because they are copied from current just before. The round number goes in with the seed.
void climbPass(Current& current, const RefineOptions& options, std::uint32_t round, Team& team)
{
    std::vector<Layer> layers = current.layers;
    reclimbLayers(current.canvas, layers, current.drawn, {options.mutationLimit, options.seed, round, &options.palette}, team);
    Rendering drawn;
    render(current.canvas, layers, team, drawn);
    // The result can be ignored: the canvas was not changed, so a rejected trial leaves nothing to
    // undo.
    keepIfLower(current, layers, drawn);
}

std::vector<Layer> layersOf(const std::vector<ShapeResult>& results, std::uint32_t height, Team& team)
{
    // Sized up front so that threads can fill separate elements without a lock, and the order of
    // the results is kept.
    std::vector<Layer> layers(results.size());
    constexpr std::uint32_t chunk = 32;
    // Rounds up: 70 results make (70 + 31) / 32 = 3 chunks, the last covering 64 to 69. No results
    // make no chunks.
    team.forEach(std::uint32_t((results.size() + chunk - 1) / chunk), [&](std::uint32_t c, std::uint32_t) {
        team.checkStop();
        for (std::size_t i = std::size_t(c) * chunk; i < std::min(results.size(), std::size_t(c + 1) * chunk); ++i)
            layers[i] = layerOf(results[i], height);
    });
    return layers;
}

// Owns the canvas by value, so when an exception ends the run half way, the working state is
// simply dropped.
RefineResult refineCanvas(Canvas canvas, const std::vector<ShapeResult>& results, const RefineOptions& options,
                          detail::StopFlag stop)
{
    // The passes seed this thread's generator for the climbs they run here:
    // the caller's own sequence is put back afterwards.
    std::mt19937& generator = commonutil::threadGenerator();
    // This must be a copy, since the generator itself gets reseeded. It is declared before
    // restore, whose destructor reads it on a normal return and on an exception alike.
    const std::mt19937 callersGenerator = generator;
    struct Restore {
        std::mt19937& generator;
        const std::mt19937& saved;
        ~Restore() { generator = saved; }
    } restore{generator, callersGenerator};

    Team team(options.threadLimit, stop);
    Current current;
    current.canvas = std::move(canvas);
    if (!options.weights.empty()) {
        // Empty weights mean an unweighted run; otherwise there is one weight per pixel, because
        // drawing looks them up by pixel index.
        if (options.weights.size() != current.canvas.pixels())
            throw std::invalid_argument("primova::refineRun: " + std::to_string(options.weights.size()) +
                                        " weights for " + std::to_string(current.canvas.pixels()) + " pixels");
        for (const std::uint8_t w : options.weights)
            if (w == 0 || w > maxPixelWeight)
                throw std::invalid_argument("primova::refineRun: a weight of " + std::to_string(w) + "; give 1 to " +
                                            std::to_string(maxPixelWeight));
        // The weights have to be in place before the first render, as they enter the totals that
        // later trials are compared with.
        current.canvas.setWeights(options.weights);
    }
    current.layers = layersOf(results, current.canvas.height, team);
    render(current.canvas, current.layers, team, current.drawn);

    RefineResult out;
    // Taken before the first refit. Trials are kept only when they lower the total, so the final
    // total is never above this one.
    out.originalScore = current.canvas.scoreOf(current.drawn.total());
    refitPass(current, options, team);
    // With rounds at 0 the run is just the one refit above; otherwise a refit follows every climb,
    // fitting colours to the geometry then in place.
    for (std::uint32_t round = 0; round < options.rounds; ++round) {
        climbPass(current, options, round, team);
        refitPass(current, options, team);
    }

    out.startColor = current.canvas.startColor;
    out.score = current.canvas.scoreOf(current.drawn.total());
    out.results.reserve(results.size());
    // totals[i] is the total after layers 0 to i, so a result's score describes the picture up to
    // that shape, and the last one equals out.score.
    for (std::size_t i = 0; i < current.layers.size(); ++i)
        out.results.push_back(
            {current.canvas.scoreOf(current.drawn.totals[i]), current.layers[i].color, current.layers[i].shape});
    return out;
}

// Sets up what both kinds of start share. The start pixels are still missing here, and flatCanvas
// or imageCanvas must fill them before render copies from them.
Canvas canvasOf(const Bitmap& target)
{
    Canvas canvas;
    // The canvas refers to the target's pixels by pointer, so the bitmap has to outlive the run.
    canvas.target = pixel::planeOf(target);
    canvas.width = target.getWidth();
    canvas.height = target.getHeight();
    canvas.flatStart = false;
    canvas.startColor = rgba{0, 0, 0, 0};
    canvas.opaque = allOpaque(target.data(), target.pixels());
    return canvas;
}

Canvas flatCanvas(const Bitmap& target, rgba startColor)
{
    Canvas canvas = canvasOf(target);
    canvas.fillStart(startColor);
    canvas.flatStart = true;
    // Opaque needs full alpha in both target and start.
    canvas.opaque = canvas.opaque && startColor.a == 255;
    return canvas;
}

Canvas imageCanvas(const Bitmap& target, const Bitmap& startImage)
{
    // Start and target are read at the same byte offsets, so their sizes must agree.
    PRIMOVA_CHECK(startImage.getWidth() == target.getWidth());
    PRIMOVA_CHECK(startImage.getHeight() == target.getHeight());
    Canvas canvas = canvasOf(target);
    // The start image is copied, unlike the target.
    canvas.start.assign(startImage.data(), startImage.data() + startImage.size());
    canvas.opaque = canvas.opaque && allOpaque(startImage.data(), startImage.pixels());
    return canvas;
}

} // namespace

RefineResult refineRun(const Bitmap& target, rgba startColor, const std::vector<ShapeResult>& results,
                       const RefineOptions& options)
{
    // The default StopFlag ties this run to no flag of the caller's.
    return refineCanvas(flatCanvas(target, startColor), results, options, {});
}

RefineResult refineRun(const Bitmap& target, const Bitmap& startImage, const std::vector<ShapeResult>& results,
                       const RefineOptions& options)
{
    return refineCanvas(imageCanvas(target, startImage), results, options, {});
}

RefineResult refineRun(const Bitmap& target, rgba startColor, const std::vector<ShapeResult>& results,
                       const RefineOptions& options, const std::atomic<bool>& stop)
{
    // The caller keeps the atomic and can set it from another thread while this call runs.
    return refineCanvas(flatCanvas(target, startColor), results, options, detail::StopFlag(stop));
}

RefineResult refineRun(const Bitmap& target, const Bitmap& startImage, const std::vector<ShapeResult>& results,
                       const RefineOptions& options, const std::atomic<bool>& stop)
{
    return refineCanvas(imageCanvas(target, startImage), results, options, detail::StopFlag(stop));
}

} // namespace primova
