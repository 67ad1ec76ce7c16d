// SPDX-License-Identifier: MIT
// session.cpp - one run: the target and start, steps and runs, resuming and
// refining.
#include <primova/session/session.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>

#include <primova/bitmap/drawlines.h>
#include <primova/cancel.h>
#include <primova/commonutil.h>
#include <primova/model/refine.h>
#include <primova/runner/imagerunner.h>
#include <primova/session/transparency.h>
#include <primova/session/weights.h>

#include "commonutil/bounds_p.h"
#include "rasterizer/defaultcreator_p.h"

namespace primova::session {
namespace {

// Carries one run from target to finished shapes: the target is premultiplied and checked, a
// runner and its model are set up, and shapes are added by single steps or until a goal is met,
// resumed from saved ones, or refined. The model reached through the runner holds the painted
// picture, score, seed counter, palette and weights, while Impl holds the shape list and the
// options, so a change to one side has to be matched on the other. Options are checked before they
// are stored, and each step builds its runner options from the stored ones.
ImageRunnerShapeBoundsOptions placement(const RunOptions& o)
{
    if (o.bounds.empty())
        return {false, 0.0, 0.0, 100.0, 100.0};
    return {true, o.bounds[0], o.bounds[1], o.bounds[2], o.bounds[3]};
}

// The library widens a rectangle under 2 pixels to the whole picture; a run
// refuses it instead, on the picture it searches.
void checkBoundsOn(const RunOptions& o, const Bitmap& target)
{
    if (o.bounds.empty())
        return;
    const std::vector<std::int32_t> mapped = commonutil::mapShapeBoundsToImage(placement(o), target);
    // What the mapping gives for the whole picture, to tell a widened rectangle from one that was
    // kept.
    const std::vector<std::int32_t> full = commonutil::mapShapeBoundsToImage({false, 0.0, 0.0, 100.0, 100.0}, target);
    // Distance in pixels between the two rounded edges on the axis 0 to side - 1, whichever edge
    // is given first. On a side of 100, edges at 10 and 11 percent fall on 9.9 and 10.89, rounded
    // 10 and 11, so the span is 1 and too small.
    const auto span = [](double a, double b, std::uint32_t side) {
        const double last = static_cast<double>(side) - 1.0;
        return std::round(std::min(last, std::max(a, b) / 100.0 * last)) -
               std::round(std::min(last, std::min(a, b) / 100.0 * last));
    };
    // Both halves are needed for each axis: a rectangle that truly covers the picture also maps to
    // the full range, but its span is wide, so it passes.
    if ((mapped[0] == full[0] && mapped[2] == full[2] && span(o.bounds[0], o.bounds[2], target.getWidth()) < 2) ||
        (mapped[1] == full[1] && mapped[3] == full[3] && span(o.bounds[1], o.bounds[3], target.getHeight()) < 2))
        throw OptionError("bounds", "the rectangle is under 2 pixels wide or high on the " +
                                        std::to_string(target.getWidth()) + " x " +
                                        std::to_string(target.getHeight()) + " working picture");
}

// Draws the shapes as Model::drawShape does, without its running score
// (which the caller then sets) and the copy of the picture that needs.
void drawUnscored(Model& model, const std::vector<ShapeResult>& results)
{
    // The order of the results matters, as each shape is drawn onto what the earlier ones left.
    for (const ShapeResult& result : results)
        drawLines(model.getCurrent(), result.color, result.shape->rasterize(*result.shape));
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

Target targetOf(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels)
{
    if (width < minSide || height < minSide)
        throw std::invalid_argument("primova::session::targetOf: the picture is " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels; at least " + std::to_string(minSide) + " x " +
                                    std::to_string(minSide) + " are needed");
    // The product is taken in std::size_t from its first factor, so it is not cut to 32 bits. The
    // size has to be right before premultiplyPixels, which trusts the count it is given.
    if (pixels.size() != std::size_t{width} * height * 4)
        throw std::invalid_argument("primova::session::targetOf: " + std::to_string(pixels.size()) +
                                    " bytes are not a " + std::to_string(width) + " x " + std::to_string(height) +
                                    " RGBA picture");
    Target target;
    target.width = width;
    target.height = height;
    target.pixels = std::move(pixels);
    // Premultiplies the buffer in place and reports whether some pixel had an alpha below 255.
    // From here on the pixels are premultiplied, so they must not go through this function again.
    target.transparent = premultiplyPixels(target.pixels.data(), std::size_t{width} * height);
    return target;
}

struct Session::Impl {
    Target target;
    // Must stay declared after target: members are initialised in this order, and the bitmap is
    // built from the pixels already moved into target.
    Bitmap targetBitmap;
    Start start;
    // The start picture as it was, for refining (start.picture is painted).
    std::vector<std::uint8_t> startPicture;
    std::unique_ptr<ImageRunner> runner;
    RunOptions options;
    std::vector<ShapeResult> results;
    // Kept as given, not premultiplied; whoever paints with it premultiplies it first.
    rgba startColor{0, 0, 0, 255};
    // The number of refine rounds behind the results, -1 until a refine or resume sets it.
    std::int32_t refined = -1;

    // Refuses bad options and bounds before a runner is made, then sets up one of three starts: a
    // picture, the target's average colour, or a given colour. Palette and weights are not applied
    // here; the Session constructor does that once the runner exists.
    Impl(Target t, Start s, RunOptions o)
        : target(std::move(t)), targetBitmap(target.width, target.height, target.pixels.data()), start(std::move(s)),
          options(std::move(o))
    {
        checkOptions(options);
        checkBoundsOn(options, targetBitmap);
        if (start.kind == Start::Kind::Picture) {
            if (start.picture.size() != target.pixels.size())
                throw std::invalid_argument("primova::session::Session: the start picture is not of the target's size");
            // Copied before the runner gets a bitmap over start.picture, so that refine still
            // finds the unpainted pixels.
            startPicture = start.picture;
            runner = std::make_unique<ImageRunner>(targetBitmap,
                                                   Bitmap(target.width, target.height, start.picture.data()));
            startColor = start.color;
            return;
        }
        runner = std::make_unique<ImageRunner>(targetBitmap);
        // Here the model stays as the runner built it, and the average is only recorded. An
        // Average start on a target with transparency goes on to the code below instead.
        if (start.kind == Start::Kind::Average && !target.transparent) {
            startColor = commonutil::getAverageImageColor(targetBitmap);
            return;
        }
        // A picture with transparency starts from nothing: transparent black.
        startColor = start.kind == Start::Kind::Color ? start.color : rgba{0, 0, 0, 0};
        // The target is premultiplied, so the start has to be too. A channel of 200 at alpha 128
        // is painted as 100, while startColor keeps the 200.
        runner->getModel().reset(premultiplied(startColor));
    }

    ImageRunnerOptions stepOptions() const { return runnerOptions(options); }

    // The weights live on the model, which rescores its picture when they
    // are set: only a change of the mask or its scale sets them, so a front
    // end that gives the options again at every step keeps the running score.
    std::vector<std::uint8_t> mask;
    std::uint32_t maskScale = 0;
    void applyWeights(std::vector<std::uint8_t> newMask)
    {
        // Without a mask the scale counts as 0, so changing weightsScale alone compares equal and
        // leaves the model untouched.
        const std::uint32_t scale = newMask.empty() ? 0 : options.weightsScale;
        if (newMask == mask && scale == maskScale)
            return;
        runner->getModel().setWeights(newMask.empty() ? std::vector<std::uint8_t>{} : maskWeights(newMask, scale));
        // Remembered only after setWeights has returned: if it throws, the old mask and scale
        // still stand and the next call tries again.
        mask = std::move(newMask);
        maskScale = scale;
    }

    // The palette lives on the model; the alpha range goes with each step's
    // options, so it is cleared first (the model refuses both at once).
    void applyPalette()
    {
        runner->getModel().setAlphaRange(std::nullopt);
        runner->getModel().setPalette(options.palette);
    }

    // Adds the batch to the run's list and hands the same batch back. Both lists point to the same
    // Shape objects, as a ShapeResult holds its shape by pointer.
    std::vector<ShapeResult> keep(std::vector<ShapeResult> kept)
    {
        results.insert(results.end(), kept.begin(), kept.end());
        return kept;
    }
};

ImageRunnerOptions runnerOptions(const RunOptions& options)
{
    ImageRunnerOptions o;
    o.shapeKinds = options.kinds;
    // The cast keeps only the low 8 bits, so alpha must already lie in 0 to 255; no test is made
    // here.
    o.opacity = static_cast<std::uint8_t>(options.alpha);
    o.candidateCount = options.candidates;
    o.mutationLimit = options.mutations;
    o.randomSeed = options.seed;
    o.threadCount = options.workers;
    o.threadLimit = stepThreads(options);
    o.placementBounds = placement(options);
    o.alphaRange = options.alphaRange;
    return o;
}

Session::Session(Target target, Start start, RunOptions options)
    : m_impl(std::make_unique<Impl>(std::move(target), std::move(start), std::move(options)))
{
    m_impl->applyPalette();
    // A mask that does not match the working size throws in runMask, and then no Session comes
    // into being.
    m_impl->applyWeights(runMask(m_impl->options, m_impl->target.width, m_impl->target.height));
}

Session::~Session() = default;

const RunOptions& Session::options() const
{
    return m_impl->options;
}

void Session::setOptions(const RunOptions& options)
{
    checkOptions(options);
    checkBoundsOn(options, m_impl->targetBitmap);
    // Worked out before anything is stored, like the two checks above, so options refused by them
    // or by a mask of the wrong size leave the session as it was.
    std::vector<std::uint8_t> mask = runMask(options, m_impl->target.width, m_impl->target.height);
    // Has to come before the two apply calls, which read the palette and the weight scale from the
    // stored options.
    m_impl->options = options;
    m_impl->applyPalette();
    m_impl->applyWeights(std::move(mask));
}

std::vector<ShapeResult> Session::step()
{
    // The runner options are built anew each time, so setOptions between two steps takes effect at
    // the next one.
    return m_impl->keep(m_impl->runner->step(m_impl->stepOptions()));
}

std::vector<ShapeResult> Session::step(const std::atomic<bool>& stop)
{
    // If the runner throws Cancelled, keep is not reached and the session's list stays without
    // that step's shapes.
    return m_impl->keep(m_impl->runner->step(m_impl->stepOptions(), stop));
}

RunOutcome Session::run(const RunGoal& goal, const std::function<void(const StepReport&)>& onStep,
                        const std::atomic<bool>* stop)
{
    RunOutcome outcome;
    const auto began = std::chrono::steady_clock::now();
    // A lower score is better, and a negative targetScore means there is no target.
    const auto reached = [&](double s) { return goal.targetScore >= 0.0 && s <= goal.targetScore; };
    const auto stopped = [&] { return stop != nullptr && stop->load(); };
    std::uint32_t refusedInARow = 0;
    // A step goal wins over a shape goal. Both count from this call, not from the start of the
    // session, and as the shape count is looked at between steps, a step that keeps several shapes
    // can pass the goal.
    const auto more = [&] {
        return goal.steps > 0 ? outcome.steps < goal.steps : outcome.results.size() < goal.shapes;
    };
    // The score is tested before the first step too, so a run already at its target takes no
    // steps.
    while (more() && !reached(score())) {
        if (stopped()) {
            outcome.stopped = true;
            break;
        }
        // Looked at between steps only: a step under way is not cut short, and the run can last
        // longer than the limit by that step.
        if (goal.timeLimit > 0.0 && secondsSince(began) >= goal.timeLimit)
            break;
        std::vector<ShapeResult> kept;
        try {
            // With finishStep the flag is not handed down, so the step runs to its end and the
            // stop is seen at the top of the loop.
            kept = stop && !goal.finishStep ? step(*stop) : step();
        } catch (const Cancelled&) {
            outcome.stopped = true;
            break;
        }
        ++outcome.steps;
        // Steps that keep nothing are counted in a row; one kept shape sets the count back to 0.
        refusedInARow = kept.empty() ? refusedInARow + 1 : 0;
        outcome.results.insert(outcome.results.end(), kept.begin(), kept.end());
        if (onStep)
            onStep({outcome.steps, static_cast<std::uint32_t>(outcome.results.size()), score(), secondsSince(began)});
        // Only a shape goal can stall, since steps that keep nothing bring it no nearer. A step
        // goal counts those steps as well and ends by itself.
        if (goal.steps == 0 && refusedInARow >= maxRefusedInARow) {
            outcome.stalled = true;
            break;
        }
    }
    // Catches a flag raised after the last look at it, for instance during the final step.
    if (stopped())
        outcome.stopped = true;
    outcome.seconds = secondsSince(began);
    return outcome;
}

void Session::resume(const std::vector<ShapeResult>& shapes, std::uint32_t counter, double runningScore,
                     std::int32_t refinedRounds, const std::uint8_t* current)
{
    Impl& s = *m_impl;
    // Checks the list as well as the counter, so a session already resumed with shapes is refused
    // a second time.
    if (!s.results.empty() || seedCounter() != 0)
        throw std::invalid_argument("primova::session::Session::resume: only a run that has not stepped is resumed");
    // Bare shapes get the slots a search under the run's options gives its
    // own: rasterized within the placement bounds, and moved within them
    // when a refine re-climbs them.
    const detail::ClipBounds b = detail::placementBounds(placement(s.options), s.target.width, s.target.height);
    std::vector<ShapeResult> slotted;
    slotted.reserve(shapes.size());
    for (const ShapeResult& result : shapes) {
        // Slots are bound on a clone, which leaves the caller's shapes as they were.
        std::shared_ptr<Shape> shape = result.shape->clone();
        if (!shape->rasterize || !shape->mutate)
            detail::bindDefaultSlots(*shape, b.xMin, b.yMin, b.xMax, b.yMax);
        slotted.push_back({result.score, result.color, std::move(shape)});
    }
    Model& model = s.runner->getModel();
    // The pointer comes without a length: it must lead to as many bytes as the target has,
    // premultiplied like the model's own picture. Without it the picture is drawn again from the
    // shapes, on the start the constructor painted.
    if (current)
        std::copy(current, current + s.target.pixels.size(), model.getCurrent().data());
    else
        drawUnscored(model, slotted);
    // The counter and the score are taken from the caller because copying or drawing the picture
    // this way works out neither.
    model.setSeedCounter(counter);
    model.setCurrentScore(runningScore);
    s.results = std::move(slotted);
    s.refined = refinedRounds;
}

RefineOutcome Session::refine(std::uint32_t rounds, std::uint32_t mutationLimit, const std::atomic<bool>* stop)
{
    return refine(rounds, mutationLimit, m_impl->options.threads, stop);
}

RefineOutcome Session::refine(std::uint32_t rounds, std::uint32_t mutationLimit, std::uint32_t threadLimit,
                              const std::atomic<bool>* stop)
{
    Impl& s = *m_impl;
    const auto began = std::chrono::steady_clock::now();
    // Refused before any work, so the cast of rounds to a signed number further down stays in
    // range.
    if (rounds > maxRefineRounds)
        throw OptionError("refine", std::to_string(rounds) + " is out of range: give 0 to " +
                                        std::to_string(maxRefineRounds) + " rounds");
    RefineOptions options;
    options.rounds = rounds;
    // A limit of 0 asks for the run's own mutation limit times refineMutationFactor. The product
    // is taken in 64 bits and capped at the largest 32-bit value, so it cannot wrap round to a
    // small limit.
    options.mutationLimit =
        mutationLimit != 0
            ? mutationLimit
            : static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{refineMutationFactor} * s.options.mutations,
                                                                 0xFFFFFFFFu));
    options.seed = s.options.seed;
    options.threadLimit = threadLimit;
    // Refit colours stay the palette's, as the search chose them.
    options.palette = s.options.palette;
    // The run's own weights: the pass fits and scores as the search did.
    if (!s.mask.empty())
        options.weights = maskWeights(s.mask, s.maskScale);
    // Stands in for a missing stop flag, so the code below can read one flag in either case; it is
    // never set.
    const std::atomic<bool> never{false};
    const std::atomic<bool>& flag = stop ? *stop : never;
    const bool picture = s.start.kind == Start::Kind::Picture;
    // The search started from the colour premultiplied; an opaque colour is
    // its own premultiplied form, so only that one is refit.
    options.refitStart = !picture && s.startColor.a == 255;
    RefineResult refined;
    if (picture) {
        // The pass gets its own copy, as startPicture is needed unpainted again below and for any
        // later refine.
        std::vector<std::uint8_t> copy = s.startPicture;
        refined = refineRun(s.targetBitmap, Bitmap(s.target.width, s.target.height, copy.data()), s.results,
                            options, flag);
    } else {
        refined = refineRun(s.targetBitmap, premultiplied(s.startColor), s.results, options, flag);
    }
    // Kept whole or not at all.
    if (flag.load())
        throw Cancelled();
    // The model draws the refined run as the pass did, from its start.
    Model& model = s.runner->getModel();
    // The start is painted first, then the shapes over it, then the score is set, because
    // drawUnscored leaves the score alone. Up to here the session has not been changed, so a
    // cancelled pass leaves the earlier results in place.
    if (picture)
        std::copy(s.startPicture.begin(), s.startPicture.end(), model.getCurrent().data());
    else
        model.reset(options.refitStart ? refined.startColor : premultiplied(s.startColor));
    drawUnscored(model, refined.results);
    model.setCurrentScore(refined.score);
    // The refit colour becomes the run's start, so a later refine or an SVG background uses the
    // colour these shapes were fitted on.
    if (options.refitStart)
        s.startColor = refined.startColor;
    // Moved only now, since drawUnscored above still needed the list.
    s.results = std::move(refined.results);
    s.refined = static_cast<std::int32_t>(rounds);
    return {refined.originalScore, refined.score, secondsSince(began)};
}

const std::vector<ShapeResult>& Session::results() const
{
    return m_impl->results;
}

double Session::score() const
{
    return m_impl->runner->getModel().getCurrentScore();
}

std::uint32_t Session::seedCounter() const
{
    return m_impl->runner->getModel().getSeedCounter();
}

std::int32_t Session::refined() const
{
    return m_impl->refined;
}

std::uint32_t Session::width() const
{
    return m_impl->target.width;
}

std::uint32_t Session::height() const
{
    return m_impl->target.height;
}

std::uint32_t Session::inputWidth() const
{
    const Target& t = m_impl->target;
    // The input size counts only when both sides are set; inputHeight makes the same test, so the
    // two never mix an input side with a working side.
    return t.inputWidth != 0 && t.inputHeight != 0 ? t.inputWidth : t.width;
}

std::uint32_t Session::inputHeight() const
{
    const Target& t = m_impl->target;
    return t.inputWidth != 0 && t.inputHeight != 0 ? t.inputHeight : t.height;
}

bool Session::transparent() const
{
    return m_impl->target.transparent;
}

bool Session::startIsPicture() const
{
    return m_impl->start.kind == Start::Kind::Picture;
}

rgba Session::startColor() const
{
    return m_impl->startColor;
}

const Bitmap& Session::current() const
{
    return m_impl->runner->getCurrent();
}

const Bitmap& Session::target() const
{
    return m_impl->targetBitmap;
}

ClipRect Session::clip() const
{
    return clipRect(width(), height(), m_impl->options.bounds);
}

ClipRect clipRect(std::uint32_t width, std::uint32_t height, const std::vector<double>& bounds)
{
    // No bounds means the whole picture, with the far edges at width and height themselves.
    if (bounds.empty())
        return {0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    // The same mapping resume uses for its slots, so the clip agrees with the area those shapes
    // are held to.
    const detail::ClipBounds b =
        detail::placementBounds({true, bounds[0], bounds[1], bounds[2], bounds[3]}, width, height);
    return {b.xMin, b.yMin, b.xMax, b.yMax};
}

} // namespace primova::session
