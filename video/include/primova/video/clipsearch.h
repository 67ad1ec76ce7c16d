// SPDX-License-Identifier: MIT
// primova/video/clipsearch.h - a clip turned into shapes, frame by frame,
// without flicker.
//
// Frame 0 is searched as a photo is. Each later frame starts from the
// shapes of the one before: their colours and the start colour are refit
// and their geometry re-climbed against the new frame (primova::refineRun,
// one round), the shapes that no longer pay their way are dropped, and new
// ones are searched on top until there are `shapes` again. Still parts of
// the clip keep their shapes. Independent frames search each frame on its
// own from the same seeds, for comparison. Weights, when given, weigh every
// frame alike (primova/session/weights.h).
//
// The same frames and options give the same shapes whatever
// runner.threadLimit, as every search of the library does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <primova/base/bitmap.h>
#include <primova/model/model.h>
#include <primova/runner/imagerunner.h>
#include <primova/runner/imagerunneroptions.h>

namespace primova::video {

struct ClipSearchOptions {
    ImageRunnerOptions runner; // kinds, alpha, candidates, mutations, workers, seed, threads
    std::uint32_t shapes = 300;
    bool independent = false;
    // The start colour of a frame searched on its own: the frame's average,
    // or this opaque colour.
    bool averageBackground = true;
    rgba background{0, 0, 0, 255};
    // Each pixel's weight on the frames' grid, as Model::setWeights takes
    // them (empty: every pixel once): the same for every frame, in its
    // search and in the refit of the shapes carried on.
    std::vector<std::uint8_t> weights;
};

struct ClipFrame {
    std::vector<ShapeResult> results; // with their slots, on the frame's grid
    rgba background{0, 0, 0, 255};    // the opaque start colour they are drawn over
    double score = 0.0;               // the model's running score
    std::uint32_t seedCounter = 0;
    std::size_t added = 0; // searched for this frame; the rest carried on
    double marginal = 0.0; // the error its last new shape took away (the frame before's when none)
    bool carried = false;  // from the frame before (refined once)
    bool stopped = false;  // stop() said so before the frame was done
};

// Rounds of re-climbing a carried frame's shapes went through.
constexpr std::uint32_t carriedRefineRounds = 1;

// Steps in a row that keep no shape after which a frame counts as done.
constexpr std::uint32_t clipRefusedInARow = 100;

class ClipSearch {
public:
    explicit ClipSearch(const ClipSearchOptions& options);
    // The shapes of the next frame, of the same size as the first. stop is
    // asked between steps; a frame it stops is not carried on from.
    ClipFrame next(const Bitmap& target, const std::function<bool()>& stop = {});
    std::size_t frames() const { return m_frames; }

private:
    ClipFrame searchAlone(const Bitmap& target, const std::function<bool()>& stop) const;
    ClipFrame carryOn(const Bitmap& target, const std::function<bool()>& stop) const;
    void searchUpTo(ImageRunner& runner, ClipFrame& frame, const std::function<bool()>& stop) const;
    void weigh(Model& model) const;

    ClipSearchOptions m_options;
    ClipFrame m_previous;
    double m_marginal = 0.0; // the error the last new shape took away
    std::size_t m_frames = 0;
};

} // namespace primova::video
