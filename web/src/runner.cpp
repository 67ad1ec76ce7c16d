// SPDX-License-Identifier: MIT
// runner.cpp - the Runner of the JavaScript API.
#include "runner.h"

#include <algorithm>
#include <thread>
#include <utility>

#include <emscripten/emscripten.h>

#include <primova/document/shapedocument.h>
#include <primova/exporter/svgdocument.h>
#include <primova/image/render.h>
#include <primova/image/transparency.h>
#include <primova/image/working.h>
#include <primova/rasterizer/rasterizer.h>
#include <primova/shape/shapekinds.h>

#include "shapes.h"

#if defined(__EMSCRIPTEN_PTHREADS__)
// Workers that can run a new thread at once. Any other (one still starting,
// or one whose thread has just ended) needs the caller's task to end first:
// a thread waiting for it would never start, and joining it would hang.
EM_JS(int, primova_ready_workers, (), {
    return PThread.unusedWorkers.filter(function(worker) { return worker.loaded; }).length;
});
#endif

namespace primovaweb {
namespace {

using primova::ShapeResult;

// More workers than this only cost memory, and more threads than workers
// have nothing to do.
constexpr double maxWorkers = 1024;
constexpr double maxThreads = 1024;
// The tool's working size: the longer side of the picture searched.
constexpr double defaultWorkingSide = 512;

const std::vector<std::string> stepOptionNames = {"kinds", "alpha", "candidates", "mutations",
                                                   "workers", "threads", "bounds"};

void premultiply(Image& image)
{
    primova::image::premultiplyPixels(image.pixels.data(), image.pixels.size() / 4);
}

primova::ImageRunnerShapeBoundsOptions libraryBounds(const std::vector<double>& bounds)
{
    if (bounds.empty())
        return {false, 0.0, 0.0, 100.0, 100.0};
    return {true, bounds[0], bounds[1], bounds[2], bounds[3]};
}

std::vector<double> boundsValues(const primova::ImageRunnerShapeBoundsOptions& bounds)
{
    if (!bounds.enabled)
        return {};
    return {bounds.x1Percent, bounds.y1Percent, bounds.x2Percent, bounds.y2Percent};
}

// The options as a document records them, and back.
void record(const SearchOptions& options, primova::document::DocumentInfo& info)
{
    info.kinds = options.kinds;
    info.alpha = options.alpha;
    info.candidates = options.candidates;
    info.mutations = options.mutations;
    info.workers = options.workers;
    info.bounds = options.bounds;
}

SearchOptions recordedOptions(const primova::document::DocumentInfo& info)
{
    SearchOptions options;
    options.kinds = info.kinds;
    options.alpha = info.alpha;
    options.candidates = info.candidates;
    options.mutations = info.mutations;
    options.workers = info.workers;
    options.bounds = info.bounds;
    return options;
}

} // namespace

// Threads never change the shapes, so the request is only capped: by one
// without thread support; else by the cores and the module's workers, and,
// for a pool larger than the one the runner has, by the workers ready now.
// Left to the runner, a step takes a thread per search: threads beyond the
// searches share the scoring of a shape, and more of them than cores (or on a
// busy machine) made steps slower than fewer threads would.
std::uint32_t Runner::threadLimit(std::uint32_t requested, std::uint32_t searches)
{
#if defined(__EMSCRIPTEN_PTHREADS__)
    // Asked once: in Node the answer comes from os.cpus(), which costs more
    // than a small step.
    static const std::uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::uint32_t capacity = std::min<std::uint32_t>(cores, PRIMOVA_WEB_MAX_THREADS);
    const std::uint32_t wanted = std::min(requested == 0 ? std::max(1u, searches) : requested, capacity);
    if (wanted <= m_poolThreads)
        return wanted;
    // The library makes a pool of exactly the threads of the step.
    const std::uint32_t possible = std::min(wanted, 1u + static_cast<std::uint32_t>(primova_ready_workers()));
    if (possible <= m_poolThreads)
        return m_poolThreads;
    if (possible > 1)
        m_poolThreads = possible;
    return possible;
#else
    (void)requested;
    (void)searches;
    (void)m_poolThreads;
    return 1;
#endif
}

Runner::Runner(const val& pixels, const val& width, const val& height, const val& options)
{
    optionsObject(options, "options", {"seed", "start", "premultiplied"});
    std::uint32_t w = 0, h = 0;
    sizeArguments(width, height, minimumTargetSide, w, h);
    m_target = pixelsArgument(pixels, "pixels", w, h);
    const val premultiplied = member(options, "premultiplied");
    if (!premultiplied.isUndefined() && !premultiplied.isTrue() && !premultiplied.isFalse())
        typeError("premultiplied must be true or false, got " + describe(premultiplied));
    m_givenPremultiplied = premultiplied.isTrue();
    const val seed = member(options, "seed");
    m_seed = seed.isUndefined() ? 0u : static_cast<std::uint32_t>(integerArgument(seed, "seed", 0, 0xFFFFFFFFu));
    const val start = member(options, "start");
    std::optional<primova::rgba> color;
    if (start.isArray()) {
        color = colorArgument(start, "start");
    } else if (!start.isUndefined()) {
        if (start.isNull())
            typeError("start must be an [r, g, b, a] colour or RGBA pixels, got null");
        m_start = pixelsArgument(start, "start", w, h);
        premultiply(*m_start);
    }
    setUp();
    if (color) {
        m_runner->getModel().reset(primova::image::premultiplied(*color));
        m_startColor = color;
    }
}

Runner::Runner(Image target, std::optional<Image> premultipliedStart, std::uint32_t seed)
    : m_target(std::move(target)), m_start(std::move(premultipliedStart)), m_seed(seed)
{
    setUp();
}

void Runner::setUp()
{
    if (m_givenPremultiplied) {
        // The search's own bytes, as workingPicture gives them with
        // {premultiplied: true}: a resized picture's premultiplied pixels
        // need not come back exactly from straight ones.
        m_transparent = true;
        m_search = m_target;
        primova::image::RgbaImage straight;
        straight.width = m_target.width;
        straight.height = m_target.height;
        straight.pixels = std::move(m_target.pixels);
        primova::image::unpremultiplyAlpha(straight);
        m_target.pixels = std::move(straight.pixels);
    } else {
        m_transparent = false;
        for (std::size_t i = 3; i < m_target.pixels.size() && !m_transparent; i += 4)
            m_transparent = m_target.pixels[i] != 255;
        if (m_transparent) {
            m_search = m_target;
            premultiply(m_search);
        }
    }
    const primova::Bitmap targetBitmap = m_transparent ? m_search.bitmap() : m_target.bitmap();
    if (m_start) {
        m_runner = std::make_unique<primova::ImageRunner>(targetBitmap, m_start->bitmap());
    } else {
        m_runner = std::make_unique<primova::ImageRunner>(targetBitmap);
        // A picture with transparency starts from transparent black, as in the tool.
        if (m_transparent)
            m_runner->getModel().reset(primova::rgba{0, 0, 0, 0});
        // Every pixel holds the start colour; an opaque one is the same
        // premultiplied or straight, transparent black too.
        const std::uint8_t* first = m_runner->getCurrent().data();
        m_startColor = primova::rgba{first[0], first[1], first[2], first[3]};
    }
}

SearchOptions Runner::resolve(const val& options, std::uint32_t& threads) const
{
    optionsObject(options, "options", stepOptionNames);
    SearchOptions resolved = m_defaults;
    const auto given = [&](const char* name, val& value) {
        value = member(options, name);
        return !value.isUndefined();
    };
    val value = val::undefined();
    if (given("kinds", value))
        resolved.kinds = kindsArgument(value);
    if (given("alpha", value))
        resolved.alpha = static_cast<std::uint32_t>(integerArgument(value, "alpha", 1, 255));
    if (given("candidates", value))
        resolved.candidates = static_cast<std::uint32_t>(integerArgument(value, "candidates", 0, 0xFFFFFFFDu));
    if (given("mutations", value))
        resolved.mutations = static_cast<std::uint32_t>(integerArgument(value, "mutations", 0, 0xFFFFFFFFu));
    if (given("workers", value))
        resolved.workers = static_cast<std::uint32_t>(integerArgument(value, "workers", 1, maxWorkers));
    value = member(options, "bounds");
    if (!value.isUndefined())
        resolved.bounds = boundsValues(boundsArgument(value));
    threads = 0;
    if (given("threads", value))
        threads = static_cast<std::uint32_t>(integerArgument(value, "threads", 0, maxThreads));
    return resolved;
}

std::vector<ShapeResult> Runner::stepOnce(const SearchOptions& options, std::uint32_t threads)
{
    primova::ImageRunnerOptions o;
    o.shapeKinds = options.kinds;
    o.opacity = static_cast<std::uint8_t>(options.alpha);
    o.candidateCount = options.candidates;
    o.mutationLimit = options.mutations;
    o.randomSeed = m_seed;
    o.threadCount = options.workers;
    o.placementBounds = libraryBounds(options.bounds);
    o.threadLimit = threadLimit(threads, options.workers);
    std::vector<ShapeResult> kept = m_runner->step(o);
    m_results.insert(m_results.end(), kept.begin(), kept.end());
    m_last = options;
    return kept;
}

val Runner::step(const val& options)
{
    std::uint32_t threads = 0;
    const SearchOptions resolved = resolve(options, threads);
    const std::vector<ShapeResult> kept = stepOnce(resolved, threads);
    return kept.empty() ? val::null() : shapeObject(kept.front());
}

val Runner::run(const val& count, const val& options, const val& onProgress)
{
    const auto n = static_cast<std::uint32_t>(integerArgument(count, "n", 0, 0x7FFFFFFF));
    std::uint32_t threads = 0;
    const SearchOptions resolved = resolve(options, threads);
    const bool report = !isAbsent(onProgress);
    if (report && onProgress.typeOf().as<std::string>() != "function")
        typeError("onProgress must be a function, got " + describe(onProgress));
    const std::size_t first = m_results.size();
    for (std::uint32_t i = 1; i <= n; ++i) {
        stepOnce(resolved, threads);
        // A callback that throws ends the run; the shapes kept stay.
        if (report)
            onProgress(i, n, score());
    }
    return shapeArray(m_results, first);
}

double Runner::score() const
{
    return m_runner->getModel().getCurrentScore();
}

val Runner::current() const
{
    const primova::Bitmap& bitmap = m_runner->getCurrent();
    // The search's picture may be premultiplied; the caller gets it straight.
    primova::image::RgbaImage straight;
    straight.width = m_target.width;
    straight.height = m_target.height;
    straight.pixels.assign(bitmap.data(), bitmap.data() + bitmap.size());
    primova::image::unpremultiplyAlpha(straight);
    return bytesToArray(straight.pixels);
}

val Runner::results() const
{
    return shapeArray(m_results);
}

val Runner::lastShape() const
{
    return m_results.empty() ? val::null() : shapeObject(m_results.back());
}

void Runner::setSeed(const val& seed)
{
    m_seed = static_cast<std::uint32_t>(integerArgument(seed, "seed", 0, 0xFFFFFFFFu));
}

std::uint32_t Runner::seedCounter() const
{
    return m_runner->getModel().getSeedCounter();
}

val Runner::options() const
{
    val options = val::object();
    if (m_last.kinds == primova::allShapeKinds) {
        options.set("kinds", val("all"));
    } else {
        val names = val::array();
        for (const auto& entry : primova::shapeTypeNames)
            if (m_last.kinds & entry.first)
                names.call<void>("push", val(entry.second));
        options.set("kinds", names);
    }
    options.set("alpha", val(m_last.alpha));
    options.set("candidates", val(m_last.candidates));
    options.set("mutations", val(m_last.mutations));
    options.set("workers", val(m_last.workers));
    if (m_last.bounds.empty()) {
        options.set("bounds", val::null());
    } else {
        val bounds = val::array();
        for (const double value : m_last.bounds)
            bounds.call<void>("push", val(value));
        options.set("bounds", bounds);
    }
    return options;
}

std::string Runner::toSVG(const val& options) const
{
    optionsObject(options, "options", {"width", "height", "background", "idPrefix", "polygonEllipses"});
    primova::exporter::SvgDocumentOptions svg;
    const val width = member(options, "width"), height = member(options, "height");
    if (!width.isUndefined() || !height.isUndefined()) {
        // The shown size, usually the photo's: the grid is stretched over
        // it, as in the tool's SVG.
        svg.displayWidth = static_cast<std::uint32_t>(integerArgument(width, "width", 1, 0xFFFFFFFFu));
        svg.displayHeight = static_cast<std::uint32_t>(integerArgument(height, "height", 1, 0xFFFFFFFFu));
        svg.aspectRatio = primova::exporter::SvgAspectRatio::STRETCH;
    }
    const val background = member(options, "background");
    if (background.isUndefined() || background.isTrue()) {
        // The start colour, unless it is fully transparent: nothing to draw.
        svg.drawBackground = m_startColor && m_startColor->a != 0;
        if (m_startColor)
            svg.background = *m_startColor;
    } else if (background.isArray()) {
        svg.drawBackground = true;
        svg.background = colorArgument(background, "background");
    } else if (!background.isFalse()) {
        typeError("background must be true, false or an [r, g, b, a] colour, got " + describe(background));
    }
    if (!m_last.bounds.empty()) {
        // Shapes placed within bounds are clipped to them, as in the search.
        primova::Bitmap grid = const_cast<Image&>(m_target).bitmap();
        const std::vector<std::int32_t> clip =
            primova::commonutil::mapShapeBoundsToImage(libraryBounds(m_last.bounds), grid);
        svg.clipXMin = clip[0];
        svg.clipYMin = clip[1];
        svg.clipXMax = clip[2];
        svg.clipYMax = clip[3];
    }
    const val prefix = member(options, "idPrefix");
    if (!prefix.isUndefined()) {
        if (!prefix.isString())
            typeError("idPrefix must be a string, got " + describe(prefix));
        svg.idPrefix = prefix.as<std::string>();
        if (!primova::exporter::isSvgIdPrefix(svg.idPrefix))
            rangeError("idPrefix must be empty or a letter or _ followed by letters, digits, _, - or ., got '" +
                       svg.idPrefix + "'");
    }
    const val polygons = member(options, "polygonEllipses");
    if (!polygons.isUndefined()) {
        if (!polygons.isTrue() && !polygons.isFalse())
            typeError("polygonEllipses must be true or false, got " + describe(polygons));
        if (polygons.isTrue())
            svg.rotatedEllipseForm = primova::exporter::RotatedEllipseSvgForm::POINT_POLYGON;
    }
    return primova::exporter::exportSvgDocument(m_results, m_target.width, m_target.height, svg);
}

val Runner::render(const val& options) const
{
    optionsObject(options, "options", {"width", "height"});
    std::uint32_t width = m_target.width, height = m_target.height;
    const val w = member(options, "width"), h = member(options, "height");
    if (!w.isUndefined() || !h.isUndefined()) {
        width = static_cast<std::uint32_t>(integerArgument(w, "width", 1, 65535));
        height = static_cast<std::uint32_t>(integerArgument(h, "height", 1, 65535));
    }
    if (!m_startColor)
        rangeError("render draws on the start colour; this runner started from a picture");
    primova::image::RgbaImage canvas(width, height);
    canvas.bitmap().fill(*m_startColor);
    // The shapes vanish outside the placement bounds, as in the search.
    primova::image::ClipRect clip{0, 0, static_cast<std::int32_t>(m_target.width),
                                  static_cast<std::int32_t>(m_target.height)};
    if (!m_last.bounds.empty()) {
        primova::Bitmap grid = const_cast<Image&>(m_target).bitmap();
        const std::vector<std::int32_t> mapped =
            primova::commonutil::mapShapeBoundsToImage(libraryBounds(m_last.bounds), grid);
        clip = {mapped[0], mapped[1], mapped[2], mapped[3]};
    }
    primova::image::drawResultsOnCanvas(m_results, m_target.width, m_target.height, clip, canvas);
    return bytesToArray(canvas.pixels);
}

std::string Runner::toDocument(const val& options) const
{
    optionsObject(options, "options", {"input", "startName"});
    primova::document::DocumentInfo info;
    info.working = {m_target.width, m_target.height};
    info.input = info.working;
    const val input = member(options, "input");
    if (!input.isUndefined()) {
        if (input.typeOf().as<std::string>() != "object" || input.isNull() || input.isArray())
            typeError("input must be a {width, height} object, got " + describe(input));
        info.input = {static_cast<std::uint32_t>(integerArgument(input["width"], "input.width", 1, 0xFFFFFFFFu)),
                      static_cast<std::uint32_t>(integerArgument(input["height"], "input.height", 1, 0xFFFFFFFFu))};
    }
    info.startIsImage = m_start.has_value();
    const val name = member(options, "startName");
    if (!isAbsent(name)) {
        if (!m_start)
            rangeError("startName names a start picture, and this runner started from a colour");
        if (!name.isString())
            typeError("startName must be a string, got " + describe(name));
        info.startImage = name.as<std::string>();
    }
    info.startNameKnown = !isAbsent(name);
    if (m_startColor)
        info.startColor = *m_startColor;
    record(m_last, info);
    info.seed = m_seed;
    info.seedCounter = seedCounter();
    info.score = score();
    return primova::document::writeDocument(info, m_results);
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
    optionsObject(options, "options", {"start"});
    std::uint32_t w = 0, h = 0;
    sizeArguments(width, height, minimumTargetSide, w, h);
    Image target = pixelsArgument(pixels, "pixels", w, h);

    primova::document::Document read;
    try {
        read = primova::document::readDocument(text);
    } catch (const primova::document::DocumentError& error) {
        rangeError(std::string("document: ") + error.what());
    }
    const primova::document::DocumentInfo& d = read.info;
    if (d.working.width != w || d.working.height != h)
        rangeError("pixels are " + std::to_string(w) + " x " + std::to_string(h) + ", the document's working size " +
                   std::to_string(d.working.width) + " x " + std::to_string(d.working.height));
    const val start = member(options, "start");
    std::optional<Image> startPicture;
    if (d.startIsImage) {
        if (isAbsent(start))
            rangeError("the document's run started from a picture: give it as options.start");
        startPicture = pixelsArgument(start, "start", w, h);
        premultiply(*startPicture);
    } else if (!isAbsent(start)) {
        rangeError("the document's run started from a colour, not from a picture: leave options.start out");
    }

    auto runner = std::unique_ptr<Runner>(new Runner(std::move(target), std::move(startPicture), d.seed));
    primova::Model& model = runner->m_runner->getModel();
    if (!d.startIsImage) {
        model.reset(primova::image::premultiplied(d.startColor));
        runner->m_startColor = d.startColor;
    }
    const SearchOptions recorded = recordedOptions(d);
    runner->m_defaults = recorded;
    runner->m_last = recorded;
    // The recorded shapes, drawn as the search drew them (rasterized within
    // its placement bounds), then the seed state and running score: the
    // steps that follow are those of the run that never stopped.
    primova::Bitmap grid = runner->m_target.bitmap();
    const std::vector<std::int32_t> b = primova::commonutil::mapShapeBoundsToImage(libraryBounds(d.bounds), grid);
    for (ShapeResult& result : read.shapes) {
        result.shape->rasterize = [b](const primova::Shape& s) {
            return primova::rasterize(s, b[0], b[1], b[2], b[3]);
        };
        model.drawShape(result.shape, result.color);
    }
    model.setSeedCounter(d.seedCounter);
    model.setCurrentScore(d.score);
    runner->m_results = std::move(read.shapes);
    return runner;
}

val workingPicture(const val& pixels, const val& width, const val& height, const val& options)
{
    optionsObject(options, "options", {"size", "premultiplied"});
    std::uint32_t w = 0, h = 0;
    sizeArguments(width, height, 1, w, h);
    const val premultiplied = member(options, "premultiplied");
    if (!premultiplied.isUndefined() && !premultiplied.isTrue() && !premultiplied.isFalse())
        typeError("premultiplied must be true or false, got " + describe(premultiplied));
    Image image = pixelsArgument(pixels, "pixels", w, h);
    const val size = member(options, "size");
    const auto longerSide = static_cast<std::uint32_t>(
        size.isUndefined() ? defaultWorkingSide : integerArgument(size, "size", 0, 0xFFFFFFFFu));
    primova::image::RgbaImage whole;
    whole.width = w;
    whole.height = h;
    whole.pixels = std::move(image.pixels);
    primova::image::WorkingPicture working = primova::image::workingPictureOf(std::move(whole), longerSide);
    // Straight, as a runner takes it by default; {premultiplied: true} keeps
    // the tool's bytes for a runner given {premultiplied: transparent}.
    if (working.transparent && !premultiplied.isTrue())
        primova::image::unpremultiplyAlpha(working.image);
    val result = val::object();
    result.set("pixels", bytesToArray(working.image.pixels));
    result.set("width", val(working.image.width));
    result.set("height", val(working.image.height));
    result.set("transparent", val(working.transparent));
    return result;
}

val kindNames()
{
    val names = val::array();
    for (const auto& entry : primova::shapeTypeNames)
        names.call<void>("push", val(entry.second));
    return names;
}

} // namespace primovaweb
