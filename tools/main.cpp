// SPDX-License-Identifier: MIT
// main.cpp - primova: photo in, shapes out.
//
// Checks everything that can be checked before the search (options, output
// names and folders), decodes the input, runs the search on a resized copy
// and writes every output all or nothing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <primova/primova.h>

#include <primova/image/transparency.h>

#include "animation.h"
#include "atomicwrite.h"
#include "document.h"
#include "error.h"
#include "framepattern.h"
#include "input.h"
#include "interrupt.h"
#include "options.h"
#include "palette.h"
#include "outputs.h"
#include "progress.h"
#include "resize.h"
#include "search.h"
#include "video/cliprun.h"

namespace primova_tool {
namespace {

namespace fs = std::filesystem;

// Shapes need room: setup draws coordinates from the bounds, and a picture of
// one row or column has nothing to approximate.
constexpr std::uint32_t minSide = 2;
constexpr std::size_t maxOutputs = 64;

// The same spelling for the same place, so "a.png" and "./a.png" match even
// before the file exists.
std::string normalPath(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

// The frames must have somewhere to go, and the stills' names must not be
// those of the input or another output.
void checkAnimation(const Options& o, const std::vector<OutputRequest>& requests)
{
    const bool animated =
        std::any_of(requests.begin(), requests.end(), [](const OutputRequest& r) { return isAnimated(r.kind); });
    if (!animated && o.frames.empty() && !o.animationGiven.empty())
        throw ToolError(o.animationGiven.front(), "needs an animated output (-o FILE.gif or FILE.webp) or --frames",
                        exitUsage);
    if (o.frames.empty())
        return;
    const FramePattern pattern(o.frames);
    const FramePattern absolute(normalPath(o.frames));
    const auto refuseIf = [&](const std::string& path, const std::string& what) {
        if (!path.empty() && path != "-" && absolute.names(normalPath(path)))
            throw ToolError("--frames", "'" + o.frames + "' names " + what + " " + path, exitUsage);
    };
    refuseIf(o.input, "the input");
    refuseIf(o.start, "the --start picture");
    refuseIf(o.log, "the --log file");
    for (const std::string& path : o.outputs)
        refuseIf(path, "the output");
    checkWritable(pattern.name(0), o.force);
}

std::vector<OutputRequest> checkOutputs(const Options& o)
{
    if (o.outputs.size() > maxOutputs)
        throw ToolError("-o", "at most " + std::to_string(maxOutputs) + " outputs", exitUsage);
    std::vector<OutputRequest> requests;
    std::set<std::string> seen;
    bool toStdout = false;
    for (const std::string& path : o.outputs) {
        OutputRequest request = parseOutput(path);
        if (path == "-") {
            if (toStdout)
                throw ToolError("-o -", "standard output given twice", exitUsage);
            toStdout = true;
        } else {
            // A link and the file it leads to are one output.
            if (!seen.insert(normalPath(outputTarget(path))).second)
                throw ToolError(path, "given twice as output", exitUsage);
            if (o.input != "-" && sameFile(path, o.input))
                throw ToolError(path, "is the input; refusing to overwrite it", exitUsage);
            if (!o.start.empty() && o.start != "-" && sameFile(path, o.start))
                throw ToolError(path, "is the --start picture; refusing to overwrite it", exitUsage);
            if (!o.log.empty() && o.log != "-" && sameFile(path, o.log))
                throw ToolError(path, "is also the --log file", exitUsage);
            checkWritable(path, o.force);
        }
        requests.push_back(request);
    }
    // "--log -" is standard output, unless the SVG already goes there.
    if (o.log == "-" && toStdout)
        throw ToolError("--log -", "standard output already carries the SVG (-o -); give the log a file name",
                        exitUsage);
    if (!o.log.empty() && o.log != "-") {
        if (seen.count(normalPath(outputTarget(o.log))))
            throw ToolError(o.log, "is both an output and the --log file", exitUsage);
        if (o.input != "-" && sameFile(o.log, o.input))
            throw ToolError(o.log, "is the input; refusing to overwrite it", exitUsage);
        checkWritable(o.log, o.force);
    }
    if (o.input == "-" && o.start == "-")
        throw ToolError("--start -", "standard input is already the input", exitUsage);
    checkAnimation(o, requests);
    return requests;
}

std::string sizeText(Size size)
{
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// How to search a long strip that resizing thins below minSide: at full
// size, or at the smallest -r that keeps minSide (empty when the picture
// itself is too thin).
std::string largerResize(Size full, Size work)
{
    const std::uint32_t longer = std::max(full.width, full.height);
    const std::uint32_t shorter = std::min(full.width, full.height);
    if (shorter < minSide || (work.width == full.width && work.height == full.height))
        return "";
    // round(shorter * r / longer) >= minSide from r = (minSide - 0.5) * longer / shorter on.
    std::uint64_t r = ((2 * std::uint64_t{minSide} - 1) * longer + 2 * shorter - 1) / (2 * shorter);
    while (r < longer) {
        const Size fitted = fitLongerSide(full, static_cast<std::uint32_t>(r));
        if (std::min(fitted.width, fitted.height) >= minSide)
            break;
        ++r;
    }
    std::string text = " (use -r 0 to search at full size";
    if (r < longer)
        text += ", or -r " + std::to_string(r) + " or more";
    return text + ")";
}

std::string kindsText(primova::ShapeTypes kinds)
{
    std::string text;
    for (const auto& entry : primova::shapeTypeNames)
        if (kinds & entry.first)
            text += (text.empty() ? "" : ",") + entry.second;
    return text;
}

// The placement bounds of the search, as the library maps them (the same
// shapes as the Python module and the batch give): with no --bounds the
// library's default, which leaves out the last column and row; --bounds in
// percent of the last column and row index. The library widens a rectangle
// under 2 pixels to the whole picture; the tool refuses it instead.
primova::ImageRunnerShapeBoundsOptions searchBounds(const Options& o, const primova::Bitmap& target)
{
    if (o.bounds.empty())
        return {false, 0.0, 0.0, 100.0, 100.0};
    const primova::ImageRunnerShapeBoundsOptions bounds{true, o.bounds[0], o.bounds[1], o.bounds[2], o.bounds[3]};
    const primova::ImageRunnerShapeBoundsOptions whole{false, 0.0, 0.0, 100.0, 100.0};
    const std::vector<std::int32_t> mapped = primova::commonutil::mapShapeBoundsToImage(bounds, target);
    const std::vector<std::int32_t> full = primova::commonutil::mapShapeBoundsToImage(whole, target);
    const auto span = [](double a, double b, std::uint32_t side) {
        const double last = static_cast<double>(side) - 1.0;
        return std::round(std::min(last, std::max(a, b) / 100.0 * last)) -
               std::round(std::min(last, std::min(a, b) / 100.0 * last));
    };
    if ((mapped[0] == full[0] && mapped[2] == full[2] && span(o.bounds[0], o.bounds[2], target.getWidth()) < 2) ||
        (mapped[1] == full[1] && mapped[3] == full[3] && span(o.bounds[1], o.bounds[3], target.getHeight()) < 2))
        throw ToolError("--bounds", "the rectangle is under 2 pixels wide or high on the " +
                                        sizeText({target.getWidth(), target.getHeight()}) + " working picture",
                        exitUsage);
    return bounds;
}

// Where the outputs clip the shapes, on the working grid: nowhere without
// --bounds (the shapes are drawn whole, as in the SVG), else the search's
// bounds.
ClipRect outputClip(const Options& o, const primova::ImageRunnerShapeBoundsOptions& bounds,
                    const primova::Bitmap& target)
{
    if (o.bounds.empty())
        return {0, 0, static_cast<std::int32_t>(target.getWidth()), static_cast<std::int32_t>(target.getHeight())};
    const std::vector<std::int32_t> mapped = primova::commonutil::mapShapeBoundsToImage(bounds, target);
    return {mapped[0], mapped[1], mapped[2], mapped[3]};
}

std::string boundsText(const std::vector<double>& bounds)
{
    if (bounds.empty())
        return "none";
    char text[128];
    std::snprintf(text, sizeof text, "%g,%g,%g,%g", bounds[0], bounds[1], bounds[2], bounds[3]);
    return text;
}

// A resumed run searches as the recorded one did: its options come from the
// document, and any given again on the command line must agree with it.
void takeDocumentOptions(Options& o, const Document& document)
{
    const DocumentInfo& d = document.info;
    const std::string run = displayName(o.resume);
    const auto differs = [&](const std::string& name) -> std::string {
        if (name == "--kinds")
            return o.kinds != d.kinds ? kindsText(d.kinds) : "";
        if (name == "--alpha")
            return o.alpha != d.alpha ? std::to_string(d.alpha) : "";
        if (name == "--candidates")
            return o.candidates != d.candidates ? std::to_string(d.candidates) : "";
        if (name == "--mutations")
            return o.mutations != d.mutations ? std::to_string(d.mutations) : "";
        if (name == "--workers")
            return o.workers != d.workers ? std::to_string(d.workers) : "";
        if (name == "--bounds")
            return o.bounds != d.bounds ? boundsText(d.bounds) : "";
        return o.seed != d.seed ? std::to_string(d.seed) : "";
    };
    for (const std::string& name : o.searchGiven) {
        const std::string recorded = differs(name);
        if (!recorded.empty())
            throw ToolError(name, "the run in " + run + " used " + recorded +
                                      "; give the same or leave it out",
                            exitUsage);
    }
    o.kinds = d.kinds;
    o.alpha = d.alpha;
    o.candidates = d.candidates;
    o.mutations = d.mutations;
    o.workers = d.workers;
    o.bounds = d.bounds;
    o.seed = d.seed;
    if (o.backgroundGiven)
        throw ToolError("--background", "the start of a resumed run comes from " + run, exitUsage);
    if (d.startIsImage) {
        if (o.start.empty() && !d.startNameKnown)
            throw ToolError("--start", run + " names no start picture; give it with --start", exitUsage);
        if (o.start.empty())
            o.start = d.startImage;
    } else {
        if (!o.start.empty())
            throw ToolError("--start", "the run in " + run + " started from a colour", exitUsage);
        o.autoBackground = false;
        o.background = d.startColor;
    }
    // The same working size, unless -r says otherwise (which the size check
    // below then catches).
    if (!o.resizeGiven)
        o.resize = std::max(d.working.width, d.working.height);
    // A refined run is refined again at the end, as recorded unless --refine
    // says otherwise: the pass never decides which shapes a step finds.
    if (!o.refineGiven)
        o.refine = d.refine;
}

// The finishing pass over every shape of the run, from the start the search
// had: a start picture as it was before any shape was drawn, or the flat
// colour (refit too when it is opaque; a translucent one is kept as given).
struct Refined {
    std::vector<primova::ShapeResult> results;
    primova::rgba background;
    double score;
    double before;
    double seconds;
};

Refined refineRun(const Options& o, const primova::Bitmap& target, const RgbaImage* start,
                  const std::vector<primova::ShapeResult>& results, primova::rgba background, bool transparent)
{
    const auto began = std::chrono::steady_clock::now();
    primova::RefineOptions options;
    options.rounds = static_cast<std::uint32_t>(o.refine);
    options.mutationLimit = 3 * o.mutations;
    options.seed = o.seed;
    options.threadLimit = o.threads;
    primova::RefineResult refined;
    if (start) {
        RgbaImage copy = *start;
        refined = primova::refineRun(target, copy.bitmap(), results, options);
        refined.startColor = background;
    } else {
        // The search started from the colour premultiplied; an opaque colour
        // is its own premultiplied form, so only that one is refit.
        const bool opaque = background.a == 255 && !(transparent && o.autoBackground);
        options.refitStart = opaque;
        refined = primova::refineRun(target, primova::image::premultiplied(background), results, options);
        if (!opaque)
            refined.startColor = background;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return {refined.results, refined.startColor, refined.score, refined.originalScore, seconds};
}

SvgStyle svgStyle(const Options& o)
{
    SvgStyle style;
    style.placeholder = o.placeholder;
    style.blur = o.blur;
    style.preserveAspectRatio = o.preserveAspectRatio;
    style.animationMilliseconds = static_cast<std::uint32_t>(std::llround(o.svgAnimate * 1000.0));
    style.dataUri = o.dataUri;
    return style;
}

AnimationSettings animationSettings(const Options& o)
{
    return {o.frameEvery, o.frameDelay, o.finalDelay};
}

// The outputs, each written to a temporary file as it is made (the
// animations frame by frame), then renamed all or nothing.
std::vector<WrittenOutput> writeOutputs(const Picture& picture, const std::vector<OutputRequest>& requests,
                                        const Options& o, const std::string& log)
{
    OutputMaker maker(picture);
    PendingOutputs pending;
    std::vector<WrittenOutput> written;
    std::vector<OutputRequest> animated;
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(animated),
                 [](const OutputRequest& r) { return isAnimated(r.kind); });
    std::unique_ptr<FramePattern> stills;
    if (!o.frames.empty())
        stills = std::make_unique<FramePattern>(o.frames);
    if (!animated.empty() || stills)
        maker.setRaster(writeAnimations(picture, animated, stills.get(), animationSettings(o), pending, written));
    std::string standardOutput;
    for (const OutputRequest& request : requests) {
        if (isAnimated(request.kind))
            continue;
        std::string bytes;
        try {
            bytes = maker.make(request.kind);
            if (request.path == "-" && !picture.svgStyle.dataUri.empty())
                bytes = svgDataUriLine(bytes, picture.svgStyle);
        } catch (const std::exception& e) {
            throw ToolError(request.path, e.what());
        }
        if (request.path == "-") {
            standardOutput = std::move(bytes);
        } else {
            pending.add({request.path, bytes});
            written.push_back({request.path, bytes.size()});
        }
    }
    if (o.log == "-") {
        standardOutput = log;
    } else if (!o.log.empty()) {
        pending.add({o.log, log});
        written.push_back({o.log, log.size()});
    }
    pending.commit();
    if (!standardOutput.empty()) {
        if (std::fwrite(standardOutput.data(), 1, standardOutput.size(), stdout) != standardOutput.size() ||
            std::fflush(stdout) != 0)
            throw ToolError("standard output", "cannot write");
    }
    return written;
}

void reportWritten(const std::vector<WrittenOutput>& written)
{
    for (const WrittenOutput& file : written)
        std::fprintf(stderr, "primova: wrote %s (%llu bytes)\n", file.path.c_str(),
                     static_cast<unsigned long long>(file.bytes));
}

// Raster outputs must fit --max-pixels, and an animated WebP its format.
void checkOutputSize(const std::vector<OutputRequest>& requests, const Options& o, Size outputSize)
{
    const bool anyRaster = !o.frames.empty() || std::any_of(requests.begin(), requests.end(),
                                                            [](const OutputRequest& s) { return isRaster(s.kind); });
    if (anyRaster && std::uint64_t{outputSize.width} * outputSize.height > o.maxPixels)
        throw ToolError("--output-size", "raster outputs of " + sizeText(outputSize) +
                                             " pixels are more than --max-pixels " + std::to_string(o.maxPixels),
                        exitUsage);
    const bool webp =
        std::any_of(requests.begin(), requests.end(), [](const OutputRequest& s) { return s.kind == OutputKind::WebP; });
    if (webp && std::max(outputSize.width, outputSize.height) > 16383)
        throw ToolError("--output-size", "an animated WebP is at most 16383 pixels wide and high, not " +
                                             sizeText(outputSize),
                        exitUsage);
}

// primova render: a document drawn again, at any size, with the outputs of a
// run (the same bytes as the run's own at the same size).
int renderDocument(int argc, char** argv)
{
    Options o;
    const int parsed = parseRenderOptions(argc, argv, o);
    if (parsed >= 0)
        return parsed;
    if (int status = 0; renderClip(o, [&o] { return checkOutputs(o); }, status))
        return status;
    const Document document = loadDocument(o.input, o.maxPixels);
    const DocumentInfo& d = document.info;
    const std::string name = displayName(o.input);
    if (d.startIsImage && o.start.empty()) {
        if (!d.startNameKnown)
            throw ToolError("--start", name + " names no start picture; give it with --start", exitUsage);
        o.start = d.startImage;
    }
    if (!d.startIsImage && !o.start.empty())
        throw ToolError("--start", "the run in " + name + " started from a colour", exitUsage);
    if (o.placeholder && d.startIsImage)
        throw ToolError("--placeholder", "the run in " + name +
                                             " started from a picture, which a placeholder cannot embed",
                        exitUsage);
    const std::vector<OutputRequest> requests = checkOutputs(o);

    Size outputSize = d.input;
    if (o.outputSize > 0)
        outputSize = fitLongerSide(d.input, o.outputSize);
    checkOutputSize(requests, o, outputSize);
    std::unique_ptr<RgbaImage> startImage;
    if (!o.start.empty())
        startImage = std::make_unique<RgbaImage>(loadPicture(o.start, o.maxPixels));

    // The clip needs only the working size: a view of no pixels, never read.
    Options search;
    search.bounds = d.bounds;
    std::uint8_t noPixels[4] = {};
    const primova::Bitmap gridBitmap(d.working.width, d.working.height, noPixels);
    const ClipRect bounds = outputClip(search, searchBounds(search, gridBitmap), gridBitmap);
    Picture picture{document.shapes, d.input, d.working, outputSize, d.startColor, startImage.get(), bounds,
                    o.svgIdPrefix, d};
    if (startImage)
        picture.document.startImage = o.start;
    picture.svgStyle = svgStyle(o);
    const std::vector<WrittenOutput> written = writeOutputs(picture, requests, o, "");
    if (o.verbose)
        reportWritten(written);
    if (!o.quiet)
        std::fprintf(stderr, "primova: drew %zu shapes of %s\n", document.shapes.size(), name.c_str());
    return exitSuccess;
}

int run(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "render")
        return renderDocument(argc - 1, argv + 1);
    Options o;
    const int parsed = parseOptions(argc, argv, o);
    if (parsed >= 0)
        return parsed;
    const bool clip = checkClipInput(o);

    std::unique_ptr<Document> resumed;
    if (!o.resume.empty()) {
        resumed = std::make_unique<Document>(loadDocument(o.resume, o.maxPixels));
        takeDocumentOptions(o, *resumed);
    }

    const std::vector<OutputRequest> requests = checkOutputs(o);
    installInterruptHandlers(o.quiet);
    if (clip)
        return runClip(o, requests);

    // The working copy, decoded straight to its size: only the input's size
    // is needed beyond it (raster outputs are drawn anew from the shapes).
    // A picture with transparency comes premultiplied (see transparency.h).
    primova::image::WorkingPicture working = loadWorkingPicture(o.input, o.maxPixels, o.resize);
    const Size inputSize = working.fullSize;
    const bool transparent = working.transparent;
    const Size workSize{working.image.width, working.image.height};
    if (workSize.width < minSide || workSize.height < minSide)
        throw ToolError(displayName(o.input), "picture is " + sizeText(workSize) + " pixels" +
                                                  (o.resize > 0 ? " after resizing" : "") +
                                                  "; at least " + std::to_string(minSide) + " x " +
                                                  std::to_string(minSide) + " are needed" +
                                                  largerResize(inputSize, workSize));
    if (resumed && (workSize.width != resumed->info.working.width || workSize.height != resumed->info.working.height))
        throw ToolError(displayName(o.input), "searched on " + sizeText(workSize) + " pixels, but the run in " +
                                                  displayName(o.resume) + " was searched on " +
                                                  sizeText(resumed->info.working) +
                                                  " (give the photo it was made from, or the -r it used)");
    RgbaImage target = std::move(working.image);

    Size outputSize = inputSize;
    if (o.outputSize > 0)
        outputSize = fitLongerSide(inputSize, o.outputSize);
    checkOutputSize(requests, o, outputSize);

    std::unique_ptr<RgbaImage> startImage;
    RgbaImage startWork;
    if (!o.start.empty()) {
        startImage = std::make_unique<RgbaImage>(loadPicture(o.start, o.maxPixels));
        // The outputs draw the start as it is; the search sees it premultiplied.
        RgbaImage premultipliedStart = *startImage;
        primova::image::premultiplyAlpha(premultipliedStart);
        startWork = resizeImage(premultipliedStart, workSize.width, workSize.height);
    }
    // The search paints into startWork: the refine pass needs the start as it was.
    std::unique_ptr<RgbaImage> refineStart;
    if (startImage && o.refine >= 0)
        refineStart = std::make_unique<RgbaImage>(startWork);

    const primova::Bitmap targetBitmap = target.bitmap();
    std::unique_ptr<primova::ImageRunner> runner =
        startImage ? std::make_unique<primova::ImageRunner>(targetBitmap, startWork.bitmap())
                   : std::make_unique<primova::ImageRunner>(targetBitmap);
    if (!o.palette.empty())
        runner->getModel().setPalette(readPalette(o.palette, target));
    primova::rgba background = o.background;
    if (!startImage) {
        if (o.autoBackground && !transparent) {
            background = primova::commonutil::getAverageImageColor(targetBitmap);
        } else {
            // A picture with transparency starts from nothing: transparent black.
            if (o.autoBackground)
                background = primova::rgba{0, 0, 0, 0};
            runner->getModel().reset(primova::image::premultiplied(background));
        }
    }

    SearchSettings settings;
    settings.shapes = o.shapes;
    settings.runnerOptions.shapeKinds = o.kinds;
    settings.runnerOptions.opacity = static_cast<std::uint8_t>(o.alpha);
    if (!o.alphaRange.empty())
        settings.runnerOptions.alphaRange =
            primova::core::AlphaRange{static_cast<std::uint8_t>(o.alphaRange[0]), static_cast<std::uint8_t>(o.alphaRange[1])};
    settings.runnerOptions.candidateCount = o.candidates;
    settings.runnerOptions.mutationLimit = o.mutations;
    settings.runnerOptions.randomSeed = o.seed;
    settings.runnerOptions.threadCount = o.workers;
    settings.runnerOptions.threadLimit = o.threads;
    settings.runnerOptions.placementBounds = searchBounds(o, targetBitmap);
    const ClipRect bounds = outputClip(o, settings.runnerOptions.placementBounds, targetBitmap);
    settings.targetScore = o.targetScore;
    settings.timeLimit = o.timeLimit;
    settings.keepLog = !o.log.empty();

    if (o.verbose) {
        // Threads left without a search help the others, so all are used.
        const unsigned threads = o.threads ? o.threads : std::max(1u, std::thread::hardware_concurrency());
        std::fprintf(stderr, "primova: %s: %s pixels, searching on %s, outputs %s\n",
                     displayName(o.input).c_str(), sizeText(inputSize).c_str(), sizeText(workSize).c_str(),
                     sizeText(outputSize).c_str());
        const std::string count = (o.shapesCounted ? "" : "up to ") + std::to_string(o.shapes);
        std::fprintf(stderr,
                     "primova: %s shapes of %s, alpha %u, %u candidates, %u mutations, %u workers on %u threads, "
                     "seed %u\n",
                     count.c_str(), kindsText(o.kinds).c_str(), o.alpha, o.candidates, o.mutations, o.workers, threads,
                     o.seed);
    }

    std::vector<primova::ShapeResult> results;
    if (resumed) {
        // The recorded shapes, drawn as the search drew them (rasterized
        // within its placement bounds), then the model's seed state and
        // running score: the steps that follow are those of the run that
        // never stopped.
        const std::vector<std::int32_t> b =
            primova::commonutil::mapShapeBoundsToImage(settings.runnerOptions.placementBounds, targetBitmap);
        for (primova::ShapeResult& result : resumed->shapes) {
            result.shape->rasterize = [b](const primova::Shape& s) { return primova::rasterize(s, b[0], b[1], b[2], b[3]); };
            // As the search's own shapes move, for the refine pass.
            result.shape->mutate = [b](primova::Shape& s) { primova::mutate(s, b[0], b[1], b[2], b[3]); };
            runner->getModel().drawShape(result.shape, result.color);
        }
        runner->getModel().setSeedCounter(resumed->info.seedCounter);
        runner->getModel().setCurrentScore(resumed->info.score);
        results = resumed->shapes;
    }

    ProgressGoal goal;
    goal.shapes = o.shapesCounted ? o.shapes : 0;
    goal.timeLimit = o.timeLimit;
    goal.targetScore = o.targetScore;
    goal.startScore = runner->getModel().getCurrentScore();
    Progress progress(o.progress, goal);
    const SearchOutcome outcome = runSearch(*runner, settings, progress);
    progress.finish();
    results.insert(results.end(), outcome.results.begin(), outcome.results.end());

    // An interrupted run writes what it found, unrefined.
    double score = runner->getModel().getCurrentScore();
    std::unique_ptr<Refined> refined;
    if (o.refine >= 0 && !outcome.interrupted) {
        if (o.verbose)
            std::fprintf(stderr, "primova: refining %zu shapes, %d round%s\n", results.size(), o.refine,
                         o.refine == 1 ? "" : "s");
        refined = std::make_unique<Refined>(
            refineRun(o, targetBitmap, refineStart.get(), results, background, transparent));
        results = refined->results;
        background = refined->background;
        score = refined->score;
    }

    Picture picture{results, inputSize, workSize, outputSize, background, startImage.get(), bounds,
                    o.svgIdPrefix, {}};
    picture.svgStyle = svgStyle(o);
    DocumentInfo& document = picture.document;
    document.input = inputSize;
    document.working = workSize;
    document.startIsImage = startImage != nullptr;
    document.startImage = o.start;
    document.startColor = background;
    document.kinds = o.kinds;
    document.alpha = o.alpha;
    document.candidates = o.candidates;
    document.mutations = o.mutations;
    document.workers = o.workers;
    document.bounds = o.bounds;
    document.seed = o.seed;
    document.refine = refined ? o.refine : (resumed ? resumed->info.refine : -1);
    document.seedCounter = runner->getModel().getSeedCounter();
    document.score = score;
    const std::vector<WrittenOutput> written = writeOutputs(picture, requests, o, outcome.log);

    if (o.verbose)
        reportWritten(written);
    if (outcome.stalled && !o.quiet)
        std::fprintf(stderr, "primova: stopped early: %u steps in a row found no shape that improves the picture\n",
                     maxRefusedInARow);
    if (refined && !o.quiet)
        std::fprintf(stderr, "primova: refined, %d round%s: score %.6f to %.6f in %.2f s\n", o.refine,
                     o.refine == 1 ? "" : "s", refined->before, refined->score, refined->seconds);
    if (!o.quiet)
        std::fprintf(stderr, "primova: %s\n",
                     formatSummary(static_cast<std::uint32_t>(results.size()),
                                   static_cast<std::uint32_t>(outcome.results.size()), score, outcome.seconds)
                         .c_str());
    return outcome.interrupted ? exitInterrupted : exitSuccess;
}

} // namespace
} // namespace primova_tool

int main(int argc, char** argv)
{
    // A file over the size limit (ulimit -f) is a write error like any other
    // (EFBIG, named with the file), not a silent end.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return primova_tool::run(argc, argv);
    } catch (const primova_tool::ToolError& e) {
        std::fprintf(stderr, "primova: %s\n", e.what());
        return e.status();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "primova: out of memory\n");
        return primova_tool::exitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "primova: %s\n", e.what());
        return primova_tool::exitFailure;
    }
}
