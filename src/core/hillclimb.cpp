// hillclimb.cpp - one worker's search: a random phase, then a strict climb.
//
// The order of creator, setup and mutate calls fixes the order of random
// draws, so it must not change: the same thread seed has to give the same
// state bit for bit.
#include <primova/core/hillclimb.h>

#include <vector>

namespace primova {
namespace core {
namespace {

// Everything a worker needs to score one state; all arguments but buffer are
// only read.
struct Scorer {
    const EnergyFunction& energy;
    const Bitmap& target;
    const Bitmap& current;
    Bitmap& buffer;
    double score;

    void operator()(State& state) const
    {
        const std::vector<Scanline> lines = state.m_shape->rasterize(*state.m_shape);
        state.m_score = energy(lines, state.m_alpha, target, current, buffer, score);
    }
};

// candidateCount + 2 random shapes; the first is always replaced by the one
// of pass 0, later ones win only when strictly lower.
State bestRandomState(const ShapeCreator& shapeCreator, std::uint8_t alpha, std::uint32_t candidateCount,
                      const Scorer& scoreState)
{
    State best(shapeCreator(), alpha);
    scoreState(best);
    double bestEnergy = best.m_score;
    for (std::uint64_t i = 0; i <= candidateCount; ++i) {
        State candidate(shapeCreator(), alpha);
        scoreState(candidate);
        if (i == 0 || bestEnergy > candidate.m_score) {
            best = candidate;
            bestEnergy = candidate.m_score;
        }
    }
    return best;
}

// Keeps a mutation only when it strictly lowers the energy. A NaN energy is a
// failure too, so a NaN-producing energy cannot keep the climb going forever.
State climb(const State& start, std::uint32_t mutationLimit, const Scorer& scoreState)
{
    State working(start);
    State result(start);
    double bestEnergy = result.m_score;
    if (mutationLimit == 0)
        return result;

    std::uint32_t failures = 0;
    do {
        const State undo = working.mutate();
        scoreState(working);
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

} // namespace

State bestHillClimbState(const ShapeCreator& shapeCreator, std::uint32_t alpha, std::uint32_t candidateCount,
                         std::uint32_t mutationLimit, const Bitmap& target, const Bitmap& current, Bitmap& buffer,
                         double score, const EnergyFunction& energyFunction)
{
    const EnergyFunction energy = energyFunction ? energyFunction : EnergyFunction(defaultEnergyFunction);
    const Scorer scoreState{energy, target, current, buffer, score};
    const State best = bestRandomState(shapeCreator, static_cast<std::uint8_t>(alpha & 0xffu), candidateCount,
                                       scoreState);
    return climb(best, mutationLimit, scoreState);
}

} // namespace core
} // namespace primova
