// SPDX-License-Identifier: MIT
// search_p.h - one worker's search, as the model runs it.
//
// searchBestState is bestHillClimbState with its settings in one value, its
// shapes placed by the library's own placement or made by a caller's
// creator, and an optional scratch image: with no energy function the
// candidates are scored without one (the default energy never lets anyone
// see it), so the buffer may be null; a caller's energy function gets
// *buffer, which must then exist.
#pragma once

#include <cstdint>

#include <primova/base/bitmap.h>
#include <primova/core/energy.h>
#include <primova/core/state.h>
#include <primova/shape/shape.h>

#include "commonutil/stop_p.h"
#include "shape/placement_p.h"

namespace primova {
namespace core {
namespace detail {

struct SharedDrafts;
struct DraftChannel;

// What decides a search, besides its seed and its callables.
struct SearchSettings {
    std::uint8_t alpha;
    std::uint32_t candidateCount;
    std::uint32_t mutationLimit;
};

// The images a search reads, the score of the current one, and the scratch
// image a caller's energy function writes (null with the default energy).
struct SearchImages {
    const Bitmap& target;
    const Bitmap& current;
    Bitmap* buffer;
    double score;
};

// The library's own search, on plain shape values placed by `placement`.
// With `shared` and `channel` and the default energy, it publishes its
// drafts in `channel` for the helpers of `shared` (see drafts_p.h); the
// result is the same either way.
State searchBestState(const primova::detail::Placement& placement, const EnergyFunction& energyFunction,
                      const SearchSettings& settings, const SearchImages& images, SharedDrafts* shared = nullptr,
                      DraftChannel* channel = nullptr, const primova::detail::StopFlag& stop = {});
// A caller's creator's search, through the slots of the shapes it makes.
// Both give the same state, and the same draws, for a creator that makes
// the shapes `placement` would. A search that reads `stop` set throws
// Cancelled (see primova/cancel.h).
State searchBestState(const ShapeCreator& shapeCreator, const EnergyFunction& energyFunction,
                      const SearchSettings& settings, const SearchImages& images,
                      const primova::detail::StopFlag& stop = {});

} // namespace detail
} // namespace core
} // namespace primova
