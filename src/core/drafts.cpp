// SPDX-License-Identifier: MIT
// drafts.cpp - claiming and scoring drafts.
#include "core/drafts_p.h"

#include <cmath>
#include <limits>

#include "rasterizer/rasterizeinto_p.h"

namespace primova {
namespace core {
namespace detail {

// The done marks must go back to zero with the counters: a 1 left in slot 0 by the last step would
// make the new draft 0 look scored before anyone had scored it.
void DraftChannel::reset()
{
    published.store(0, std::memory_order_relaxed);
    claimed.store(0, std::memory_order_relaxed);
    for (DraftSlot& slot : slots)
        slot.done.store(0, std::memory_order_relaxed);
}

template <typename T>
double scoreDraftShape(const T& shape, const DraftScoring& scoring)
{
    thread_local std::vector<Scanline> lines;
    // These are the steps of ValueSearch::scoreOf, overlap hint included, so a draft's energy is
    // the same whether its search or a helper computes it.
    const bool disjoint =
        primova::detail::rasterizeInto(shape, scoring.bounds, lines, primova::detail::threadRasterScratch());
    return energyWithoutBuffer(*scoring.target, *scoring.current, lines, scoring.alpha, scoring.colors, scoring.score,
                               disjoint ? RunOverlap::Disjoint : RunOverlap::Unknown, *scoring.kernels);
}

#define PRIMOVA_SCORE_DRAFT_SHAPE(T) template double scoreDraftShape<T>(const T&, const DraftScoring&);
PRIMOVA_SCORE_DRAFT_SHAPE(Rectangle)
PRIMOVA_SCORE_DRAFT_SHAPE(RotatedRectangle)
PRIMOVA_SCORE_DRAFT_SHAPE(Triangle)
PRIMOVA_SCORE_DRAFT_SHAPE(Ellipse)
PRIMOVA_SCORE_DRAFT_SHAPE(RotatedEllipse)
PRIMOVA_SCORE_DRAFT_SHAPE(Circle)
PRIMOVA_SCORE_DRAFT_SHAPE(Line)
PRIMOVA_SCORE_DRAFT_SHAPE(QuadraticBezier)
PRIMOVA_SCORE_DRAFT_SHAPE(Polyline)
#undef PRIMOVA_SCORE_DRAFT_SHAPE

void scoreDraft(DraftSlot& slot, std::uint64_t index, const DraftScoring& scoring)
{
    double energy;
    try {
        energy = withKind(slot.kind, [&](auto* kind) { return scoreDraftShape(slot.shapes.get(kind), scoring); });
    } catch (...) {
        // Only memory exhaustion can get here. The search must not wait
        // forever for this draft: it gets a score that never wins, and the
        // step is already lost to the same exhaustion elsewhere.
        energy = std::numeric_limits<double>::infinity();
    }
    slot.energy = energy;
    // The energy has to be written before this release store, which pairs with the search's
    // acquire loads of done. After it the search may refill the slot, so nothing here may touch
    // the slot again. Draft 5 stores 6, the value slotFree wants before draft 37 goes into the
    // same slot (37 - 32 + 1).
    slot.done.store(index + 1, std::memory_order_release);
}

bool claimDraft(DraftChannel& channel, std::uint64_t& index)
{
    std::uint64_t claimed = channel.claimed.load(std::memory_order_relaxed);
    for (;;) {
        // Acquire: the claimed draft's slot was written before it was published.
        if (claimed >= channel.published.load(std::memory_order_acquire))
            return false;
        // A failed exchange reloads claimed, so the loop tests the new number against published
        // again. It fails too when dropOutstanding has moved claimed past this draft, which keeps
        // a withdrawn draft from being scored.
        if (channel.claimed.compare_exchange_weak(claimed, claimed + 1, std::memory_order_acq_rel,
                                                  std::memory_order_relaxed)) {
            index = claimed;
            return true;
        }
    }
}

// The relaxed loads make the answer a hint: the draft may be gone by the time the caller acts, and
// only claimDraft settles who gets it.
bool anyDraftWaiting(const SharedDrafts& shared)
{
    for (std::uint32_t c = 0; c < shared.channelCount; ++c) {
        const DraftChannel& channel = shared.channels[c];
        if (channel.claimed.load(std::memory_order_relaxed) < channel.published.load(std::memory_order_relaxed))
            return true;
    }
    return false;
}

bool helpWithOneDraft(SharedDrafts& shared, std::uint32_t& first)
{
    const std::uint32_t count = shared.channelCount;
    for (std::uint32_t k = 0; k < count; ++k) {
        // Goes round all channels from first: with first = 2 and four channels the order is 2, 3,
        // 0, 1.
        const std::uint32_t c = (first + k) % count;
        DraftChannel& channel = shared.channels[c];
        std::uint64_t index;
        if (claimDraft(channel, index)) {
            scoreDraft(channel.slots[index % draftSlots], index, shared.scoring);
            // The next call starts at the channel that just had work.
            first = c;
            return true;
        }
    }
    return false;
}

} // namespace detail
} // namespace core
} // namespace primova
