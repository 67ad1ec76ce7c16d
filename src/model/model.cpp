// SPDX-License-Identifier: MIT
// model.cpp - the model: images, running score and the parallel step.
//
// A step is reproducible whatever the thread timing: every worker's seed is
// fixed on the calling thread before it starts, workers write only their own
// scratch image (if any) and random source, which move with them from
// thread to thread (a search is taken up batch by batch), and results are
// combined in worker order. A step whose stop flag is set before its searches are over
// gives up with nothing changed: the seed counter goes back, and nothing
// has been drawn yet.
#include <primova/model/model.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <exception>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <stdexcept>
#include <thread>
#include <utility>

#include <primova/bitmap/drawlines.h>
#include <primova/commonutil.h>
#include <primova/core/colorfit.h>
#include <primova/core/difference.h>
#include <primova/core/hillclimb.h>

#include "commonutil/randomsource_p.h"
#include "core/scoring_p.h"
#include "core/search_p.h"
#include "core/weightedplacement_p.h"
#include "commonutil/wait_p.h"
#include "core/drafts_p.h"
#include "fatal_p.h"
#include "model/modelimpl_p.h"
#include "model/searchqueue_p.h"
#include "model/threadbudget_p.h"

namespace primova {

PixelCopy::PixelCopy(const Bitmap& source)
    : m_store(new std::uint8_t[source.size()]),
      m_bitmap(source.getWidth(), source.getHeight(), m_store.get())
{
    if (source.size() != 0)
        std::memcpy(m_store.get(), source.data(), source.size());
}

namespace {

void copyPixels(Bitmap& destination, const Bitmap& source)
{
    if (source.size() != 0)
        std::memcpy(destination.data(), source.data(), source.size());
}

} // namespace

ModelImpl::ModelImpl(const Bitmap& target)
    : m_target(target),
      m_current(target.getWidth(), target.getHeight(), commonutil::getAverageImageColor(target)),
      m_currentScore(core::differenceFull(m_target, m_current)),
      m_seedBase(0),
      m_seedCounter(0)
{
}

ModelImpl::ModelImpl(const Bitmap& target, const Bitmap& startImage)
    : m_target(target),
      m_current(startImage),
      m_currentScore(core::differenceFull(m_target, m_current)),
      m_seedBase(0),
      m_seedCounter(0)
{
}

void ModelImpl::reset(rgba color)
{
    m_current.fill(color);
    m_currentScore = fullScore();
}

double ModelImpl::fullScore() const
{
    if (m_weightPlane.empty())
        return core::differenceFull(m_target, m_current);
    const std::uint64_t total =
        pixel::weightedDifferenceTotal(m_target.data(), m_current.data(), m_weightPlane.data(), m_target.pixels());
    return pixel::weightedScoreOfTotal(m_weighting, total);
}

double ModelImpl::scoreIfDrawn(const std::vector<Scanline>& lines, rgba color) const
{
    return core::detail::scoreDrawn(m_target, m_current, lines, color, m_currentScore,
                                    core::detail::RunOverlap::Unknown, colorRule().weights);
}

void ModelImpl::setSeed(std::uint32_t seed)
{
    m_seedBase.store(seed);
}

ModelImpl::~ModelImpl()
{
    // In a child forked after a step the pool's threads do not exist: there
    // is nothing to join, so the pool is let go without being destroyed.
    if (m_pool && !m_pool->ownedByThisProcess())
        (void)m_pool.release();
}

detail::WorkerPool& ModelImpl::pool(std::uint32_t threads, std::uint32_t searchThreads)
{
    if (m_pool && !m_pool->ownedByThisProcess())
        (void)m_pool.release();
    // A thread that gave way as a helper cannot take its place back: when a
    // step needs it for a search, the threads are made anew.
    if (!m_pool || m_pool->threads() < threads || m_pool->anyHelperOnlyBelow(searchThreads)) {
        m_pool.reset();
        m_pool = std::make_unique<detail::WorkerPool>(threads);
    }
    return *m_pool;
}

core::detail::DraftChannel* ModelImpl::channels(std::uint32_t count)
{
    if (m_channelCount < count) {
        m_channels.reset(new core::detail::DraftChannel[count]);
        m_channelCount = count;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        m_channels[i].reset();
    return m_channels.get();
}

std::vector<State> ModelImpl::getHillClimbState(const StepSettings& settings, const StepHooks& hooks,
                                                const detail::StopFlag& stop)
{
    if (!m_weightPlane.empty() && m_weighting.smallest != m_weighting.largest) {
        m_weighting.chancesWide = core::detail::measurePlacement(
            pixel::planeOf(m_target), pixel::planeOf(m_current), m_weighting.plane, m_target.getWidth(),
            m_target.getHeight(), pixel::activeWeightedKernels(), m_placementChances);
        m_weighting.chances = m_placementChances.data();
    }
    const std::uint32_t threadCount = settings.threadCount;
    const ShapeCreator& shapeCreator = hooks.shapeCreator;
    const core::EnergyFunction& energyFunction = hooks.energyFunction;
    // The platform is asked only when it matters: the query reads a file on
    // some systems.
    const std::uint32_t n = threadCount != 0 ? threadCount : workerCount(0, std::thread::hardware_concurrency());
    const std::uint32_t limit = m_threadLimit.load();
    const std::uint32_t hardware = limit != 0 ? limit : workerCount(0, std::thread::hardware_concurrency());

    // Searches of the library's own placement and energy can share their
    // scoring, so every thread is of use whatever the number of searches;
    // other searches run one per thread.
    const std::optional<detail::Placement>& placement = hooks.placement;
    const bool shareable = placement && !energyFunction;
    const std::uint32_t threads = shareable ? hardware : std::min(hardware, n);

    // Workers only read the images. With the default energy nobody can see
    // a scratch image, so the workers score without one; a caller's energy
    // function gets a scratch image per search.
    const core::detail::SearchImages images{m_target, m_current, nullptr, m_currentScore};

    // Every seed is fixed, in search order, before any search starts: which
    // thread runs a search never matters.
    std::vector<std::uint32_t> seeds(n);
    const std::uint32_t counterBefore = m_seedCounter.load();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t base = m_seedBase.load();
        seeds[i] = base + m_seedCounter.fetch_add(1);
    }

    std::vector<State> states(n);
    bool failed = false;
    bool cancelled = false;
    // Searches run on the calling thread too, which lends them this
    // thread's generator: the caller's own random sequence is put back
    // afterwards.
    std::mt19937& generator = commonutil::threadGenerator();
    const std::mt19937 callersGenerator = generator;
    if (threads <= 1) {
        for (std::uint32_t i = 0; i < n && !cancelled; ++i) {
            try {
                core::detail::SearchTask task(placement ? &*placement : nullptr, shapeCreator, energyFunction,
                                              settings.search, images, seeds[i]);
                task.advance(nullptr, 0, nullptr, stop);
                states[i] = task.result();
            } catch (const Cancelled&) {
                cancelled = true;
            } catch (...) {
                failed = true;
            }
        }
    } else {
        const std::uint32_t active = m_budget.threads(threads, shareable ? std::min(threads, n) : threads);
        detail::WorkerPool& workers = pool(threads, std::min(threads, n));
        core::detail::SharedDrafts shared;
        if (shareable) {
            shared.channels = channels(threads);
            shared.channelCount = threads;
            shared.scoring = {&m_target, &m_current, images.score, settings.search.alpha, placement->bounds,
                              settings.search.colors,
                              &core::detail::activeKernels()};
        }
        // A search is made by the first thread that takes it up.
        std::vector<std::optional<core::detail::SearchTask>> tasks(n);
        detail::SearchQueue queue(n);
        std::atomic<bool> anyFailed{false};
        std::atomic<bool> anyCancelled{false};
        std::atomic<std::uint32_t> preempted{0};
        std::atomic<std::uint32_t> napping{0};
        const std::uint32_t batch = m_batch;
        const auto& afterBatch = m_afterBatch;
        // One batch of a waiting search on this thread; false when none waits.
        const auto carryOne = [&](std::uint32_t thread) {
            std::uint32_t i;
            if (!queue.take(i))
                return false;
            bool over = true;
            try {
                if (!tasks[i])
                    tasks[i].emplace(placement ? &*placement : nullptr, shapeCreator, energyFunction, settings.search,
                                     images, seeds[i], shareable ? &shared : nullptr);
                over = tasks[i]->advance(shareable ? &shared.channels[thread] : nullptr, batch, &queue.waiting(),
                                         stop);
                if (over)
                    states[i] = tasks[i]->result();
            } catch (const Cancelled&) {
                anyCancelled.store(true);
            } catch (...) {
                anyFailed.store(true);
            }
            if (!over)
                queue.putBack(i);
            // The last search wakes the helpers that nap, so the step
            // ends at once.
            else if (queue.finish(i) && napping.load() != 0)
                detail::wakeAll(queue.finished());
            if (afterBatch)
                afterBatch(thread, i);
            return true;
        };
        const std::function<void(std::uint32_t)> job = [&](std::uint32_t thread) {
            const std::uint64_t switches = detail::involuntarySwitches();
            bool counted = false;
            const auto leave = [&] {
                if (!counted && detail::involuntarySwitches() != switches) {
                    preempted.fetch_add(1, std::memory_order_relaxed);
                    counted = true;
                }
            };
            // Threads beyond the searches only help, and only with cores
            // nobody else wants: a search must never wait for its core
            // because of them.
            const bool helperOnly = shareable && thread >= n;
            if (helperOnly)
                workers.becomeHelperOnly(thread);
            const auto allFinished = [&] { return queue.allFinished(); };
            const auto searchWaits = [&] { return !helperOnly && queue.waiting().load() != 0; };
            bool helping = false;
            for (;;) {
                if (!helperOnly && carryOne(thread)) {
                    if (helping) {
                        shared.helpers.fetch_sub(1);
                        helping = false;
                    }
                    continue;
                }
                if (allFinished())
                    return leave();
                if (!shareable) {
                    // Only the caller waits: its return ends the step. A
                    // search put back is taken up again by the thread that
                    // put it back, if nobody else does.
                    if (thread != 0)
                        return leave();
                    detail::waitUntil([&] { return allFinished() || searchWaits(); }, std::chrono::microseconds(50));
                    continue;
                }
                // No search waits: score drafts for those under way.
                if (!helping) {
                    shared.helpers.fetch_add(1);
                    helping = true;
                }
                std::uint32_t first = thread;
                // Looking at every channel reads lines the searches write:
                // look only every few pauses.
                const auto workOrEnd = [&] {
                    for (int i = 0; i < 32; ++i)
                        detail::cpuRelax();
                    return allFinished() || searchWaits() || core::detail::anyDraftWaiting(shared);
                };
                if (core::detail::helpWithOneDraft(shared, first) ||
                    detail::spinFor(workOrEnd, std::chrono::microseconds(1000)))
                    continue;
                // Nothing to do for a while (a search's thread is paused):
                // nap, until the step ends or new drafts may have come. Pool
                // threads nap outside the step, which can then end without
                // them; the caller is woken by the last search.
                if (thread != 0) {
                    leave();
                    if (!workers.napOutside(std::chrono::microseconds(50)))
                        return;
                    continue;
                }
                napping.fetch_add(1);
                const std::uint32_t seen = queue.finished().load();
                if (seen != n)
                    detail::sleepWhileFor(queue.finished(), seen, std::chrono::microseconds(50));
                napping.fetch_sub(1);
            }
        };
        workers.run(active, job);
        m_budget.record(preempted.load());
        failed = anyFailed.load();
        cancelled = anyCancelled.load();
    }
    generator = callersGenerator;
    if (failed)
        PRIMOVA_CHECK(0 && "Encountered exception when getting hill climb state");
    // Read once more after the searches: a flag set as they end still keeps
    // the step from being drawn.
    if (cancelled || stop.requested()) {
        m_seedCounter.store(counterBefore);
        throw Cancelled();
    }
    return states;
}

std::vector<ShapeResult> ModelImpl::step(const StepSettings& settings, const StepHooks& hooks,
                                         const detail::StopFlag& stop)
{
    const std::uint8_t alpha = settings.search.alpha;
    const core::detail::ColorRule& colors = settings.search.colors;
    if ((colors.alphaFit.on() || colors.fromPalette() || colors.weights) && hooks.energyFunction)
        throw std::invalid_argument(
            "primova::Model::step: an alpha range, a palette or weights need the library's own energy");
    const ShapeAcceptancePreconditionFunction& acceptancePrecondition = hooks.acceptancePrecondition;
    const std::vector<State> states = getHillClimbState(settings, hooks, stop);
    if (states.empty())
        PRIMOVA_CHECK(0 && "Failed to get a hill climb state");

    // Ties go to the lowest worker index.
    std::size_t winner = 0;
    for (std::size_t i = 1; i < states.size(); ++i)
        if (states[i].m_score < states[winner].m_score)
            winner = i;

    const std::shared_ptr<Shape> shape = states[winner].m_shape;
    const std::vector<Scanline> lines = shape->rasterize(*shape);
    const rgba color = core::detail::fitShapeColor(m_target, m_current, lines, alpha, settings.search.colors,
                                                          m_currentScore);

    if (!acceptancePrecondition) {
        // The default rule sees only the two scores: score the drawn shape
        // first, and draw it only when it is kept. No snapshot is needed.
        const double newScore = scoreIfDrawn(lines, color);
        if (!(m_currentScore > newScore))
            return {};
        drawLines(m_current, color, lines);
        m_currentScore = newScore;
        return {ShapeResult{newScore, color, shape}};
    }

    // Weighted, the score is taken before drawing, as the default rule does.
    const double weightedScore = colors.weights ? scoreIfDrawn(lines, color) : 0.0;
    PixelCopy before(m_current);
    drawLines(m_current, color, lines);
    const double newScore = colors.weights ? weightedScore
                                           : core::differencePartial(m_target, before.bitmap(), m_current,
                                                                     m_currentScore, lines);

    bool accepted;
    try {
        accepted = acceptancePrecondition(m_currentScore, newScore, *shape, lines, color, before.bitmap(), m_current,
                                          m_target);
    } catch (...) {
        // Leave the model as it was, so the caller can go on after handling it.
        copyPixels(m_current, before.bitmap());
        throw;
    }

    if (!accepted) {
        copyPixels(m_current, before.bitmap());
        return {};
    }
    m_currentScore = newScore;
    return {ShapeResult{newScore, color, shape}};
}

ShapeResult ModelImpl::drawShape(std::shared_ptr<Shape> shape, rgba color)
{
    const std::vector<Scanline> lines = shape->rasterize(*shape);
    if (!m_weightPlane.empty()) {
        m_currentScore = scoreIfDrawn(lines, color);
        drawLines(m_current, color, lines);
        return ShapeResult{m_currentScore, color, std::move(shape)};
    }
    PixelCopy before(m_current);
    drawLines(m_current, color, lines);
    m_currentScore = core::differencePartial(m_target, before.bitmap(), m_current, m_currentScore, lines);
    return ShapeResult{m_currentScore, color, std::move(shape)};
}

Model::Model(const Bitmap& target) : m_impl(std::make_unique<ModelImpl>(target)) {}

Model::Model(const Bitmap& target, const Bitmap& startImage)
    : m_impl(std::make_unique<ModelImpl>(target, startImage))
{
}

Model::~Model() = default;

void Model::reset(rgba color)
{
    m_impl->reset(color);
}

std::vector<ShapeResult> Model::step(const ShapeCreator& shapeCreator, std::uint8_t alpha,
                                     std::uint32_t candidateCount, std::uint32_t mutationLimit,
                                     std::uint32_t threadCount, const core::EnergyFunction& energyFunction,
                                     const ShapeAcceptancePreconditionFunction& acceptancePrecondition)
{
    // The step's own copies of the creator and the energy function, which
    // every search calls.
    return m_impl->step({{alpha, candidateCount, mutationLimit, m_impl->colorRule()}, threadCount},
                        {shapeCreator, energyFunction, acceptancePrecondition});
}

std::vector<ShapeResult> Model::step(const ShapeCreator& shapeCreator, std::uint8_t alpha,
                                     std::uint32_t candidateCount, std::uint32_t mutationLimit,
                                     std::uint32_t threadCount, const core::EnergyFunction& energyFunction,
                                     const ShapeAcceptancePreconditionFunction& acceptancePrecondition,
                                     const std::atomic<bool>& stop)
{
    return m_impl->step({{alpha, candidateCount, mutationLimit, m_impl->colorRule()}, threadCount},
                        {shapeCreator, energyFunction, acceptancePrecondition}, detail::StopFlag(stop));
}

ShapeResult Model::drawShape(std::shared_ptr<Shape> shape, rgba color)
{
    return m_impl->drawShape(std::move(shape), color);
}

std::uint32_t Model::getWidth() const
{
    return m_impl->m_target.getWidth();
}

std::uint32_t Model::getHeight() const
{
    return m_impl->m_target.getHeight();
}

Bitmap& Model::getTarget()
{
    return m_impl->m_target;
}

const Bitmap& Model::getTarget() const
{
    return m_impl->m_target;
}

Bitmap& Model::getCurrent()
{
    return m_impl->m_current;
}

const Bitmap& Model::getCurrent() const
{
    return m_impl->m_current;
}

double Model::getCurrentScore() const
{
    return m_impl->m_currentScore;
}

void Model::setSeed(std::uint32_t seed)
{
    m_impl->setSeed(seed);
}

void Model::setAlphaRange(std::optional<core::AlphaRange> range)
{
    if (range && (range->min == 0 || range->min > range->max))
        throw std::invalid_argument("primova::Model::setAlphaRange: the range must be 1 <= min <= max");
    if (range && !m_impl->m_palette.empty())
        throw std::invalid_argument("primova::Model::setAlphaRange: palette colours take the step's alpha; clear the palette first");
    m_impl->m_alphaFit = range ? pixel::AlphaFit{range->min, range->max} : pixel::AlphaFit{};
}

void Model::setPalette(std::vector<rgba> palette)
{
    if (!palette.empty() && m_impl->m_alphaFit.on())
        throw std::invalid_argument("primova::Model::setPalette: a palette takes the step's alpha; clear the alpha range first");
    m_impl->m_palette = std::move(palette);
}

void Model::setWeights(std::vector<std::uint8_t> weights)
{
    static_assert(maxPixelWeight == pixel::maxWeight, "the weights' limit is the kernels'");
    ModelImpl& m = *m_impl;
    const std::size_t pixels = m.m_target.pixels();
    if (!weights.empty() && weights.size() != pixels)
        throw std::invalid_argument("primova::Model::setWeights: " + std::to_string(weights.size()) +
                                    " weights for " + std::to_string(pixels) + " pixels");
    std::uint64_t total = 0;
    std::uint32_t smallest = maxPixelWeight, largest = 0;
    for (const std::uint8_t w : weights) {
        if (w == 0 || w > maxPixelWeight)
            throw std::invalid_argument("primova::Model::setWeights: a weight of " + std::to_string(w) +
                                        "; give 1 to " + std::to_string(maxPixelWeight));
        total += w;
        smallest = std::min<std::uint32_t>(smallest, w);
        largest = std::max<std::uint32_t>(largest, w);
    }
    m.m_weightPlane.assign(weights.size() * 4, 0);
    for (std::size_t i = 0; i < weights.size(); ++i)
        std::memset(&m.m_weightPlane[4 * i], weights[i], 4);
    m.m_weighting = {{m.m_weightPlane.data(), m.m_target.getWidth()}, total, smallest, largest};
    m.m_currentScore = m.fullScore();
}

void Model::setThreadLimit(std::uint32_t limit)
{
    m_impl->m_threadLimit.store(limit);
}

std::uint32_t Model::getSeedCounter() const
{
    return m_impl->m_seedCounter.load();
}

void Model::setSeedCounter(std::uint32_t counter)
{
    m_impl->m_seedCounter.store(counter);
}

void Model::setCurrentScore(double score)
{
    m_impl->m_currentScore = score;
}

} // namespace primova
