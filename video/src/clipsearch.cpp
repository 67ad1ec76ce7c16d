// SPDX-License-Identifier: MIT
// clipsearch.cpp - each frame carried on from the shapes of the one before.
#include <primova/video/clipsearch.h>

#include <primova/primova.h>

namespace primova::video {
namespace {

// A carried shape is dropped when it lowers the error by less than this
// share of what the last new shape did: a new shape in its place would then
// likely do better. Lower keeps more shapes (less flicker), higher lets new
// content in sooner (tools/measure_clip.py measures both).
constexpr double dropBelow = 0.5;

} // namespace

ClipSearch::ClipSearch(const ClipSearchOptions& options) : m_options(options) {}

void ClipSearch::weigh(Model& model) const
{
    if (!m_options.weights.empty())
        model.setWeights(m_options.weights);
}

// Steps until the frame holds `shapes`, clipRefusedInARow steps in a row
// keep none, or stop says so.
void ClipSearch::searchUpTo(ImageRunner& runner, ClipFrame& frame, const std::function<bool()>& stop) const
{
    std::uint32_t refused = 0;
    double before = runner.getModel().getCurrentScore();
    double lastGain = 0.0;
    while (frame.results.size() < m_options.shapes && refused < clipRefusedInARow) {
        if (stop && stop()) {
            frame.stopped = true;
            break;
        }
        const std::vector<ShapeResult> kept = runner.step(m_options.runner);
        refused = kept.empty() ? refused + 1 : 0;
        for (const ShapeResult& result : kept) {
            lastGain = before - result.score;
            before = result.score;
            frame.results.push_back(result);
            ++frame.added;
        }
    }
    if (frame.added > 0)
        frame.marginal = lastGain;
    frame.score = runner.getModel().getCurrentScore();
    frame.seedCounter = runner.getModel().getSeedCounter();
}

ClipFrame ClipSearch::searchAlone(const Bitmap& target, const std::function<bool()>& stop) const
{
    ImageRunner runner(target);
    weigh(runner.getModel());
    ClipFrame frame;
    frame.background =
        m_options.averageBackground ? commonutil::getAverageImageColor(target) : m_options.background;
    if (!m_options.averageBackground)
        runner.getModel().reset(frame.background);
    searchUpTo(runner, frame, stop);
    return frame;
}

ClipFrame ClipSearch::carryOn(const Bitmap& target, const std::function<bool()>& stop) const
{
    RefineOptions refine;
    refine.rounds = carriedRefineRounds;
    refine.mutationLimit = m_options.runner.mutationLimit;
    refine.seed = m_options.runner.randomSeed + static_cast<std::uint32_t>(m_frames);
    refine.threadLimit = m_options.runner.threadLimit;
    refine.refitStart = true;
    refine.weights = m_options.weights;
    const RefineResult refined = refineRun(target, m_previous.background, m_previous.results, refine);

    ImageRunner runner(target);
    Model& model = runner.getModel();
    weigh(model);
    model.reset(refined.startColor);
    ClipFrame frame;
    frame.background = refined.startColor;
    frame.carried = true;
    frame.marginal = m_marginal;
    const double floor = dropBelow * m_marginal;
    double before = model.getCurrentScore();
    for (const ShapeResult& shape : refined.results) {
        const double gain = before - shape.score;
        before = shape.score;
        if (gain > floor && gain > 0.0)
            frame.results.push_back(model.drawShape(shape.shape, shape.color));
    }
    // The same seeds every frame: a still clip searches the same shapes.
    searchUpTo(runner, frame, stop);
    return frame;
}

ClipFrame ClipSearch::next(const Bitmap& target, const std::function<bool()>& stop)
{
    const bool carry = m_frames > 0 && !m_options.independent;
    ClipFrame frame = carry ? carryOn(target, stop) : searchAlone(target, stop);
    if (frame.stopped)
        return frame;
    m_previous = frame;
    m_marginal = frame.marginal;
    ++m_frames;
    return frame;
}

} // namespace primova::video
