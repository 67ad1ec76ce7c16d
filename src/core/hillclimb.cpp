// SPDX-License-Identifier: MIT
// hillclimb.cpp - one worker's search: a random phase, then a strict climb.
//
// The order of creator, setup and mutate calls fixes the order of random
// draws, so it must not change: the same thread seed has to give the same
// state bit for bit.
//
// Two paths give the same results. A caller's shape creator gets the plain
// path of States, exactly its calls. The library's own creator is recognised
// by type, and the search then works on plain shape values of each kind: the
// same draws (the kind, setup, mutate), undo by copying fields, runs in one
// reused buffer, and a shared Shape with its slots made only for the result.
// Either path scores with the caller's energy function, or, when there is
// none, with the default energy computed without a scratch image. With the
// default energy, the value path can also hand its scoring to threads that
// have no search left (drafts.h): the same shapes, scored elsewhere, read
// back in order.
#include <primova/core/hillclimb.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include <primova/shape/shapemutator.h>
#include <primova/shape/shapes.h>

#include "commonutil/randomsource.h"
#include "commonutil/wait.h"
#include "core/drafts.h"
#include "core/scoring.h"
#include "core/search.h"
#include "core/shapevalues.h"
#include "fatal.h"
#include "rasterizer/rasterizeinto.h"
#include "shape/defaultcreator.h"

namespace primova {
namespace core {
namespace detail {
namespace {

using primova::detail::bindDefaultSlots;
using primova::detail::ClipBounds;
using primova::detail::DefaultShapeCreator;
using primova::detail::drawShapeKind;
using primova::detail::rasterizeInto;

// How long the oldest draft may stay with a helper before its search scores
// it too: a few scores' time.
constexpr std::chrono::microseconds oldestPatience{20};

// Scores run lists: with the caller's energy function, or without one by
// the buffer-free default energy.
struct Scoring {
    const EnergyFunction* energy; // null: the default energy
    const Bitmap& target;
    const Bitmap& current;
    Bitmap* buffer;
    double score;
    const KernelSet& kernels;

    double operator()(const std::vector<Scanline>& lines, std::uint8_t alpha, RunOverlap overlap) const
    {
        if (!energy)
            return energyWithoutBuffer(target, current, lines, alpha, score, overlap, kernels);
        return (*energy)(lines, alpha, target, current, *buffer, score);
    }
};

// ---- The plain path: States, the creator's shapes and their slots. ----

void scoreState(State& state, const Scoring& scoring)
{
    const std::vector<Scanline> lines = state.m_shape->rasterize(*state.m_shape);
    state.m_score = scoring(lines, state.m_alpha, RunOverlap::Unknown);
}

// candidateCount + 2 random shapes; the first is always replaced by the one
// of pass 0, later ones win only when strictly lower.
State bestRandomState(const ShapeCreator& shapeCreator, std::uint8_t alpha, std::uint32_t candidateCount,
                      const Scoring& scoring)
{
    State best(shapeCreator(), alpha);
    scoreState(best, scoring);
    double bestEnergy = best.m_score;
    for (std::uint64_t i = 0; i <= candidateCount; ++i) {
        State candidate(shapeCreator(), alpha);
        scoreState(candidate, scoring);
        if (i == 0 || bestEnergy > candidate.m_score) {
            best = candidate;
            bestEnergy = candidate.m_score;
        }
    }
    return best;
}

// Keeps a mutation only when it strictly lowers the energy. A NaN energy is a
// failure too, so a NaN-producing energy cannot keep the climb going forever.
State climb(const State& start, std::uint32_t mutationLimit, const Scoring& scoring)
{
    State working(start);
    State result(start);
    double bestEnergy = result.m_score;
    if (mutationLimit == 0)
        return result;

    std::uint32_t failures = 0;
    do {
        const State undo = working.mutate();
        scoreState(working, scoring);
        const double e = working.m_score;
        if (!(e < bestEnergy)) {
            working = undo;
            ++failures;
        } else {
            result = working;
            bestEnergy = e;
            failures = 0;
        }
    } while (failures != mutationLimit);
    return result;
}

// ---- The value path, for the default shape creator. ----

class ValueSearch {
public:
    ValueSearch(const DefaultShapeCreator& creator, std::uint8_t alpha, const Scoring& scoring, SharedDrafts* shared,
                DraftChannel* channel)
        : m_creator(creator),
          m_bounds{creator.xMin, creator.yMin, creator.xMax, creator.yMax},
          m_alpha(alpha),
          m_scoring(scoring),
          m_shared(shared),
          m_channel(channel)
    {
        if (m_channel)
            m_next = m_tail = m_channel->published.load(std::memory_order_relaxed);
    }

    State run(std::uint32_t candidateCount, std::uint32_t mutationLimit)
    {
        ShapeTypes bestKind = RECTANGLE;
        double bestEnergy = 0.0;
        if (m_scoring.energy) {
            // A caller's energy function sees every call, the first
            // candidate's too.
            bestKind = placeCandidate();
            keepCandidate(bestKind);
            bestEnergy = m_candidateScore;
        } else {
            // The first candidate is always replaced by the one of pass 0, so
            // with the default energy (which has no effects) only its draws
            // matter.
            placeCandidateDraws(m_candidates);
        }
        const std::uint64_t count = std::uint64_t(candidateCount) + 1;
        if (m_channel) {
            sharedRandomPhase(count, bestKind, bestEnergy);
        } else {
            for (std::uint64_t i = 0; i < count; ++i) {
                const ShapeTypes kind = placeCandidate();
                if (i == 0 || bestEnergy > m_candidateScore) {
                    keepCandidate(kind);
                    bestKind = kind;
                    bestEnergy = m_candidateScore;
                }
            }
        }
        return withKind(bestKind, [&](auto* kind) { return climb(kind, bestEnergy, mutationLimit); });
    }

private:
    template <typename T>
    double scoreOf(const T& shape)
    {
        const bool disjoint = rasterizeInto(shape, m_bounds, m_lines, m_raster);
        return m_scoring(m_lines, m_alpha, disjoint ? RunOverlap::Disjoint : RunOverlap::Unknown);
    }

    // The creator's kind draw, then setup's draws, into one value per kind.
    ShapeTypes placeCandidateDraws(ShapeValues& values)
    {
        const ShapeTypes kind = drawShapeKind(m_creator.types);
        withKind(kind, [&](auto* type) {
            auto& shape = values.get(type);
            makeFresh(shape);
            setup(shape, m_bounds.xMin, m_bounds.yMin, m_bounds.xMax, m_bounds.yMax);
        });
        return kind;
    }

    // The draws, then the score.
    ShapeTypes placeCandidate()
    {
        const ShapeTypes kind = placeCandidateDraws(m_candidates);
        m_candidateScore = withKind(kind, [&](auto* type) { return scoreOf(m_candidates.get(type)); });
        return kind;
    }

    void keepCandidate(ShapeTypes kind)
    {
        withKind(kind, [&](auto* type) { copyGeometry(m_best.get(type), m_candidates.get(type)); });
    }

    template <typename T>
    void mutateShape(T& shape) const
    {
        mutate(shape, m_bounds.xMin, m_bounds.yMin, m_bounds.xMax, m_bounds.yMax);
    }

    // ---- Drafts shared with helping threads. ----
    //
    // m_tail is the oldest draft whose score has not been used yet, m_next
    // the next draft number; drafts m_tail .. m_next - 1 are outstanding.
    // When none is outstanding the search is where a search scoring alone
    // would be, and it scores alone for as long as nobody helps.

    DraftSlot& slotOf(std::uint64_t draft) { return m_channel->slots[draft % draftSlots]; }

    bool slotFree(std::uint64_t draft)
    {
        return draft < draftSlots ||
               slotOf(draft).done.load(std::memory_order_acquire) == draft - draftSlots + 1;
    }

    std::uint32_t helpers() const { return m_shared->helpers.load(std::memory_order_relaxed); }

    // How many drafts may be outstanding: two for each helper and for this
    // thread, so nobody waits for the oldest to be read, within the slots.
    std::uint64_t window() const { return std::min<std::uint64_t>(draftSlots, 2 * std::uint64_t(helpers()) + 2); }

    void publish() { m_channel->published.store(++m_next, std::memory_order_release); }

    bool oldestDone() { return slotOf(m_tail).done.load(std::memory_order_acquire) == m_tail + 1; }

    // Scores one unclaimed draft of this search, or, when all are claimed,
    // waits a moment (the caller then looks for finished drafts and room for
    // new ones). When the oldest draft has been in a helper's hands for long,
    // scores it here as well, so that a helper the system has paused never
    // holds the search up: returns true with that score in `energy`.
    bool scoreOneOrTakeOldest(double& energy)
    {
        std::uint64_t draft;
        if (claimDraft(*m_channel, draft)) {
            scoreDraft(slotOf(draft), draft, m_shared->scoring);
            return false;
        }
        for (int i = 0; i < 16; ++i)
            primova::detail::cpuRelax();
        if (oldestDone())
            return false;
        if (m_waitingFor != m_tail) {
            m_waitingFor = m_tail;
            m_waits = 0;
            m_waitingSince = std::chrono::steady_clock::now();
            return false;
        }
        if (++m_waits % 64 != 0 || std::chrono::steady_clock::now() - m_waitingSince < oldestPatience)
            return false;
        DraftSlot& slot = slotOf(m_tail);
        energy = withKind(slot.kind, [&](auto* kind) { return scoreOf(slot.shapes.get(kind)); });
        return true;
    }

    // The random phase over shared drafts: `count` candidates, read in
    // order with the rule of the plain loop.
    void sharedRandomPhase(std::uint64_t count, ShapeTypes& bestKind, double& bestEnergy)
    {
        std::uint64_t produced = 0, used = 0;
        const auto use = [&](ShapeTypes kind, ShapeValues& values, double energy) {
            if (used == 0 || bestEnergy > energy) {
                withKind(kind, [&](auto* type) { copyGeometry(m_best.get(type), values.get(type)); });
                bestKind = kind;
                bestEnergy = energy;
            }
            ++used;
        };
        while (used < count) {
            while (m_tail < m_next && oldestDone()) {
                DraftSlot& slot = slotOf(m_tail++);
                use(slot.kind, slot.shapes, slot.energy);
            }
            if (used == count)
                break;
            if (m_tail == m_next && (helpers() == 0 || !slotFree(m_next))) {
                const ShapeTypes kind = placeCandidate();
                ++produced;
                use(kind, m_candidates, m_candidateScore);
                continue;
            }
            while (produced < count && m_next - m_tail < window() && slotFree(m_next)) {
                DraftSlot& slot = slotOf(m_next);
                slot.kind = placeCandidateDraws(slot.shapes);
                ++produced;
                publish();
            }
            double energy;
            if (scoreOneOrTakeOldest(energy)) {
                DraftSlot& slot = slotOf(m_tail++);
                use(slot.kind, slot.shapes, energy);
            }
        }
    }

    // An improving draft was found: the drafts after it are not wanted.
    // Takes back those nobody has claimed (helpers holding the others let go
    // of their slots when they finish), and skips them all.
    void dropOutstanding()
    {
        std::uint64_t claimed = m_channel->claimed.load(std::memory_order_relaxed);
        while (claimed < m_next && !m_channel->claimed.compare_exchange_weak(claimed, m_next,
                                                                             std::memory_order_acq_rel,
                                                                             std::memory_order_relaxed)) {
        }
        for (std::uint64_t draft = claimed; draft < m_next; ++draft)
            slotOf(draft).done.store(draft + 1, std::memory_order_release);
        m_tail = m_next;
    }

    // Keeps a mutation only when it strictly lowers the energy. A NaN energy
    // is a failure too, so a NaN-producing energy cannot keep the climb going
    // forever.
    template <typename T>
    State climb(T* type, double bestEnergy, std::uint32_t mutationLimit)
    {
        const T& start = m_best.get(type);
        T working, result, undo;
        copyGeometry(working, start);
        copyGeometry(result, start);
        std::uint32_t failures = 0;
        // Shared drafts: mutations of `working` as if each earlier one
        // failed. The generator is copied when a run of drafts starts, so an
        // improving draft can be made again from there: the number of draws
        // per mutation varies, so only redoing the mutations finds the
        // generator's state after it.
        std::uint64_t runStart = 0;
        const ShapeTypes kind = working.getType();
        while (failures != mutationLimit) {
            if (!m_channel) {
                climbAlone(working, result, undo, bestEnergy, failures);
                continue;
            }
            if (m_tail < m_next && oldestDone()) {
                useOldest(slotOf(m_tail).energy, working, result, runStart, bestEnergy, failures);
                continue;
            }
            if (m_tail == m_next) {
                if (helpers() == 0 || !slotFree(m_next)) {
                    climbAlone(working, result, undo, bestEnergy, failures);
                    continue;
                }
                m_runGenerator = commonutil::threadGenerator();
                runStart = m_next;
            }
            // Never more drafts than failures left before the limit: the
            // climb then ends exactly when the last one is used.
            const std::uint64_t limit = std::min<std::uint64_t>(window(), mutationLimit - failures);
            while (m_next - m_tail < limit && slotFree(m_next)) {
                DraftSlot& slot = slotOf(m_next);
                slot.kind = kind;
                T& draft = slot.shapes.get(type);
                copyGeometry(draft, working);
                mutateShape(draft);
                publish();
            }
            double energy;
            if (scoreOneOrTakeOldest(energy))
                useOldest(energy, working, result, runStart, bestEnergy, failures);
        }
        // Only the result becomes a shared shape with the creator's slots.
        std::shared_ptr<T> shape = std::make_shared<T>(result);
        bindDefaultSlots(*shape, m_bounds.xMin, m_bounds.yMin, m_bounds.xMax, m_bounds.yMax);
        State state;
        state.m_score = bestEnergy;
        state.m_alpha = m_alpha;
        state.m_shape = std::move(shape);
        return state;
    }

    // One mutation scored here, as a search alone does it.
    template <typename T>
    void climbAlone(T& working, T& result, T& undo, double& bestEnergy, std::uint32_t& failures)
    {
        copyGeometry(undo, working);
        mutateShape(working);
        const double e = scoreOf(working);
        if (!(e < bestEnergy)) {
            copyGeometry(working, undo);
            ++failures;
        } else {
            copyGeometry(result, working);
            bestEnergy = e;
            failures = 0;
        }
    }

    // The oldest draft scored `energy`: a failed mutation, or one that
    // improves and becomes the working shape and the result, with the
    // generator brought to where it stood after making it.
    template <typename T>
    void useOldest(double energy, T& working, T& result, std::uint64_t runStart, double& bestEnergy,
                   std::uint32_t& failures)
    {
        if (!(energy < bestEnergy)) {
            ++failures;
            ++m_tail;
            return;
        }
        const std::uint64_t draft = m_tail;
        dropOutstanding();
        commonutil::threadGenerator() = m_runGenerator;
        T remade;
        for (std::uint64_t i = runStart; i <= draft; ++i) {
            copyGeometry(remade, working);
            mutateShape(remade);
        }
        copyGeometry(working, remade);
        copyGeometry(result, remade);
        bestEnergy = energy;
        failures = 0;
    }

    const DefaultShapeCreator& m_creator;
    const ClipBounds m_bounds;
    const std::uint8_t m_alpha;
    const Scoring& m_scoring;
    SharedDrafts* const m_shared;
    DraftChannel* const m_channel;
    std::uint64_t m_tail = 0;
    std::uint64_t m_next = 0;
    std::uint64_t m_waitingFor = ~std::uint64_t(0);
    std::uint32_t m_waits = 0;
    std::chrono::steady_clock::time_point m_waitingSince;
    std::mt19937 m_runGenerator;
    ShapeValues m_candidates;
    ShapeValues m_best;
    double m_candidateScore = 0.0;
    std::vector<Scanline> m_lines;
    primova::detail::RasterScratch m_raster;
};

} // namespace

State searchBestState(const ShapeCreator& shapeCreator, std::uint32_t alpha, std::uint32_t candidateCount,
                      std::uint32_t mutationLimit, const Bitmap& target, const Bitmap& current, Bitmap* buffer,
                      double score, const EnergyFunction& energyFunction, SharedDrafts* shared,
                      DraftChannel* channel)
{
    const std::uint8_t a = static_cast<std::uint8_t>(alpha & 0xffu);
    // A copy of the caller's function, as the search is defined to use.
    const EnergyFunction energy = energyFunction;
    if (energy)
        PRIMOVA_CHECK(buffer != nullptr);
    const Scoring scoring{energy ? &energy : nullptr, target, current, buffer, score, activeKernels()};
    // Only the default energy may be scored by other threads and ahead of
    // need: a caller's function sees exactly the calls of a search alone.
    if (energy || !shared)
        channel = nullptr;
    if (const DefaultShapeCreator* creator = shapeCreator.target<DefaultShapeCreator>())
        return ValueSearch(*creator, a, scoring, shared, channel).run(candidateCount, mutationLimit);
    const State best = bestRandomState(shapeCreator, a, candidateCount, scoring);
    return climb(best, mutationLimit, scoring);
}

} // namespace detail

State bestHillClimbState(const ShapeCreator& shapeCreator, std::uint32_t alpha, std::uint32_t candidateCount,
                         std::uint32_t mutationLimit, const Bitmap& target, const Bitmap& current, Bitmap& buffer,
                         double score, const EnergyFunction& energyFunction)
{
    return detail::searchBestState(shapeCreator, alpha, candidateCount, mutationLimit, target, current, &buffer,
                                   score, energyFunction);
}

} // namespace core
} // namespace primova
