// SPDX-License-Identifier: MIT
// climb.cpp - one shape's climb, in batches of mutations that give the
// plain climb's result.
#include "refine/climb_p.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <random>
#include <type_traits>
#include <utility>

#include "commonutil/randomsource_p.h"
#include "refine/colorrefit_p.h"
#include "shape/kindtable_p.h"

namespace primova {
namespace refine {
namespace {

struct Candidate {
    std::shared_ptr<Shape> shape;
    std::vector<Piece> pieces;
    Outcome outcome{0.0, rgba{0, 0, 0, 0}};
    bool valid = false;
    std::exception_ptr error;
};

// The candidate takes the state's geometry in place when it holds a shape of
// the same library kind that nothing else refers to, so that a mutation
// allocates no shape; otherwise it gets a clone. Candidates come from the
// state's clones and keep its slots.
void takeGeometry(std::shared_ptr<Shape>& to, const Shape& from)
{
    if (to && to.use_count() == 1 && to->getType() == from.getType() &&
        detail::visitShape(*to, [&](auto& shape) { detail::copyGeometry(shape, static_cast<const std::decay_t<decltype(shape)>&>(from)); }))
        return;
    to = from.clone();
}

// Rasterizes and scores one mutated shape; any thread may run it.
void score(const ClimbContext& context, Candidate& candidate)
{
    try {
        piecesOf(candidate.shape->rasterize(*candidate.shape), context.height, candidate.pieces);
        candidate.valid = !candidate.pieces.empty() && context.region.contains(candidate.pieces);
        if (candidate.valid)
            candidate.outcome = evaluatePieces(context.view, candidate.pieces, context.kernel);
    } catch (...) {
        candidate.valid = false;
        candidate.error = std::current_exception();
    }
}

} // namespace

Outcome evaluatePieces(const ClimbView& view, const std::vector<Piece>& pieces, ClimbSumsKernel kernel)
{
    ClimbSums sums;
    kernel(view, pieces.data(), pieces.size(), sums);
    Outcome out{sums.sum[SumEE], view.color};
    const double qq = sums.sum[SumQQ];
    if (view.palette && !view.palette->empty()) {
        out.color = bestPaletteColor(view.color, &sums.sum[SumQE], qq, *view.palette);
        out.change += colorMoveChange(view.color, out.color, &sums.sum[SumQE], qq);
        return out;
    }
    std::uint8_t* channel[3] = {&out.color.r, &out.color.g, &out.color.b};
    for (int k = 0; k < 3; ++k) {
        const std::uint8_t best = bestChannel(*channel[k], sums.sum[SumQE + k], qq, 255);
        const double x = double(std::int32_t(best) - std::int32_t(*channel[k]));
        out.change += x * x * qq - 2.0 * x * sums.sum[SumQE + k];
        *channel[k] = best;
    }
    return out;
}

ClimbState climbShape(const ClimbContext& context, ClimbState state)
{
    Outcome best = evaluatePieces(context.view, state.pieces, context.kernel);
    state.color = best.color;
    if (!state.shape->mutate || context.mutationLimit == 0)
        return state;
    // Large shapes score their mutations on several threads.
    const std::uint32_t batch =
        context.board != nullptr && pixelCount(state.pieces) >= context.batchPixels ? std::max(1u, context.batch) : 1u;
    std::vector<Candidate> candidates(batch);
    std::mt19937& generator = commonutil::threadGenerator();
    // Where a batch began, for cutting it short.
    std::unique_ptr<std::mt19937> before;
    if (batch > 1)
        before = std::make_unique<std::mt19937>();
    std::uint32_t failures = 0;
    while (failures < context.mutationLimit) {
        context.stop.check();
        const std::uint32_t count = std::min(batch, context.mutationLimit - failures);
        if (count > 1)
            *before = generator;
        for (std::uint32_t j = 0; j < count; ++j) {
            takeGeometry(candidates[j].shape, *state.shape);
            candidates[j].shape->mutate(*candidates[j].shape);
            candidates[j].error = nullptr;
        }
        if (count == 1) {
            score(context, candidates[0]);
        } else {
            const std::function<void(std::uint32_t)> item = [&](std::uint32_t j) { score(context, candidates[j]); };
            context.board->runBatch(context.thread, count, item);
        }
        std::uint32_t kept = count;
        for (std::uint32_t j = 0; j < count && kept == count; ++j) {
            if (candidates[j].error)
                std::rethrow_exception(candidates[j].error);
            if (candidates[j].valid && candidates[j].outcome.change < best.change)
                kept = j;
        }
        if (kept == count) {
            failures += count;
            continue;
        }
        const std::shared_ptr<Shape> base = state.shape;
        best = candidates[kept].outcome;
        // Swapped, not shared: the candidate's shape is written over next.
        std::swap(state.shape, candidates[kept].shape);
        state.pieces.swap(candidates[kept].pieces);
        state.color = best.color;
        failures = 0;
        if (kept + 1 < count) {
            // The plain climb drew only up to this mutation: draw those
            // again, from where the batch began and on the same shape.
            generator = *before;
            for (std::uint32_t j = 0; j <= kept; ++j) {
                const std::shared_ptr<Shape> again = base->clone();
                again->mutate(*again);
            }
        }
    }
    return state;
}

} // namespace refine
} // namespace primova
