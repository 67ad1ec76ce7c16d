// primova/model/model.h - the optimiser's stateful object.
//
// A Model holds a target (a view of the caller's store, which must outlive
// it), a current image and its running score. Model(target) paints a new
// store, owned by the model, with the target's average colour;
// Model(target, startImage) paints into the caller's starting-image store.
//
// step() runs one search per worker thread (worker i of a step is seeded with
// base + counter + i; the counter grows by the worker count every step),
// takes the lowest score (ties to the lowest worker), fits its colour, draws
// it and asks the acceptance rule (default: keep when the score falls). A
// kept shape is returned as the single ShapeResult; a refused one is undone.
// threadCount 0 means all hardware threads (one if the platform cannot tell).
// An exception thrown by a caller callable inside a worker is fatal. An
// exception from the acceptance rule passes to the caller with the model
// left as it was before the step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <primova/bitmap/bitmap.h>
#include <primova/core/energy.h>
#include <primova/export.h>
#include <primova/rasterizer/scanline.h>
#include <primova/shape/shape.h>

namespace primova {

struct ShapeResult {
    double score;
    rgba color;
    std::shared_ptr<Shape> shape;
};

using ShapeAcceptancePreconditionFunction =
    std::function<bool(double previousScore, double newScore, const Shape& shape,
                       const std::vector<Scanline>& lines, const rgba& color, const Bitmap& before,
                       const Bitmap& after, const Bitmap& target)>;

class ModelImpl;

class PRIMOVA_API Model {
public:
    explicit Model(const Bitmap& target);
    Model(const Bitmap& target, const Bitmap& startImage);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    void reset(rgba color);
    std::vector<ShapeResult> step(const ShapeCreator& shapeCreator, std::uint8_t alpha,
                                  std::uint32_t candidateCount, std::uint32_t mutationLimit,
                                  std::uint32_t threadCount, const core::EnergyFunction& energyFunction,
                                  const ShapeAcceptancePreconditionFunction& acceptancePrecondition);
    ShapeResult drawShape(std::shared_ptr<Shape> shape, rgba color);

    std::uint32_t getWidth() const;
    std::uint32_t getHeight() const;
    Bitmap& getTarget();
    const Bitmap& getTarget() const;
    Bitmap& getCurrent();
    const Bitmap& getCurrent() const;
    // The running score of the current image against the target.
    double getCurrentScore() const;
    void setSeed(std::uint32_t seed);
    // Caps the threads that run a step's searches (0: every hardware
    // thread). Only speed depends on it, never a result.
    void setThreadLimit(std::uint32_t limit);

private:
    std::unique_ptr<ModelImpl> m_impl;
};

} // namespace primova
