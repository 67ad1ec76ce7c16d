// SPDX-License-Identifier: MIT
// modelimpl_p.h - the private state and step of a Model.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <primova/base/bitmap.h>
#include <primova/core/energy.h>
#include <primova/core/state.h>
#include <primova/model/model.h>
#include <primova/shape/shape.h>

#include "commonutil/stop_p.h"
#include "core/drafts_p.h"
#include "core/search_p.h"
#include "model/threadbudget_p.h"
#include "model/workerpool_p.h"
#include "shape/placement_p.h"

namespace primova {

// Workers of one step: threadCount, or every hardware thread when it is 0,
// and one when the platform cannot tell how many it runs.
inline std::uint32_t workerCount(std::uint32_t threadCount, unsigned hardwareThreads)
{
    if (threadCount != 0)
        return threadCount;
    return hardwareThreads != 0 ? static_cast<std::uint32_t>(hardwareThreads) : 1u;
}

// A private copy of an image's pixels (a worker's scratch image, the step's
// snapshot), released with this object.
class PixelCopy {
public:
    explicit PixelCopy(const Bitmap& source);
    PixelCopy(const PixelCopy&) = delete;
    PixelCopy& operator=(const PixelCopy&) = delete;

    Bitmap& bitmap() { return m_bitmap; }
    const Bitmap& bitmap() const { return m_bitmap; }

private:
    std::unique_ptr<std::uint8_t[]> m_store;
    Bitmap m_bitmap;
};

// What decides a step: its searches' settings and how many searches it runs
// (0: one per hardware thread).
struct StepSettings {
    core::detail::SearchSettings search;
    std::uint32_t threadCount;
};

// A step's callables. The creator and the energy function are the step's
// own copies, which every search calls; the acceptance rule is the caller's.
// With a placement (the runner's, when its caller gives no creator) the
// searches make the library's own shapes and the creator is not used.
struct StepHooks {
    ShapeCreator shapeCreator;
    core::EnergyFunction energyFunction;
    const ShapeAcceptancePreconditionFunction& acceptancePrecondition;
    std::optional<detail::Placement> placement = std::nullopt;
};

class ModelImpl {
public:
    // m_current gets a store of its own, released with the model.
    explicit ModelImpl(const Bitmap& target);
    ~ModelImpl();
    // m_current views the caller's starting image and is painted in place.
    ModelImpl(const Bitmap& target, const Bitmap& startImage);

    void reset(rgba color);
    // With `stop` set before the searches are over, throws Cancelled with
    // the image, score and seed counter as they were.
    std::vector<ShapeResult> step(const StepSettings& settings, const StepHooks& hooks,
                                  const detail::StopFlag& stop = {});
    ShapeResult drawShape(std::shared_ptr<Shape> shape, rgba color);
    void setSeed(std::uint32_t seed);
    // How the shapes of a step are coloured and scored: the alpha range,
    // palette and weights set.
    core::detail::ColorRule colorRule() const
    {
        return {m_alphaFit, &m_palette, m_weightPlane.empty() ? nullptr : &m_weighting};
    }
    // The score of the current image from scratch, weighted when weights are set.
    double fullScore() const;
    // The score after the runs are drawn in `color`, before they are.
    double scoreIfDrawn(const std::vector<Scanline>& lines, rgba color) const;

    // One best state per worker, in worker order.
    std::vector<State> getHillClimbState(const StepSettings& settings, const StepHooks& hooks,
                                         const detail::StopFlag& stop = {});

    Bitmap m_target;
    Bitmap m_current;
    double m_currentScore;
    std::atomic<std::uint32_t> m_seedBase;
    std::atomic<std::uint32_t> m_seedCounter;
    std::atomic<std::uint32_t> m_threadLimit{0};
    pixel::AlphaFit m_alphaFit; // off: every shape the step's alpha
    std::vector<rgba> m_palette; // empty: any colour
    // Four equal bytes a pixel (pixel/weighted_p.h); empty: every pixel once.
    std::vector<std::uint8_t> m_weightPlane;
    pixel::Weighting m_weighting{};
    // The placement chances of the tiles (core/weightedplacement_p.h),
    // measured before each step of a weighted run.
    std::vector<std::uint32_t> m_placementChances;
    // A search of the library's own creator goes back to wait for a thread
    // after this many candidates or mutations when another search waits.
    std::uint32_t m_batch = 16;
    // Called by a thread after each batch it ran of a search, once the
    // search is put back or over (tests slow a thread down with it);
    // empty: nothing.
    std::function<void(std::uint32_t thread, std::uint32_t search)> m_afterBatch;

private:
    // The threads that run the searches of a step, made at the first step
    // that needs them and kept until the model goes.
    detail::WorkerPool& pool(std::uint32_t threads, std::uint32_t searchThreads);
    core::detail::DraftChannel* channels(std::uint32_t count);

    std::unique_ptr<detail::WorkerPool> m_pool;
    std::unique_ptr<core::detail::DraftChannel[]> m_channels;
    std::uint32_t m_channelCount = 0;
    detail::ThreadBudget m_budget;
};

} // namespace primova
