// SPDX-License-Identifier: MIT
// climb_p.h - one shape's hill climb with all other shapes held fixed.
//
// From the shape's geometry and colour, mutations through its own mutate
// slot, each scored in closed form at its best colour (climbsums_p.h); one
// stays when its change of the error is below the best so far, and the climb
// ends after `mutationLimit` failures in a row (a mutation that leaves the
// shape's region or covers nothing fails too).
//
// Mutations are drawn one after another from the calling thread's
// generator. Large shapes try them in batches scored on several threads; a
// batch is cut at its first success and the generator is put where the
// plain climb would have it, so batches change nothing but the speed. A set
// stop flag ends the climb with Cancelled before the next batch.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <primova/base/rgba.h>
#include <primova/shape/shape.h>

#include "commonutil/stop_p.h"
#include "refine/climbsums_p.h"
#include "refine/helpboard_p.h"
#include "refine/pieces_p.h"
#include "refine/region_p.h"

namespace primova {
namespace refine {

struct ClimbContext {
    const ClimbView& view;
    const Region& region;
    std::uint32_t height;
    ClimbSumsKernel kernel;
    std::uint32_t mutationLimit;
    // Null: no one to help. thread: the calling thread's place on the board.
    HelpBoard* board;
    std::uint32_t thread;
    // The most mutations scored at once (1: one by one), for shapes of at
    // least batchPixels pixels.
    std::uint32_t batch;
    std::uint64_t batchPixels;
    // Read before every batch of mutations.
    detail::StopFlag stop{};
};

// Below this many pixels a mutation scores in about a microsecond, no more
// than handing it to another thread costs.
constexpr std::uint64_t batchPixels = 1024;

struct ClimbState {
    std::shared_ptr<Shape> shape;
    std::vector<Piece> pieces;
    rgba color;
};

// The change of the error with the pieces drawn at their best colour.
struct Outcome {
    double change;
    rgba color;
};
Outcome evaluatePieces(const ClimbView& view, const std::vector<Piece>& pieces, ClimbSumsKernel kernel);

// Climbs from `state` (whose shape is not changed: mutations work on
// clones; its colour is the view's c0); the generator must be seeded
// already.
ClimbState climbShape(const ClimbContext& context, ClimbState state);

} // namespace refine
} // namespace primova
