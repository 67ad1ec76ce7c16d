// SPDX-License-Identifier: MIT
// search.h - one worker's search, as the model runs it.
//
// searchBestState is bestHillClimbState with an optional scratch image: with
// no energy function the candidates are scored without one (the default
// energy never lets anyone see it), so buffer may be null; a caller's energy
// function gets *buffer, which must then exist.
#pragma once

#include <cstdint>

#include <primova/bitmap/bitmap.h>
#include <primova/core/energy.h>
#include <primova/core/state.h>
#include <primova/shape/shape.h>

namespace primova {
namespace core {
namespace detail {

struct SharedDrafts;
struct DraftChannel;

// With `shared` and `channel`, a search with the library's own creator and
// energy publishes its drafts in `channel` for the helpers of `shared`
// (see drafts.h); the result is the same either way.
State searchBestState(const ShapeCreator& shapeCreator, std::uint32_t alpha, std::uint32_t candidateCount,
                      std::uint32_t mutationLimit, const Bitmap& target, const Bitmap& current, Bitmap* buffer,
                      double score, const EnergyFunction& energyFunction, SharedDrafts* shared = nullptr,
                      DraftChannel* channel = nullptr);

} // namespace detail
} // namespace core
} // namespace primova
