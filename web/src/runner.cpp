// SPDX-License-Identifier: MIT
// runner.cpp - the Runner of the JavaScript API.
#include "runner.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <utility>

#include <primova/document/sessionrecord.h>
#include <primova/document/shapedocument.h>
#include <primova/image/render.h>
#include <primova/session/transparency.h>
#include <primova/shape/shapekinds.h>

#include "crossing.h"
#include "shapes.h"
#include "weights.h"

namespace primovaweb {
namespace {

using primova::ShapeResult;

Image premultipliedPicture(const val& pixels, std::uint32_t w, std::uint32_t h)
{
    Image image = pixelsArgument(pixels, "start", w, h);
    primova::session::premultiplyPixels(image.pixels.data(), image.pixels.size() / 4);
    return image;
}

std::unique_ptr<primova::session::Session> makeSession(primova::session::Target target,
                                                       primova::session::Start start,
                                                       const primova::session::RunOptions& options)
{
    try {
        return std::make_unique<primova::session::Session>(std::move(target), std::move(start), options);
    } catch (const primova::session::OptionError& e) {
        rangeError(e.what());
    }
}

} // namespace

// Threads never change the shapes, so the threads a step would take
// (stepThreads) are only capped: by one without thread support; else by the
// cores and the module's workers, and, for a pool larger than the one the
// runner has, by the workers ready now.
std::uint32_t Runner::threadLimit(std::uint32_t requested)
{
#if defined(__EMSCRIPTEN_PTHREADS__)
    // Asked once: in Node the answer comes from os.cpus(), which costs more
    // than a small step.
    static const std::uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::uint32_t capacity = std::min<std::uint32_t>(cores, PRIMOVA_WEB_MAX_THREADS);
    const std::uint32_t wanted = std::min(requested, capacity);
    if (wanted <= m_poolThreads)
        return wanted;
    // The library makes a pool of exactly the threads of the step.
    const std::uint32_t possible = std::min(wanted, 1u + readyWorkers());
    if (possible <= m_poolThreads)
        return m_poolThreads;
    if (possible > 1)
        m_poolThreads = possible;
    return possible;
#else
    (void)requested;
    (void)m_poolThreads;
    return 1;
#endif
}

Runner::Runner(const val& pixels, const val& width, const val& height, const val& options)
{
    optionsObject(options, "options", {"seed", "start", "premultiplied", "input", "weights", "weightsScale", "focus"});
    std::uint32_t w = 0, h = 0;
    sizeArguments(width, height, minimumTargetSide, w, h);
    Image target = pixelsArgument(pixels, "pixels", w, h);
    const val premultiplied = member(options, "premultiplied");
    if (!premultiplied.isUndefined() && !premultiplied.isTrue() && !premultiplied.isFalse())
        typeError("premultiplied must be true or false, got " + describe(premultiplied));
    primova::session::RunOptions run;
    const val seed = member(options, "seed");
    if (!seed.isUndefined())
        run.seed = static_cast<std::uint32_t>(integerArgument(seed, "seed", 0, 0xFFFFFFFFu));
    weightsOptions(options, w, h, run);
    const val start = member(options, "start");
    primova::session::Start from;
    if (start.isArray()) {
        from.kind = primova::session::Start::Kind::Color;
        from.color = colorArgument(start, "start");
    } else if (!start.isUndefined()) {
        if (start.isNull())
            typeError("start must be an [r, g, b, a] colour or RGBA pixels, got null");
        from.kind = primova::session::Start::Kind::Picture;
        from.picture = premultipliedPicture(start, w, h).pixels;
    }
    // The search's own bytes, as workingPicture gives them with
    // {premultiplied: true}: a resized picture's premultiplied pixels need
    // not come back exactly from straight ones.
    primova::session::Target searched =
        premultiplied.isTrue() ? primova::session::Target{w, h, std::move(target.pixels), true}
                               : primova::session::targetOf(w, h, std::move(target.pixels));
    inputArgument(member(options, "input"), searched.inputWidth, searched.inputHeight);
    m_session = makeSession(std::move(searched), std::move(from), run);
}

// The threads asked for are kept; a step runs on what threadLimit allows.
void Runner::takeOptions(const val& options)
{
    primova::session::RunOptions asked = m_session->options();
    asked.threads = m_threads;
    const primova::session::RunOptions given = stepOptions(asked, options, m_session->target(), m_kinds);
    m_threads = given.threads;
    primova::session::RunOptions capped = given;
    capped.threads = threadLimit(primova::session::stepThreads(given));
    // A step loop gives the last step's options again: the session holds
    // them checked already.
    const primova::session::RunOptions& current = m_session->options();
    if (capped.sameShapes(current) && capped.threads == current.threads)
        return;
    try {
        m_session->setOptions(capped);
    } catch (const primova::session::OptionError& e) {
        rangeError(e.what());
    }
}

val Runner::step(const val& options)
{
    takeOptions(options);
    const std::vector<ShapeResult> kept = m_session->step();
    return kept.empty() ? val::null() : shapeObject(kept.front());
}

val Runner::run(const val& count, const val& options, const val& onProgress)
{
    const auto n = static_cast<std::uint32_t>(integerArgument(count, "n", 0, 0x7FFFFFFF));
    takeOptions(options);
    const bool report = !isAbsent(onProgress);
    if (report && onProgress.typeOf().as<std::string>() != "function")
        typeError("onProgress must be a function, got " + describe(onProgress));
    primova::session::RunGoal goal;
    goal.steps = n;
    // A callback that throws ends the run; the shapes kept stay.
    const primova::session::RunOutcome outcome = m_session->run(goal, [&](const primova::session::StepReport& r) {
        if (report)
            onProgress(r.steps, n, r.score);
    });
    return shapeArray(outcome.results);
}

val Runner::current() const
{
    const primova::Bitmap& bitmap = m_session->current();
    // The search's picture may be premultiplied; the caller gets it straight.
    std::vector<std::uint8_t> pixels(bitmap.data(), bitmap.data() + bitmap.size());
    primova::session::unpremultiplyPixels(pixels.data(), pixels.size() / 4);
    return bytesToArray(pixels);
}

val Runner::results() const
{
    return shapeArray(m_session->results());
}

val Runner::lastShape() const
{
    const std::vector<ShapeResult>& results = m_session->results();
    return results.empty() ? val::null() : shapeObject(results.back());
}

void Runner::setSeed(const val& seed)
{
    primova::session::RunOptions options = m_session->options();
    options.seed = static_cast<std::uint32_t>(integerArgument(seed, "seed", 0, 0xFFFFFFFFu));
    m_session->setOptions(options);
}

val Runner::options() const
{
    // As the document records them, without what belongs to the whole run.
    val options = val::global("JSON").call<val>(
        "parse", primova::document::optionsMember(primova::document::recordOf(*m_session)));
    options.delete_("seed");
    options.delete_("refine");
    return options;
}

val Runner::render(const val& options) const
{
    optionsObject(options, "options", {"width", "height"});
    std::uint32_t w = width(), h = height();
    const val wide = member(options, "width"), high = member(options, "height");
    if (!wide.isUndefined() || !high.isUndefined()) {
        w = static_cast<std::uint32_t>(integerArgument(wide, "width", 1, 65535));
        h = static_cast<std::uint32_t>(integerArgument(high, "height", 1, 65535));
    }
    if (m_session->startIsPicture())
        rangeError("render draws on the start colour; this runner started from a picture");
    primova::image::RgbaImage canvas(w, h);
    canvas.bitmap().fill(m_session->startColor());
    // The shapes vanish outside the placement bounds, as in the search.
    const primova::session::ClipRect c = m_session->clip();
    primova::image::drawResultsOnCanvas(m_session->results(), width(), height(), {c.xMin, c.yMin, c.xMax, c.yMax},
                                        canvas);
    return bytesToArray(canvas.pixels);
}

std::string Runner::toDocument(const val& options) const
{
    optionsObject(options, "options", {"input", "startName", "maskName"});
    primova::document::DocumentInfo info = primova::document::recordOf(*m_session);
    inputArgument(member(options, "input"), info.input.width, info.input.height);
    const val name = member(options, "startName");
    if (!isAbsent(name)) {
        if (!info.startIsImage)
            rangeError("startName names a start picture, and this runner started from a colour");
        if (!name.isString())
            typeError("startName must be a string, got " + describe(name));
        info.startImage = name.as<std::string>();
    }
    info.startNameKnown = !isAbsent(name);
    // A page or a script knows the mask's file; the tool records its path.
    const val mask = member(options, "maskName");
    if (!isAbsent(mask)) {
        if (info.weightsHash.empty())
            rangeError("maskName names a mask of weights, and this runner has none");
        if (!mask.isString() || mask.as<std::string>().empty())
            typeError("maskName must be a non-empty string, got " + describe(mask));
        info.weightsMask = mask.as<std::string>();
    }
    try {
        return primova::document::writeDocument(info, m_session->results());
    } catch (const std::invalid_argument& error) {
        rangeError(error.what());
    }
}

std::unique_ptr<Runner> Runner::fromDocument(const val& document, const val& pixels, const val& width,
                                             const val& height, const val& options)
{
    std::string text;
    if (document.isString())
        text = document.as<std::string>();
    else if (document.typeOf().as<std::string>() == "object" && !document.isNull() && !document.isArray())
        text = val::global("JSON").call<std::string>("stringify", document);
    else
        typeError("document must be a shape document's JSON text or object, got " + describe(document));
    optionsObject(options, "options", {"start", "weights"});
    std::uint32_t w = 0, h = 0;
    sizeArguments(width, height, minimumTargetSide, w, h);
    Image target = pixelsArgument(pixels, "pixels", w, h);

    primova::document::Document read;
    try {
        read = primova::document::readDocument(text);
    } catch (const primova::document::DocumentError& error) {
        rangeError(std::string("document: ") + error.what());
    }
    // A recorded focus carries on as it is; a mask's greys are not in the
    // document: options.weights gives them again.
    primova::session::RunOptions run = primova::document::optionsOf(read.info);
    run.weights = maskArgument(member(options, "weights"), w, h);
    const val start = member(options, "start");
    auto runner = std::unique_ptr<Runner>(new Runner());
    try {
        runner->m_session = primova::document::resumeRun(
            read, primova::session::targetOf(w, h, std::move(target.pixels)),
            isAbsent(start) ? std::vector<std::uint8_t>() : premultipliedPicture(start, w, h).pixels, run);
    } catch (const primova::document::ResumeMismatch& e) {
        if (e.member() == "options.weights")
            rangeError("document: options.weights: " + std::string(e.what()));
        rangeError(e.member() == "start" && isAbsent(start) ? std::string(e.what()) + ": give it as options.start"
                                                            : std::string(e.what()));
    } catch (const primova::session::OptionError& e) {
        rangeError(e.what());
    }
    return runner;
}

} // namespace primovaweb
