// SPDX-License-Identifier: MIT
// primova/runner/imagerunner.h - the convenience driver around a Model.
//
// step(options, ...) sets the model's base seed to options.randomSeed, caps
// the model's threads at options.threadLimit and runs the model's step. When
// no creator is given, its searches make the shapes the default shape creator
// of options.shapeKinds and options.placementBounds would make, with the same
// draws, as plain values (the fast path, Model's threads paragraph); a given
// creator is used unchanged, as Model::step uses it. The seed counter keeps advancing, so the k-th step of
// a new runner with t searches (threadCount) seeds them with randomSeed + k*t
// ... randomSeed + k*t + t - 1, whatever the thread cap.
//
// step(options, stop, ...) is the same step, given up with Cancelled and
// nothing changed once `stop` is read set (primova/cancel.h); the next
// step then finds what it would have found had this one never been asked for.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <primova/base/bitmap.h>
#include <primova/cancel.h>
#include <primova/core/energy.h>
#include <primova/export.h>
#include <primova/model/model.h>
#include <primova/runner/imagerunneroptions.h>
#include <primova/shape/shape.h>

namespace primova {

class PRIMOVA_API ImageRunner {
public:
    explicit ImageRunner(const Bitmap& target);
    ImageRunner(const Bitmap& target, const Bitmap& startImage);
    ~ImageRunner();
    ImageRunner(const ImageRunner&) = delete;
    ImageRunner& operator=(const ImageRunner&) = delete;

    std::vector<ShapeResult> step(const ImageRunnerOptions& options, ShapeCreator shapeCreator = {},
                                  core::EnergyFunction energyFunction = {},
                                  ShapeAcceptancePreconditionFunction acceptancePrecondition = {});
    std::vector<ShapeResult> step(const ImageRunnerOptions& options, const std::atomic<bool>& stop,
                                  ShapeCreator shapeCreator = {}, core::EnergyFunction energyFunction = {},
                                  ShapeAcceptancePreconditionFunction acceptancePrecondition = {});

    Bitmap& getTarget();
    const Bitmap& getTarget() const;
    Bitmap& getCurrent();
    const Bitmap& getCurrent() const;
    Model& getModel();

private:
    std::unique_ptr<Model> m_model;
};

} // namespace primova
