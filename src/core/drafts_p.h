// SPDX-License-Identifier: MIT
// drafts_p.h - sharing one search's scoring with threads that have none left.
//
// A search with the library's own placement and energy can let other threads
// score for it. It writes the shapes it is about to score ("drafts": random
// candidates, or the next mutations of its climb as if each one failed) into
// the slots of its DraftChannel, numbered 0, 1, 2, ... and publishes them.
// Any thread claims the lowest unscored draft, scores it and marks it done;
// the search reads the scores in draft order, so it decides exactly as if it
// had scored every draft itself. Scoring draws no random number and writes
// nothing shared, so who scores a draft never changes a result.
//
// Memory safety rests on one rule: draft i lives in slot i % draftSlots, and
// the search writes draft i + draftSlots into that slot only after draft i's
// scorer has marked it done. A claim is a compare-and-swap on `claimed`, so
// every draft has exactly one scorer, and a draft the search no longer needs
// (after an improving mutation) either gets taken back unclaimed or keeps
// its slot until its scorer lets go.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include <primova/base/bitmap.h>
#include <primova/base/scanline.h>
#include <primova/shape/shapetypes.h>

#include "core/scoring_p.h"
#include "core/shapevalues_p.h"
#include "rasterizer/scanconvert_p.h"

namespace primova {
namespace core {
namespace detail {

constexpr std::uint32_t draftSlots = 32;

struct DraftSlot {
    // Draft number + 1 of the last draft scored (or taken back) here.
    std::atomic<std::uint64_t> done{0};
    double energy = 0.0;
    ShapeTypes kind = RECTANGLE;
    ShapeValues shapes;
};

// The drafts of the searches one thread runs in a step.
struct DraftChannel {
    alignas(64) std::atomic<std::uint64_t> published{0}; // drafts 0 .. published - 1 are written
    alignas(64) std::atomic<std::uint64_t> claimed{0};   // drafts 0 .. claimed - 1 have a scorer
    alignas(64) DraftSlot slots[draftSlots];

    // Only between steps, when no other thread can look.
    void reset();
};

// What all scorers of one step share: every search of a step scores against
// the same images, score, alpha and bounds.
struct DraftScoring {
    const Bitmap* target;
    const Bitmap* current;
    double score;
    std::uint8_t alpha;
    primova::detail::ClipBounds bounds;
    ColorRule colors;
    const KernelSet* kernels;
};

// A step's channels, one per thread, and the count of threads that have no
// search of their own left and only help.
struct SharedDrafts {
    DraftChannel* channels = nullptr;
    std::uint32_t channelCount = 0;
    DraftScoring scoring{};
    alignas(64) std::atomic<std::uint32_t> helpers{0};
};

// The energy of one shape value against the step's images, with the calling
// thread's own run buffers.
template <typename T>
double scoreDraftShape(const T& shape, const DraftScoring& scoring);

// Scores the slot's draft and marks draft `index` done.
void scoreDraft(DraftSlot& slot, std::uint64_t index, const DraftScoring& scoring);

// Claims the lowest unclaimed draft of the channel; false when there is none.
bool claimDraft(DraftChannel& channel, std::uint64_t& index);

// True when some channel has a draft nobody has claimed.
bool anyDraftWaiting(const SharedDrafts& shared);

// Scores one draft of any channel, looking first at `first`; false when no
// channel had one.
bool helpWithOneDraft(SharedDrafts& shared, std::uint32_t& first);

} // namespace detail
} // namespace core
} // namespace primova
