// SPDX-License-Identifier: MIT
// primova/core/hillclimb.h - one worker's search.
//
// bestHillClimbState creates, places and scores candidateCount + 2 random
// shapes, keeps the best, then hill-climbs it: a mutation is kept only when
// it strictly lowers the energy, and the climb ends after mutationLimit
// consecutive failures (a NaN energy counts as a failure). Only the low 8 bits
// of alpha are used. An empty energyFunction means defaultEnergyFunction.
#pragma once

#include <cstdint>

#include <primova/base/bitmap.h>
#include <primova/core/energy.h>
#include <primova/core/state.h>
#include <primova/export.h>
#include <primova/shape/shape.h>

namespace primova {
namespace core {

PRIMOVA_API State bestHillClimbState(const ShapeCreator& shapeCreator, std::uint32_t alpha,
                                     std::uint32_t candidateCount, std::uint32_t mutationLimit,
                                     const Bitmap& target, const Bitmap& current, Bitmap& buffer, double score,
                                     const EnergyFunction& energyFunction);

} // namespace core
} // namespace primova
