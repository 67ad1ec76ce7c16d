// SPDX-License-Identifier: MIT
// primova/model/model.h - the optimiser's stateful object.
//
// A Model holds a target (a view of the caller's store, which must outlive
// it), a current image and its running score. Model(target) paints a new
// store, owned by the model, with the target's average colour;
// Model(target, startImage) paints into the caller's starting-image store.
//
// step() runs threadCount searches (search i of a step is seeded with
// base + counter + i; the counter grows by threadCount every step), takes the
// lowest score (ties to the lowest search), fits its colour, draws it and
// asks the acceptance rule (default: keep when the score falls). A kept shape
// is returned as the single ShapeResult; a refused one is undone.
// threadCount 0 means one search per hardware thread (one if the platform
// cannot tell). An exception thrown by a caller callable inside a search is
// fatal. An exception from the acceptance rule passes to the caller with the
// model left as it was before the step.
//
// The overload with a stop flag gives the step up once the flag is read set
// before its searches are over (primova/cancel.h): it throws Cancelled with
// the image, score and seed counter as they were, and the base seed and
// thread cap as last set.
//
// Threads. The searches run on the calling thread and on threads the model
// starts at its first step that can use them and keeps, idle, between steps
// (they spin for a fraction of a millisecond, then sleep); the destructor
// joins them. setThreadLimit caps them (0: every hardware thread). Any number
// of searches runs on any number of threads with the same results: seeds are
// fixed before a step starts and results are combined in search order. In
// an ImageRunner's step with no creator and no energy function (the
// library's own shapes and energy), threads that have no search left score
// candidates for the searches still running; a step given a creator, the
// default creator included, runs at most one search per thread. The creator
// and energy function are called from several threads at once, so they
// must be safe for concurrent calls.
//
// setAlphaRange. With a range, every shape of later steps takes its own
// alpha in it, fitted with its colour (computeColorAndAlpha), and step's
// alpha is unused; nullopt (the default) gives every shape step's alpha. A
// range works with the library's energy only: a step with a range and an
// energy function throws std::invalid_argument. An invalid range throws
// std::invalid_argument too.
//
// setPalette. With a non-empty palette, every shape of later steps is drawn
// in the palette colour (its alpha replaced by step's alpha) that lowers the
// score most, each entry drawn and scored exactly; ties go to the earliest.
// An empty palette (the default) leaves colours free. A palette and an
// alpha range exclude each other (std::invalid_argument), and a palette,
// like a range, needs the library's energy.
//
// setWeights. With weights (one per pixel, rows top first, each 1 to
// maxPixelWeight), a pixel of weight w counts w times: the colour fitted to
// a shape is the weighted mean (the weighted least squares with an alpha
// range, the entry of lowest weighted score with a palette), and the score
// is sqrt(sum w * d^2 / (4 * sum w)) / 255 over the channel differences d.
// Setting them rescores the current image; an empty list (the default)
// counts every pixel once. Like a range, weights need the library's
// energy; a wrong count or a weight outside 1 .. maxPixelWeight throws
// std::invalid_argument.
//
// fork(). A child forked after a multi-threaded step has none of the model's
// threads. It may go on using the model (its next such step starts threads
// of its own) and destroy it; it must not fork while another thread of the
// parent is inside a step of the same model.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <primova/base/bitmap.h>
#include <primova/base/scanline.h>
#include <primova/cancel.h>
#include <primova/core/colorfit.h>
#include <primova/core/energy.h>
#include <primova/export.h>
#include <primova/shape/shape.h>

namespace primova {

struct ShapeResult {
    double score;
    rgba color;
    std::shared_ptr<Shape> shape;
};

using ShapeAcceptancePreconditionFunction =
    std::function<bool(double previousScore, double newScore, const Shape& shape,
                       const std::vector<Scanline>& lines, const rgba& color, const Bitmap& before,
                       const Bitmap& after, const Bitmap& target)>;

class ModelImpl;

// The largest weight a pixel may have (Model::setWeights).
constexpr std::uint32_t maxPixelWeight = 64;

class PRIMOVA_API Model {
public:
    explicit Model(const Bitmap& target);
    Model(const Bitmap& target, const Bitmap& startImage);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    void reset(rgba color);
    std::vector<ShapeResult> step(const ShapeCreator& shapeCreator, std::uint8_t alpha,
                                  std::uint32_t candidateCount, std::uint32_t mutationLimit,
                                  std::uint32_t threadCount, const core::EnergyFunction& energyFunction,
                                  const ShapeAcceptancePreconditionFunction& acceptancePrecondition);
    std::vector<ShapeResult> step(const ShapeCreator& shapeCreator, std::uint8_t alpha,
                                  std::uint32_t candidateCount, std::uint32_t mutationLimit,
                                  std::uint32_t threadCount, const core::EnergyFunction& energyFunction,
                                  const ShapeAcceptancePreconditionFunction& acceptancePrecondition,
                                  const std::atomic<bool>& stop);
    ShapeResult drawShape(std::shared_ptr<Shape> shape, rgba color);

    std::uint32_t getWidth() const;
    std::uint32_t getHeight() const;
    Bitmap& getTarget();
    const Bitmap& getTarget() const;
    Bitmap& getCurrent();
    const Bitmap& getCurrent() const;
    // The running score of the current image against the target.
    double getCurrentScore() const;
    void setSeed(std::uint32_t seed);
    // Caps the threads that run a step's searches (0: every hardware
    // thread). Only speed depends on it, never a result.
    void setThreadLimit(std::uint32_t limit);
    // Each shape its own alpha in the range (nullopt: step's alpha).
    void setAlphaRange(std::optional<core::AlphaRange> range);
    // Every shape a colour of the palette (empty: any colour).
    void setPalette(std::vector<rgba> palette);
    // Each pixel's weight, width * height of them (empty: every pixel once).
    void setWeights(std::vector<std::uint8_t> weights);

    // What carrying a run on needs beside its shapes. Search i of a step is
    // seeded with the base (setSeed) plus the counter, which then advances
    // by one: the counter is the seed state of the next step. The running
    // score is kept incrementally and drifts slightly from a fresh
    // differenceFull over many steps, so a resumed run restores the recorded
    // value instead of recomputing it; setCurrentScore changes nothing else.
    std::uint32_t getSeedCounter() const;
    void setSeedCounter(std::uint32_t counter);
    void setCurrentScore(double score);

private:
    // The runner steps the model with its own placement (no creator) when
    // its caller gives no creator.
    friend class ImageRunner;

    std::unique_ptr<ModelImpl> m_impl;
};

} // namespace primova
