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
#include <vector>

#include <primova/primova.h>

#include <primova/image/transparency.h>
#include <primova/document/sessionrecord.h>
#include <primova/session/session.h>

#include "animation.h"
#include "atomicwrite.h"
#include "document.h"
#include "error.h"
#include "framepattern.h"
#include "input.h"
#include "interrupt.h"
#include "options.h"
#include "outputcheck.h"
#include "palette.h"
#include "outputs.h"
#include "progress.h"
#include "rendercommand.h"
#include "resume.h"
#include "resize.h"
#include "search.h"
#include "video/cliprun.h"
#include "weights.h"
#include "writeoutputs.h"

namespace primova_tool {
namespace {

// The session on the working picture, from the start the options give, or
// carrying the resumed document's run on.
std::unique_ptr<primova::session::Session> makeSession(const Options& o, RgbaImage target, bool transparent,
                                                       Size inputSize, RgbaImage* startWork, const Document* resumed)
{
    // The pixels are moved, not copied, so the caller's target is spent after this call; its width
    // and height are plain numbers and are read first.
    primova::session::Target t{target.width, target.height, std::move(target.pixels), transparent, inputSize.width,
                               inputSize.height};
    primova::session::Start start;
    // The colour is filled in whatever the start is; kind decides what counts. A start picture
    // wins over a background colour, and with neither the kind keeps its default, which is the
    // automatic background.
    start.color = o.background;
    if (startWork) {
        start.kind = primova::session::Start::Kind::Picture;
        start.picture = std::move(startWork->pixels);
    } else if (!o.autoBackground) {
        start.kind = primova::session::Start::Kind::Color;
    }
    try {
        // A resumed run takes only the start's pixels from here; the kind and colour set above are
        // not passed on.
        if (resumed)
            return primova::document::resumeRun(*resumed, std::move(t), std::move(start.picture), o.run);
        return std::make_unique<primova::session::Session>(std::move(t), std::move(start), o.run);
    } catch (const primova::session::OptionError& e) {
        // The session names its own member, such as alpha_range; flagOf turns it into the flag the
        // user typed, --alpha-range.
        throw ToolError(flagOf(e.member()), e.why(), exitUsage);
    } catch (const primova::document::ResumeMismatch& e) {
        // The picture and start were checked against the document already.
        throw ToolError("--weights", e.what(), exitUsage);
    }
}

SearchGoal searchGoal(const Options& o)
{
    primova::session::RunGoal goal;
    goal.shapes = o.shapes;
    goal.targetScore = o.targetScore;
    goal.timeLimit = o.timeLimit;
    goal.finishStep = true;
    return goal;
}

// The order matters: parse, load the document to resume, check the outputs, decode, build the
// session, search, refine, write. Each step that can refuse the run cheaply comes before the
// search, and nothing is written until the search and the refining are over.
int run(int argc, char** argv)
{
    // Passing argv + 1 makes "render" the program name of the second parser, so its own arguments
    // again start at index 1.
    if (argc > 1 && std::string(argv[1]) == "render")
        return renderDocument(argc - 1, argv + 1);
    Options o;
    const int parsed = parseOptions(argc, argv, o);
    // Zero or more is an exit status (help, version or a reported usage error); -1 means go on.
    if (parsed >= 0)
        return parsed;
    const bool clip = checkClipInput(o);

    std::unique_ptr<Document> resumed;
    if (!o.resume.empty()) {
        // Read in full before any output is written, so -o may name the same file as --resume.
        resumed = std::make_unique<Document>(loadDocument(o.resume, o.maxPixels));
        takeDocumentOptions(o, *resumed);
    }

    const std::vector<OutputRequest> requests = checkOutputs(o);
    // Until here an interrupt has its usual effect. From here the first one only sets a flag, and
    // the run goes on to its outputs.
    installInterruptHandlers(o.quiet);
    if (clip)
        return runClip(o, requests);

    // The working copy, decoded straight to its size: only the input's size
    // is needed beyond it (raster outputs are drawn anew from the shapes).
    // A picture with transparency comes premultiplied (see transparency.h).
    primova::image::WorkingPicture working = loadWorkingPicture(o.input, o.maxPixels, o.resize);
    // The sizes and the transparency are copied out now because the image is moved from working
    // just below.
    const Size inputSize = working.fullSize;
    const bool transparent = working.transparent;
    const Size workSize{working.image.width, working.image.height};
    // A document's run can only be carried on at the working size it was searched at: one made on
    // 256 x 192 is refused if this photo comes out at 256 x 171.
    if (resumed && (workSize.width != resumed->info.working.width || workSize.height != resumed->info.working.height))
        throw ToolError(displayName(o.input), "searched on " + sizeText(workSize) + " pixels, but the run in " +
                                                  displayName(o.resume) + " was searched on " +
                                                  sizeText(resumed->info.working) +
                                                  " (give the photo it was made from, or the -r it used)");
    RgbaImage target = std::move(working.image);

    Size outputSize = inputSize;
    // 0 keeps the input's size. For a 4000 x 3000 photo, --output-size 400 gives 400 x 300.
    if (o.outputSize > 0)
        outputSize = fitLongerSide(inputSize, o.outputSize);
    // This check needs the decoded picture's size, so it cannot join checkOutputs above, but it
    // still comes before the search.
    checkOutputSize(requests, o, outputSize);

    std::unique_ptr<RgbaImage> startImage;
    RgbaImage startWork;
    if (!o.start.empty()) {
        startImage = std::make_unique<RgbaImage>(loadPicture(o.start, o.maxPixels));
        // The outputs draw the start as it is; the search sees it premultiplied.
        RgbaImage premultipliedStart = *startImage;
        // Premultiplying comes before resizing, so that the hidden colour of transparent pixels
        // does not bleed into their neighbours. The start is then brought to exactly the working
        // size, whatever its own proportions.
        primova::image::premultiplyAlpha(premultipliedStart);
        startWork = resizeImage(premultipliedStart, workSize.width, workSize.height);
    }
    // The palette may be taken from the photo's colours, so it must be read while target still
    // holds its pixels; makeSession moves them away.
    if (!o.palette.empty())
        o.run.palette = readPalette(o.palette, target);
    readRunWeights(o.run, o.weights, o.maxPixels, o.resize, inputSize, workSize);
    std::unique_ptr<primova::session::Session> session = makeSession(
        o, std::move(target), transparent, inputSize, startImage ? &startWork : nullptr, resumed.get());
    const ClipRect bounds = outputClip(workSize, o.run.bounds);

    if (o.verbose) {
        const unsigned threads = primova::session::stepThreads(o.run);
        std::fprintf(stderr, "primova: %s: %s pixels, searching on %s, outputs %s\n",
                     displayName(o.input).c_str(), sizeText(inputSize).c_str(), sizeText(workSize).c_str(),
                     sizeText(outputSize).c_str());
        // When only a time limit or a target score ends the run, o.shapes is just a ceiling, hence
        // "up to".
        const std::string count = (o.shapesCounted ? "" : "up to ") + std::to_string(o.shapes);
        std::fprintf(stderr,
                     "primova: %s shapes of %s, alpha %u, %u candidates, %u mutations, %u workers on %u threads, "
                     "seed %u\n",
                     count.c_str(), primova::session::kindsText(o.run.kinds).c_str(), o.run.alpha, o.run.candidates,
                     o.run.mutations, o.run.workers, threads, o.run.seed);
    }

    ProgressGoal goal;
    // 0 stands for a run without a set number of shapes, so progress is not measured against the
    // ceiling.
    goal.shapes = o.shapesCounted ? o.shapes : 0;
    goal.timeLimit = o.timeLimit;
    goal.targetScore = o.targetScore;
    goal.startScore = session->score();
    Progress progress(o.progress, goal);
    const SearchOutcome outcome = runSearch(*session, searchGoal(o), !o.log.empty(), progress);
    progress.finish();

    // An interrupted run writes what it found, unrefined.
    std::unique_ptr<primova::session::RefineOutcome> refined;
    // A negative o.refine means no refining was asked for; 0 is a real request, which refits the
    // colours only.
    if (o.refine >= 0 && !outcome.interrupted) {
        if (o.verbose)
            std::fprintf(stderr, "primova: refining %zu shapes, %d round%s\n", session->results().size(), o.refine,
                         o.refine == 1 ? "" : "s");
        refined = std::make_unique<primova::session::RefineOutcome>(
            session->refine(static_cast<std::uint32_t>(o.refine)));
    }

    // Taken after refining, so that the outputs hold the refined shapes.
    const std::vector<primova::ShapeResult>& results = session->results();
    // startImage.get() is null without --start. The picture only borrows it, so startImage has to
    // live until writeOutputs returns.
    Picture picture{results, inputSize, workSize, outputSize, session->startColor(), startImage.get(), bounds,
                    o.svgIdPrefix, primova::document::recordOf(*session)};
    picture.document.startImage = o.start;
    picture.svgStyle = svgStyle(o);
    // A failure here throws, so the reports and the summary below appear only once the outputs are
    // written.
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
                     formatSummary(static_cast<std::uint32_t>(results.size()), outcome.shapes, session->score(),
                                   outcome.seconds)
                         .c_str());
    // An interrupted run has written its outputs as well; the status alone tells a script that the
    // search was cut short.
    return outcome.interrupted ? exitInterrupted : exitSuccess;
}

} // namespace
} // namespace primova_tool

int main(int argc, char** argv)
{
    // A file over the size limit (ulimit -f) is a write error like any other
    // (EFBIG, named with the file), not a silent end.
    std::signal(SIGXFSZ, SIG_IGN);
    // Handlers run from the most specific to the most general: bad_alloc is itself a
    // std::exception and would otherwise be reported by its bare library text. Only a ToolError
    // carries its own exit status; the others give exitFailure.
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
