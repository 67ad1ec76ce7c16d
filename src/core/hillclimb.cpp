// SPDX-License-Identifier: MIT
// hillclimb.cpp - one worker's search: a random phase, then a strict climb.
//
// The order of creator, setup and mutate calls fixes the order of random
// draws, so it must not change: the same thread seed has to give the same
// state bit for bit.
//
// The search is written once (randomPhase, climbFrom) over two kinds of
// candidates that give the same results. A caller's shape creator gets
// States, exactly its calls. The library's own placement (placement_p.h)
// makes the search work on plain shape values of each kind: the draws of
// the default creator's shapes (the kind, setup, mutate), undo by copying
// fields, runs in one reused buffer, and a shared Shape with its slots made
// only for the result.
// Either path scores with the caller's energy function, or, when there is
// none, with the default energy computed without a scratch image. With the
// default energy, the value path can also hand its scoring to threads that
// have no search left (drafts_p.h): the same shapes, scored elsewhere, read
// back in order.
//
// A stop flag is read before every candidate and every mutation: a search
// that finds it set throws Cancelled, having taken back the drafts it had
// published and nobody had claimed.
//
// A step's searches are SearchTasks: the value path keeps where it stands
// (phase, counts, shapes) in the search, and the task keeps its generator,
// so a search can pause between candidates or mutations with no draft
// outstanding and go on on another thread with the same draws.
#include <primova/core/hillclimb.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>
#include <random>
#include <vector>

#include <primova/shape/shapemutator.h>
#include <primova/shape/shapes.h>

#include "commonutil/randomsource_p.h"
#include "commonutil/stop_p.h"
#include "commonutil/wait_p.h"
#include "core/drafts_p.h"
#include "core/scoring_p.h"
#include "core/search_p.h"
#include "core/shapevalues_p.h"
#include "core/weightedplacement_p.h"
#include "fatal_p.h"
#include "rasterizer/defaultcreator_p.h"
#include "rasterizer/rasterizeinto_p.h"
#include "shape/placement_p.h"
#include "shape/shapefactory_p.h"

namespace primova {
namespace core {
namespace detail {
namespace {

using primova::detail::bindDefaultSlots;
using primova::detail::ClipBounds;
using primova::detail::drawShapeKind;
using primova::detail::Placement;
using primova::detail::rasterizeInto;
using primova::detail::StopFlag;

// How long the oldest draft may stay with a helper before its search scores
// it too: a few scores' time.
constexpr std::chrono::microseconds oldestPatience{20};

// Scores run lists: with the caller's energy function, or without one by
// the buffer-free default energy.
struct Scoring {
    const EnergyFunction* energy; // null: the default energy
    const SearchImages& images;
    const KernelSet& kernels;
    ColorRule colors; // used only by the default energy

    double operator()(const std::vector<Scanline>& lines, std::uint8_t alpha, RunOverlap overlap) const
    {
        if (!energy)
            return energyWithoutBuffer(images.target, images.current, lines, alpha, colors, images.score, overlap,
                                       kernels);
        return (*energy)(lines, alpha, images.target, images.current, *images.buffer, images.score);
    }
};

// ---- The search, written once. ----
//
// A candidate source gives, in order, the energies of the random candidates
// (`left`: how many are still to come, this one included) and keeps the one
// it is told to; a climb gives the energies of successive mutations of its
// working shape and is told whether each one is kept. The rules of the
// search live only here: the first candidate always gives way to the one of
// pass 0, later ones win only when strictly lower, and a mutation is kept
// only when it strictly lowers the energy. A NaN energy is a failure too, so
// a NaN-producing energy cannot keep the climb going forever.

// Both can stop at the top of a candidate or a mutation, when `pause` says
// so, and go on later from their progress: a search carried on by another
// thread makes the same calls in the same order. They return true once
// done.

struct RandomProgress {
    std::uint64_t done = 0; // candidates looked at after the first
    double best = 0.0;
    bool begun = false;
};

struct ClimbProgress {
    double best = 0.0;
    std::uint32_t failures = 0;
};

constexpr auto neverPause = [] { return false; };

template <typename Source, typename Pause>
bool randomPhase(Source& source, std::uint64_t count, RandomProgress& p, const StopFlag& stop, Pause&& pause)
{
    if (!p.begun) {
        stop.check();
        p.best = source.first();
        p.begun = true;
    }
    for (; p.done < count; ++p.done) {
        if (pause())
            return false;
        stop.check();
        const double energy = source.candidate(count - p.done);
        if (p.done == 0 || p.best > energy) {
            source.keepCandidate();
            p.best = energy;
        }
    }
    return true;
}

template <typename Climb, typename Pause>
bool climbFrom(Climb& climb, ClimbProgress& p, std::uint32_t mutationLimit, const StopFlag& stop, Pause&& pause)
{
    while (p.failures != mutationLimit) {
        if (pause())
            return false;
        stop.check();
        const double energy = climb.mutation(mutationLimit - p.failures);
        if (!(energy < p.best)) {
            climb.reject();
            ++p.failures;
        } else {
            climb.accept();
            p.best = energy;
            p.failures = 0;
        }
    }
    return true;
}

// ---- A caller's creator: States, the creator's shapes and their slots. ----
//
// Exactly the calls a caller may count: one creator call and one setup per
// candidate (the first included), a clone for each kept candidate, and for
// each mutation the undo copy, the mutate slot, and one more clone when it is
// undone or kept.

void scoreState(State& state, const Scoring& scoring)
{
    const std::vector<Scanline> lines = state.m_shape->rasterize(*state.m_shape);
    state.m_score = scoring(lines, state.m_alpha, RunOverlap::Unknown);
}

class StateSource {
public:
    StateSource(const ShapeCreator& creator, std::uint8_t alpha, const Scoring& scoring)
        : m_creator(creator), m_alpha(alpha), m_scoring(scoring)
    {
    }

    double first()
    {
        m_best.emplace(m_creator(), m_alpha);
        scoreState(*m_best, m_scoring);
        return m_best->m_score;
    }

    double candidate(std::uint64_t)
    {
        m_candidate.emplace(m_creator(), m_alpha);
        scoreState(*m_candidate, m_scoring);
        return m_candidate->m_score;
    }

    void keepCandidate() { *m_best = *m_candidate; }

    const State& best() const { return *m_best; }

private:
    const ShapeCreator& m_creator;
    const std::uint8_t m_alpha;
    const Scoring& m_scoring;
    std::optional<State> m_best;
    std::optional<State> m_candidate;
};

class StateClimb {
public:
    StateClimb(const State& start, const Scoring& scoring) : m_working(start), m_result(start), m_scoring(scoring) {}

    double mutation(std::uint32_t)
    {
        // Made in place: the undo copy is the only clone of the mutation.
        m_undo.reset(new State(m_working.mutate()));
        scoreState(m_working, m_scoring);
        return m_working.m_score;
    }

    void reject() { m_working = *m_undo; }
    void accept() { m_result = m_working; }

    const State& result() const { return m_result; }

private:
    State m_working;
    State m_result;
    std::unique_ptr<State> m_undo;
    const Scoring& m_scoring;
};

// ---- The library's own placement: plain shape values of each kind. ----

class ValueSearch {
public:
    ValueSearch(const Placement& placement, const SearchSettings& settings, const Scoring& scoring,
                SharedDrafts* shared)
        : m_kinds(placement.kinds),
          m_bounds(placement.bounds),
          m_alpha(settings.alpha),
          m_count(std::uint64_t(settings.candidateCount) + 1),
          m_mutationLimit(settings.mutationLimit),
          m_scoring(scoring),
          m_shared(shared)
    {
    }

    // Goes on with the search on the calling thread, whose generator must
    // be the search's, publishing drafts in `channel` (null: none). With
    // `queued`, pauses once `batch` candidates or mutations are done, no
    // draft is outstanding and *queued says another search waits for a
    // thread; returns true once the search is over.
    bool advance(DraftChannel* channel, std::uint32_t batch, const std::atomic<std::uint32_t>* queued,
                 const StopFlag& stop)
    {
        attach(channel, batch, queued);
        try {
            return searchOn(stop);
        } catch (const Cancelled&) {
            // The channel is left as after an improving draft, so the next
            // search on this thread can use it.
            if (m_channel)
                dropOutstanding();
            throw;
        }
    }

    const State& result() const { return m_result; }

    // ---- The random phase, as a candidate source. ----

    double first()
    {
        if (m_scoring.energy) {
            // A caller's energy function sees every call, the first
            // candidate's too.
            m_candidateKind = placeCandidate();
            keepOwnCandidate();
            return m_candidateScore;
        }
        // The first candidate always gives way to the one of pass 0, so with
        // the default energy (which has no effects) only its draws matter.
        placeCandidateDraws(m_candidates);
        return 0.0;
    }

    // The next candidate: scored here, or, while others help, the oldest of
    // the drafts published ahead (never more than `left`).
    double candidate(std::uint64_t left)
    {
        releaseCurrent();
        for (;;) {
            if (m_tail < m_next && oldestDone()) {
                m_currentIsDraft = true;
                return slotOf(m_tail).energy;
            }
            if (m_tail == m_next && (!m_channel || helpers() == 0 || !slotFree(m_next) || draining())) {
                m_candidateKind = placeCandidate();
                return m_candidateScore;
            }
            while (m_next - m_tail < draftLimit(left) && slotFree(m_next)) {
                DraftSlot& slot = slotOf(m_next);
                slot.kind = placeCandidateDraws(slot.shapes);
                publish();
            }
            double energy;
            if (scoreOneOrTakeOldest(energy)) {
                m_currentIsDraft = true;
                return energy;
            }
        }
    }

    void keepCandidate()
    {
        if (!m_currentIsDraft)
            return keepOwnCandidate();
        DraftSlot& slot = slotOf(m_tail);
        withKind(slot.kind, [&](auto* type) { copyGeometry(m_best.get(type), slot.shapes.get(type)); });
        m_bestKind = slot.kind;
    }

private:
    // The search itself, kept out of advance's try block: where exceptions
    // are carried by JavaScript (the threaded WebAssembly module), every
    // call inside a try block goes through a JavaScript trampoline, and the
    // random phase makes one per candidate.
    [[gnu::noinline]] bool searchOn(const StopFlag& stop)
    {
        if (!m_climbing) {
            const auto pause = [&] {
                releaseCurrent();
                return pauseHere();
            };
            if (!randomPhase(*this, m_count, m_random, stop, pause))
                return false;
            releaseCurrent();
            withKind(m_bestKind, [&](auto* kind) {
                copyGeometry(m_climb[0].get(kind), m_best.get(kind));
                copyGeometry(m_climb[1].get(kind), m_best.get(kind));
            });
            m_climbProgress.best = m_random.best;
            m_climbing = true;
        }
        return withKind(m_bestKind, [&](auto* kind) {
            using T = std::remove_pointer_t<decltype(kind)>;
            Climb<T> climb(*this);
            if (!climbFrom(climb, m_climbProgress, m_mutationLimit, stop, [&] { return pauseHere(); }))
                return false;
            m_result = climb.result(m_climbProgress.best);
            return true;
        });
    }

    // ---- The climb of one kind. ----
    //
    // Alone, a mutation changes the working shape and is scored here. While
    // others help, the next mutations of the working shape, as if each
    // earlier one failed, are published as drafts. The generator is copied
    // when a run of drafts starts, so an improving draft can be made again
    // from there: the number of draws per mutation varies, so only redoing
    // the mutations finds the generator's state after it.
    template <typename T>
    class Climb {
    public:
        // The working shape, the result and the undo copy live in the
        // search, which another thread may carry on.
        explicit Climb(ValueSearch& search)
            : m_search(search),
              m_working(search.m_climb[0].get(static_cast<T*>(nullptr))),
              m_result(search.m_climb[1].get(static_cast<T*>(nullptr))),
              m_undo(search.m_climb[2].get(static_cast<T*>(nullptr))),
              m_kind(m_working.getType())
        {
        }

        double mutation(std::uint32_t left)
        {
            ValueSearch& s = m_search;
            for (;;) {
                if (!s.m_channel)
                    return alone();
                if (s.m_tail < s.m_next && s.oldestDone()) {
                    m_fromDraft = true;
                    return s.slotOf(s.m_tail).energy;
                }
                if (s.m_tail == s.m_next) {
                    if (s.helpers() == 0 || !s.slotFree(s.m_next) || s.draining())
                        return alone();
                    s.m_runGenerator = commonutil::threadGenerator();
                    m_runStart = s.m_next;
                }
                // Never more drafts than failures left before the limit: the
                // climb then ends exactly when the last one is used.
                const std::uint64_t limit = s.draftLimit(left);
                while (s.m_next - s.m_tail < limit && s.slotFree(s.m_next)) {
                    DraftSlot& slot = s.slotOf(s.m_next);
                    slot.kind = m_kind;
                    T& draft = slot.shapes.get(static_cast<T*>(nullptr));
                    copyGeometry(draft, m_working);
                    s.mutateShape(draft);
                    s.publish();
                }
                double energy;
                if (s.scoreOneOrTakeOldest(energy)) {
                    m_fromDraft = true;
                    return energy;
                }
            }
        }

        void reject()
        {
            if (m_fromDraft)
                ++m_search.m_tail;
            else
                copyGeometry(m_working, m_undo);
        }

        // An improving draft becomes the working shape and the result, with
        // the generator brought to where it stood after making it.
        void accept()
        {
            if (!m_fromDraft)
                return copyGeometry(m_result, m_working);
            ValueSearch& s = m_search;
            const std::uint64_t draft = s.m_tail;
            s.dropOutstanding();
            commonutil::threadGenerator() = s.m_runGenerator;
            T remade;
            for (std::uint64_t i = m_runStart; i <= draft; ++i) {
                copyGeometry(remade, m_working);
                s.mutateShape(remade);
            }
            copyGeometry(m_working, remade);
            copyGeometry(m_result, remade);
        }

        // Only the result becomes a shared shape with the creator's slots.
        State result(double energy) const
        {
            std::shared_ptr<T> shape = std::make_shared<T>(m_result);
            const ClipBounds& b = m_search.m_bounds;
            bindDefaultSlots(*shape, b.xMin, b.yMin, b.xMax, b.yMax);
            State state;
            state.m_score = energy;
            state.m_alpha = m_search.m_alpha;
            state.m_shape = std::move(shape);
            return state;
        }

    private:
        double alone()
        {
            m_fromDraft = false;
            copyGeometry(m_undo, m_working);
            m_search.mutateShape(m_working);
            return m_search.scoreOf(m_working);
        }

        ValueSearch& m_search;
        T& m_working;
        T& m_result;
        T& m_undo;
        const ShapeTypes m_kind;
        std::uint64_t m_runStart = 0;
        bool m_fromDraft = false;
    };

    template <typename T>
    double scoreOf(const T& shape)
    {
        const bool disjoint = rasterizeInto(shape, m_bounds, m_lines, m_raster);
        return m_scoring(m_lines, m_alpha, disjoint ? RunOverlap::Disjoint : RunOverlap::Unknown);
    }

    // The creator's kind draw, then setup's draws, into one value per kind;
    // with weights, drawn again until kept (weightedplacement_p.h).
    ShapeTypes placeCandidateDraws(ShapeValues& values)
    {
        const pixel::Weighting* weights = m_scoring.energy ? nullptr : m_scoring.colors.weights;
        for (std::uint32_t attempt = 1;; ++attempt) {
            const ShapeTypes kind = drawShapeKind(m_kinds);
            bool kept = true;
            withKind(kind, [&](auto* type) {
                auto& shape = values.get(type);
                makeFresh(shape);
                setup(shape, m_bounds.xMin, m_bounds.yMin, m_bounds.xMax, m_bounds.yMax);
                if (weights)
                    kept = keepPlaced(shape, *weights, m_scoring.images.target.getHeight(), attempt);
            });
            if (kept)
                return kind;
        }
    }

    // The draws, then the score.
    ShapeTypes placeCandidate()
    {
        m_currentIsDraft = false;
        const ShapeTypes kind = placeCandidateDraws(m_candidates);
        m_candidateScore = withKind(kind, [&](auto* type) { return scoreOf(m_candidates.get(type)); });
        return kind;
    }

    void keepOwnCandidate()
    {
        withKind(m_candidateKind, [&](auto* type) { copyGeometry(m_best.get(type), m_candidates.get(type)); });
        m_bestKind = m_candidateKind;
    }

    // A draft candidate that has been looked at is done with.
    void releaseCurrent()
    {
        if (m_currentIsDraft)
            ++m_tail;
        m_currentIsDraft = false;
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

    // A batch starts on the calling thread's channel with nothing
    // outstanding, where the last one ended.
    void attach(DraftChannel* channel, std::uint32_t batch, const std::atomic<std::uint32_t>* queued)
    {
        m_channel = channel;
        if (m_channel)
            m_next = m_tail = m_channel->published.load(std::memory_order_relaxed);
        m_waitingFor = ~std::uint64_t(0);
        m_batch = batch;
        m_steps = 0;
        m_queued = queued;
    }

    // The batch has had its share and another search waits for a thread:
    // publish no more drafts, so that the search can pause soon.
    bool draining() const
    {
        return m_queued && m_steps >= m_batch && m_queued->load(std::memory_order_relaxed) != 0;
    }

    // Called before every candidate and mutation: pause when draining with
    // no draft outstanding (the search is then where one scoring alone
    // would be, and its generator with it).
    bool pauseHere()
    {
        if (m_steps < m_batch) {
            ++m_steps;
            return false;
        }
        return (!m_channel || m_tail == m_next) && draining();
    }

    // How many drafts may be outstanding before the `left` candidates or
    // failures still to come.
    std::uint64_t draftLimit(std::uint64_t left) const { return draining() ? 0 : std::min(left, window()); }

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

    const ShapeTypes m_kinds;
    const ClipBounds m_bounds;
    const std::uint8_t m_alpha;
    const std::uint64_t m_count;
    const std::uint32_t m_mutationLimit;
    const Scoring& m_scoring;
    SharedDrafts* const m_shared;
    // Where the search stands, kept from batch to batch.
    RandomProgress m_random;
    ClimbProgress m_climbProgress;
    bool m_climbing = false;
    ShapeValues m_climb[3]; // the climb's working shape, result and undo copy
    State m_result;
    // The batch under way: the thread's channel and the draft cursors in it.
    DraftChannel* m_channel = nullptr;
    std::uint32_t m_batch = 0;
    std::uint32_t m_steps = 0;
    const std::atomic<std::uint32_t>* m_queued = nullptr;
    std::uint64_t m_tail = 0;
    std::uint64_t m_next = 0;
    std::uint64_t m_waitingFor = ~std::uint64_t(0);
    std::uint32_t m_waits = 0;
    std::chrono::steady_clock::time_point m_waitingSince;
    std::mt19937 m_runGenerator;
    ShapeValues m_candidates;
    ShapeValues m_best;
    double m_candidateScore = 0.0;
    ShapeTypes m_candidateKind = RECTANGLE;
    ShapeTypes m_bestKind = RECTANGLE;
    bool m_currentIsDraft = false;
    std::vector<Scanline> m_lines;
    primova::detail::RasterScratch m_raster;
};

} // namespace

namespace {

// A caller's creator: the search as States, in one go.
State stateSearch(const ShapeCreator& shapeCreator, const SearchSettings& settings, const Scoring& scoring,
                  const StopFlag& stop)
{
    StateSource source(shapeCreator, settings.alpha, scoring);
    RandomProgress random;
    randomPhase(source, std::uint64_t(settings.candidateCount) + 1, random, stop, neverPause);
    StateClimb climb(source.best(), scoring); // the best state holds its energy
    ClimbProgress progress{source.best().m_score, 0};
    climbFrom(climb, progress, settings.mutationLimit, stop, neverPause);
    return climb.result();
}

} // namespace

State searchBestState(const ShapeCreator& shapeCreator, const EnergyFunction& energyFunction,
                      const SearchSettings& settings, const SearchImages& images, const StopFlag& stop)
{
    // A copy of the caller's function, as the search is defined to use.
    const EnergyFunction energy = energyFunction;
    if (energy)
        PRIMOVA_CHECK(images.buffer != nullptr);
    const Scoring scoring{energy ? &energy : nullptr, images, activeKernels(), settings.colors};
    return stateSearch(shapeCreator, settings, scoring, stop);
}

State searchBestState(const Placement& placement, const EnergyFunction& energyFunction,
                      const SearchSettings& settings, const SearchImages& images, const StopFlag& stop)
{
    const EnergyFunction energy = energyFunction;
    if (energy)
        PRIMOVA_CHECK(images.buffer != nullptr);
    const Scoring scoring{energy ? &energy : nullptr, images, activeKernels(), settings.colors};
    ValueSearch search(placement, settings, scoring, nullptr);
    search.advance(nullptr, 0, nullptr, stop);
    return search.result();
}

struct SearchTask::Impl {
    Impl(const Placement* placement, const ShapeCreator& shapeCreator, const EnergyFunction& energyFunction,
         const SearchSettings& searchSettings, const SearchImages& searchImages, std::uint32_t seed,
         SharedDrafts* shared)
        : creator(shapeCreator),
          energy(energyFunction),
          settings(searchSettings),
          images(searchImages),
          scoring{energy ? &energy : nullptr, images, activeKernels(), searchSettings.colors},
          generator(seed)
    {
        // Only the default energy may be scored by other threads and ahead
        // of need: a caller's function sees exactly the calls of a search
        // alone.
        if (placement)
            value.emplace(*placement, settings, scoring, energy ? nullptr : shared);
    }

    // A caller's energy function writes a scratch copy of the current
    // image, the search's own from its first batch to its end.
    void makeScratch()
    {
        if (!energy || images.buffer)
            return;
        const Bitmap& current = images.current;
        scratchStore.reset(new std::uint8_t[current.size()]);
        std::copy(current.data(), current.data() + current.size(), scratchStore.get());
        scratch.emplace(current.getWidth(), current.getHeight(), scratchStore.get());
        images.buffer = &*scratch;
    }

    void dropScratch()
    {
        if (!scratch)
            return;
        images.buffer = nullptr;
        scratch.reset();
        scratchStore.reset();
    }

    const ShapeCreator& creator;
    const EnergyFunction energy;
    const SearchSettings settings;
    SearchImages images;
    const Scoring scoring;
    std::mt19937 generator;
    std::optional<ValueSearch> value;
    std::unique_ptr<std::uint8_t[]> scratchStore;
    std::optional<Bitmap> scratch;
    State result;
    bool done = false;
};

SearchTask::SearchTask(const Placement* placement, const ShapeCreator& shapeCreator,
                       const EnergyFunction& energyFunction, const SearchSettings& settings,
                       const SearchImages& images, std::uint32_t seed, SharedDrafts* shared)
    : m_impl(std::make_unique<Impl>(placement, shapeCreator, energyFunction, settings, images, seed, shared))
{
}

SearchTask::~SearchTask() = default;
SearchTask::SearchTask(SearchTask&&) noexcept = default;

bool SearchTask::advance(DraftChannel* channel, std::uint32_t batch, const std::atomic<std::uint32_t>* queued,
                         const StopFlag& stop)
{
    Impl& t = *m_impl;
    PRIMOVA_CHECK(!t.done);
    t.makeScratch();
    // The search's generator is this thread's for the batch: the draws are
    // those of one thread running the whole search.
    commonutil::setThreadGenerator(t.generator);
    struct Keep {
        Impl& task;
        ~Keep() { task.generator = commonutil::threadGenerator(); }
    } keep{t};
    if (t.value) {
        if (!t.value->advance(t.energy ? nullptr : channel, batch, queued, stop))
            return false;
        t.result = t.value->result();
    } else {
        t.result = stateSearch(t.creator, t.settings, t.scoring, stop);
    }
    t.done = true;
    t.dropScratch();
    return true;
}

const State& SearchTask::result() const
{
    return m_impl->result;
}

} // namespace detail

State bestHillClimbState(const ShapeCreator& shapeCreator, std::uint32_t alpha, std::uint32_t candidateCount,
                         std::uint32_t mutationLimit, const Bitmap& target, const Bitmap& current, Bitmap& buffer,
                         double score, const EnergyFunction& energyFunction)
{
    const detail::SearchSettings settings{static_cast<std::uint8_t>(alpha & 0xffu), candidateCount, mutationLimit};
    return detail::searchBestState(shapeCreator, energyFunction, settings, {target, current, &buffer, score}, {});
}

} // namespace core
} // namespace primova
