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
// none, with the default energy computed without a scratch image.
#include <primova/core/hillclimb.h>

#include <memory>
#include <vector>

#include <primova/shape/shapemutator.h>
#include <primova/shape/shapes.h>

#include "core/scoring.h"
#include "core/search.h"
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

// One value of every kind; a candidate uses the one of its kind.
struct ShapeValues {
    Rectangle rectangle;
    RotatedRectangle rotatedRectangle;
    Triangle triangle;
    Ellipse ellipse;
    RotatedEllipse rotatedEllipse;
    Circle circle;
    Line line;
    QuadraticBezier quadraticBezier;
    Polyline polyline;

    Rectangle& get(Rectangle*) { return rectangle; }
    RotatedRectangle& get(RotatedRectangle*) { return rotatedRectangle; }
    Triangle& get(Triangle*) { return triangle; }
    Ellipse& get(Ellipse*) { return ellipse; }
    RotatedEllipse& get(RotatedEllipse*) { return rotatedEllipse; }
    Circle& get(Circle*) { return circle; }
    Line& get(Line*) { return line; }
    QuadraticBezier& get(QuadraticBezier*) { return quadraticBezier; }
    Polyline& get(Polyline*) { return polyline; }
};

// Calls visit(T*) with a null pointer of the class of the kind.
template <typename Visit>
decltype(auto) withKind(ShapeTypes kind, Visit&& visit)
{
    switch (kind) {
    case RECTANGLE:
        return visit(static_cast<Rectangle*>(nullptr));
    case ROTATED_RECTANGLE:
        return visit(static_cast<RotatedRectangle*>(nullptr));
    case TRIANGLE:
        return visit(static_cast<Triangle*>(nullptr));
    case ELLIPSE:
        return visit(static_cast<Ellipse*>(nullptr));
    case ROTATED_ELLIPSE:
        return visit(static_cast<RotatedEllipse*>(nullptr));
    case CIRCLE:
        return visit(static_cast<Circle*>(nullptr));
    case LINE:
        return visit(static_cast<Line*>(nullptr));
    case QUADRATIC_BEZIER:
        return visit(static_cast<QuadraticBezier*>(nullptr));
    case POLYLINE:
        return visit(static_cast<Polyline*>(nullptr));
    }
    PRIMOVA_CHECK(0 && "Bad shape type");
    return visit(static_cast<Rectangle*>(nullptr));
}

// Copies the geometry only: the values of the search never have slots.
void copyGeometry(Rectangle& to, const Rectangle& from)
{
    to.x1 = from.x1, to.y1 = from.y1, to.x2 = from.x2, to.y2 = from.y2;
}
void copyGeometry(RotatedRectangle& to, const RotatedRectangle& from)
{
    to.x1 = from.x1, to.y1 = from.y1, to.x2 = from.x2, to.y2 = from.y2, to.angle = from.angle;
}
void copyGeometry(Triangle& to, const Triangle& from)
{
    to.x1 = from.x1, to.y1 = from.y1, to.x2 = from.x2, to.y2 = from.y2, to.x3 = from.x3, to.y3 = from.y3;
}
void copyGeometry(Ellipse& to, const Ellipse& from)
{
    to.x = from.x, to.y = from.y, to.rx = from.rx, to.ry = from.ry;
}
void copyGeometry(RotatedEllipse& to, const RotatedEllipse& from)
{
    to.x = from.x, to.y = from.y, to.rx = from.rx, to.ry = from.ry, to.angle = from.angle;
}
void copyGeometry(Circle& to, const Circle& from)
{
    to.x = from.x, to.y = from.y, to.r = from.r;
}
void copyGeometry(Line& to, const Line& from)
{
    to.x1 = from.x1, to.y1 = from.y1, to.x2 = from.x2, to.y2 = from.y2;
}
void copyGeometry(QuadraticBezier& to, const QuadraticBezier& from)
{
    to.cx = from.cx, to.cy = from.cy, to.x1 = from.x1, to.y1 = from.y1, to.x2 = from.x2, to.y2 = from.y2;
}
void copyGeometry(Polyline& to, const Polyline& from)
{
    to.points = from.points; // reuses the capacity
}

// A fresh shape of the factory: all geometry 0, no points.
template <typename T>
void makeFresh(T& shape)
{
    copyGeometry(shape, T());
}
void makeFresh(Polyline& shape)
{
    shape.points.clear(); // keeps the capacity
}

class ValueSearch {
public:
    ValueSearch(const DefaultShapeCreator& creator, std::uint8_t alpha, const Scoring& scoring)
        : m_creator(creator),
          m_bounds{creator.xMin, creator.yMin, creator.xMax, creator.yMax},
          m_alpha(alpha),
          m_scoring(scoring)
    {
    }

    State run(std::uint32_t candidateCount, std::uint32_t mutationLimit)
    {
        ShapeTypes bestKind = placeCandidate();
        keepCandidate(bestKind);
        double bestEnergy = m_candidateScore;
        for (std::uint64_t i = 0; i <= candidateCount; ++i) {
            const ShapeTypes kind = placeCandidate();
            if (i == 0 || bestEnergy > m_candidateScore) {
                keepCandidate(kind);
                bestKind = kind;
                bestEnergy = m_candidateScore;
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

    // The creator's kind draw, then setup's draws, then the score.
    ShapeTypes placeCandidate()
    {
        const ShapeTypes kind = drawShapeKind(m_creator.types);
        m_candidateScore = withKind(kind, [&](auto* type) {
            auto& shape = m_candidates.get(type);
            makeFresh(shape);
            setup(shape, m_bounds.xMin, m_bounds.yMin, m_bounds.xMax, m_bounds.yMax);
            return scoreOf(shape);
        });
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

    template <typename T>
    State climb(T* type, double bestEnergy, std::uint32_t mutationLimit)
    {
        const T& start = m_best.get(type);
        T working, result, undo;
        copyGeometry(working, start);
        copyGeometry(result, start);
        std::uint32_t failures = 0;
        while (failures != mutationLimit) {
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
        // Only the result becomes a shared shape with the creator's slots.
        std::shared_ptr<T> shape = std::make_shared<T>(result);
        bindDefaultSlots(*shape, m_bounds.xMin, m_bounds.yMin, m_bounds.xMax, m_bounds.yMax);
        State state;
        state.m_score = bestEnergy;
        state.m_alpha = m_alpha;
        state.m_shape = std::move(shape);
        return state;
    }

    const DefaultShapeCreator& m_creator;
    const ClipBounds m_bounds;
    const std::uint8_t m_alpha;
    const Scoring& m_scoring;
    ShapeValues m_candidates;
    ShapeValues m_best;
    double m_candidateScore = 0.0;
    std::vector<Scanline> m_lines;
    primova::detail::RasterScratch m_raster;
};

} // namespace

State searchBestState(const ShapeCreator& shapeCreator, std::uint32_t alpha, std::uint32_t candidateCount,
                      std::uint32_t mutationLimit, const Bitmap& target, const Bitmap& current, Bitmap* buffer,
                      double score, const EnergyFunction& energyFunction)
{
    const std::uint8_t a = static_cast<std::uint8_t>(alpha & 0xffu);
    // A copy of the caller's function, as the search is defined to use.
    const EnergyFunction energy = energyFunction;
    if (energy)
        PRIMOVA_CHECK(buffer != nullptr);
    const Scoring scoring{energy ? &energy : nullptr, target, current, buffer, score, activeKernels()};
    if (const DefaultShapeCreator* creator = shapeCreator.target<DefaultShapeCreator>())
        return ValueSearch(*creator, a, scoring).run(candidateCount, mutationLimit);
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
