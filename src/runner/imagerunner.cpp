// SPDX-License-Identifier: MIT
// imagerunner.cpp - options in, a model step out.
#include <primova/runner/imagerunner.h>

#include <optional>
#include <utility>

#include <primova/commonutil.h>

#include "commonutil/bounds_p.h"
#include "commonutil/stop_p.h"
#include "model/modelimpl_p.h"
#include "shape/placement_p.h"

namespace primova {

ImageRunner::ImageRunner(const Bitmap& target) : m_model(std::make_unique<Model>(target)) {}

ImageRunner::ImageRunner(const Bitmap& target, const Bitmap& startImage)
    : m_model(std::make_unique<Model>(target, startImage))
{
}

ImageRunner::~ImageRunner() = default;

namespace {

// The step of `options` with the caller's callables. Without a creator the
// searches place the library's own shapes (the default creator's, of the
// kinds and in the bounds of the options), built afresh each step so that
// changed options take effect at once; a caller's creator is used unchanged.
std::vector<ShapeResult> runStep(Model& model, ModelImpl& impl, const ImageRunnerOptions& options,
                                 ShapeCreator shapeCreator, core::EnergyFunction energyFunction,
                                 const ShapeAcceptancePreconditionFunction& acceptancePrecondition,
                                 const detail::StopFlag& stop)
{
    std::optional<detail::Placement> placement;
    if (!shapeCreator) {
        const Bitmap& target = model.getTarget();
        placement = detail::Placement{
            options.shapeKinds, detail::placementBounds(options.placementBounds, target.getWidth(), target.getHeight())};
    }
    // Setting the base does not restart the sequence: the model's seed
    // counter keeps advancing, so equal options still give fresh seeds.
    model.setSeed(options.randomSeed);
    model.setThreadLimit(options.threadLimit);
    model.setAlphaRange(options.alphaRange);
    return impl.step({{options.opacity, options.candidateCount, options.mutationLimit, impl.colorRule()},
                      options.threadCount},
                     {std::move(shapeCreator), std::move(energyFunction), acceptancePrecondition, placement}, stop);
}

} // namespace

std::vector<ShapeResult> ImageRunner::step(const ImageRunnerOptions& options, ShapeCreator shapeCreator,
                                           core::EnergyFunction energyFunction,
                                           ShapeAcceptancePreconditionFunction acceptancePrecondition)
{
    return runStep(*m_model, *m_model->m_impl, options, std::move(shapeCreator), std::move(energyFunction),
                   acceptancePrecondition, {});
}

std::vector<ShapeResult> ImageRunner::step(const ImageRunnerOptions& options, const std::atomic<bool>& stop,
                                           ShapeCreator shapeCreator, core::EnergyFunction energyFunction,
                                           ShapeAcceptancePreconditionFunction acceptancePrecondition)
{
    return runStep(*m_model, *m_model->m_impl, options, std::move(shapeCreator), std::move(energyFunction),
                   acceptancePrecondition, detail::StopFlag(stop));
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
