// SPDX-License-Identifier: MIT
// primova/model/refine.h - a finishing pass over a finished run: the same
// shapes, better placed and coloured.
//
// The search never revisits a shape. refineRun does: it refits every colour
// and the start colour together (with geometry and alpha fixed the picture
// is linear in the colours: a bounded least-squares fit, solved by projected
// Gauss-Seidel), then, for each round asked for, re-climbs every shape's
// geometry through its own mutate slot with all the others held fixed (the
// best colour of each mutation and its change of the error come in closed
// form) and refits the colours again. With a palette, each of those colours
// is the palette entry of lowest error instead. A shape's alpha is never
// changed: a run whose shapes fitted their own keeps them. A round takes the shapes in waves of
// 32 in their order: each shape of a wave climbs against the picture the
// earlier waves left (the shapes before it in its wave where they were),
// then each, in order, keeps its climbed geometry only where that still
// lowers the error of the picture as it now is.
//
// Every pass is checked on the picture drawn anew with the library's own
// blend (drawLines) and scored with the full difference: a pass that would
// not lower that score is dropped, so the refined run never scores worse
// than the run it was given, drawn the same way. Each ShapeResult::score of
// the result is the full difference (core::differenceFull) of the picture
// after that shape, not a running score.
//
// Shapes need their rasterize slot (and, for the rounds, their mutate slot:
// a shape without one keeps its geometry), as the search's own shapes have
// them. The result's shapes are new objects with the same slots; the input
// is left untouched. Each shape stays within the cells of 8 x 8 pixels it
// covered and their neighbours, so that shapes apart are independent: those
// are re-climbed on several threads at once, and shape i of round r draws
// from its own generator, seeded from seed, r and i. The same input and options
// give the same result whatever threadLimit; the caller's own random
// sequence is put back afterwards.
//
// The overloads with a stop flag give the pass up with Cancelled once the
// flag is read set (primova/cancel.h); it is read between the shapes of
// each part of the pass and between the mutations of a climb.
//
//   primova::RefineOptions options;
//   options.rounds = 2;
//   primova::RefineResult refined = primova::refineRun(target, startColor, results, options);
//   // refined.results, refined.startColor, refined.score
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include <primova/base/bitmap.h>
#include <primova/cancel.h>
#include <primova/export.h>
#include <primova/model/model.h>

namespace primova {

struct RefineOptions {
    // Rounds of geometry re-climbing, each followed by a colour refit; 0
    // refits the colours only.
    std::uint32_t rounds = 0;
    // Failed mutations in a row that end one shape's re-climb: three times
    // the search's default, since a finished shape takes more tries to
    // improve.
    std::uint32_t mutationLimit = 300;
    // Gauss-Seidel sweeps over all colours per refit.
    std::uint32_t colorSweeps = 4;
    // Whether a flat start colour is refit with the shapes' colours (its r,
    // g and b, within 0 .. its alpha; the alpha stays). A start image is
    // never changed.
    bool refitStart = true;
    std::uint32_t seed = 0;
    // Threads that run the pass, 0 = every hardware thread. Never changes
    // the result.
    std::uint32_t threadLimit = 0;
    // Non-empty: every shape's colour is refit to the entry of this list
    // (its r, g and b; the shape's alpha stays) that lowers the error most,
    // for a run whose shapes were drawn from it. The start colour is refit
    // freely.
    std::vector<rgba> palette;

    // Each pixel's weight, as Model::setWeights takes them (empty: every
    // pixel once): the refits and climbs are the weighted least squares,
    // and every score of the result is the weighted one.
    std::vector<std::uint8_t> weights;
};

struct RefineResult {
    // One per input shape, in the same order.
    std::vector<ShapeResult> results;
    // The start colour the results are drawn over (the given one when it
    // was not refit); 0, 0, 0, 0 over a start image.
    rgba startColor;
    // Full difference of the refined picture against the target.
    double score;
    // The same for the given run, drawn anew.
    double originalScore;
};

// The run drawn over a flat start colour (as Model(target) and
// Model::reset start; premultiplied when the target is).
PRIMOVA_API RefineResult refineRun(const Bitmap& target, rgba startColor, const std::vector<ShapeResult>& results,
                                   const RefineOptions& options = {});
// The run drawn over a start image of the target's size (read only).
PRIMOVA_API RefineResult refineRun(const Bitmap& target, const Bitmap& startImage,
                                   const std::vector<ShapeResult>& results, const RefineOptions& options = {});
// The same, given up once `stop` is read set.
PRIMOVA_API RefineResult refineRun(const Bitmap& target, rgba startColor, const std::vector<ShapeResult>& results,
                                   const RefineOptions& options, const std::atomic<bool>& stop);
PRIMOVA_API RefineResult refineRun(const Bitmap& target, const Bitmap& startImage,
                                   const std::vector<ShapeResult>& results, const RefineOptions& options,
                                   const std::atomic<bool>& stop);

} // namespace primova
