// SPDX-License-Identifier: MIT
// imagerunner.cpp - options in, Model::step out.
#include <primova/runner/imagerunner.h>

#include <utility>

#include <primova/commonutil.h>
#include <primova/shape/shapefactory.h>

#include "commonutil/bounds_p.h"

namespace primova {

ImageRunner::ImageRunner(const Bitmap& target) : m_model(std::make_unique<Model>(target)) {}

ImageRunner::ImageRunner(const Bitmap& target, const Bitmap& startImage)
    : m_model(std::make_unique<Model>(target, startImage))
{
}

ImageRunner::~ImageRunner() = default;

namespace {

// The step's creator and the model's seed base and thread cap, from the options.
ShapeCreator prepareStep(Model& model, const ImageRunnerOptions& options, ShapeCreator shapeCreator)
{
    // Built afresh each step, so changed options take effect at once.
    if (!shapeCreator) {
        const Bitmap& target = model.getTarget();
        const detail::ClipBounds b = detail::placementBounds(options.placementBounds, target.getWidth(), target.getHeight());
        shapeCreator = createDefaultShapeCreator(options.shapeKinds, b.xMin, b.yMin, b.xMax, b.yMax);
    }
    // Setting the base does not restart the sequence: the model's seed
    // counter keeps advancing, so equal options still give fresh seeds.
    model.setSeed(options.randomSeed);
    model.setThreadLimit(options.threadLimit);
    model.setAlphaRange(options.alphaRange);
    return shapeCreator;
}

} // namespace

std::vector<ShapeResult> ImageRunner::step(const ImageRunnerOptions& options, ShapeCreator shapeCreator,
                                           core::EnergyFunction energyFunction,
                                           ShapeAcceptancePreconditionFunction acceptancePrecondition)
{
    const ShapeCreator creator = prepareStep(*m_model, options, std::move(shapeCreator));
    return m_model->step(creator, options.opacity, options.candidateCount, options.mutationLimit,
                         options.threadCount, energyFunction, acceptancePrecondition);
}

std::vector<ShapeResult> ImageRunner::step(const ImageRunnerOptions& options, const std::atomic<bool>& stop,
                                           ShapeCreator shapeCreator, core::EnergyFunction energyFunction,
                                           ShapeAcceptancePreconditionFunction acceptancePrecondition)
{
    const ShapeCreator creator = prepareStep(*m_model, options, std::move(shapeCreator));
    return m_model->step(creator, options.opacity, options.candidateCount, options.mutationLimit,
                         options.threadCount, energyFunction, acceptancePrecondition, stop);
}

Bitmap& ImageRunner::getTarget()
{
    return m_model->getTarget();
}

const Bitmap& ImageRunner::getTarget() const
{
    return m_model->getTarget();
}

Bitmap& ImageRunner::getCurrent()
{
    return m_model->getCurrent();
}

const Bitmap& ImageRunner::getCurrent() const
{
    return m_model->getCurrent();
}

Model& ImageRunner::getModel()
{
    return *m_model;
}

} // namespace primova
