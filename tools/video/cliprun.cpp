// SPDX-License-Identifier: MIT
// video/cliprun.cpp - the frames of a clip searched one after another, each
// carried on from the shapes of the one before.
#include "cliprun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include <primova/document/sessionrecord.h>
#include <primova/primova.h>
#include <primova/session/session.h>
#include <primova/session/weights.h>
#include <primova/video/clipreader.h>
#include <primova/video/clipsearch.h>

#include "../error.h"
#include "../input.h"
#include "../interrupt.h"
#include "../progress.h"
#include "../weights.h"
#include "clipdocument.h"
#include "clipoptions.h"
#include "clipwriter.h"

namespace primova_tool {
namespace {

using primova::video::ClipFrame;
using primova::video::ClipRange;
using primova::video::VideoReader;

// The run's options, with the greys of --weights at the clip's working size.
primova::session::RunOptions clipRun(const Options& o, Size inputSize, Size workSize)
{
    // Works on a copy, so the parsed options stay as the user gave them.
    primova::session::RunOptions run = o.run;
    readRunWeights(run, o.weights, o.maxPixels, o.resize, inputSize, workSize);
    return run;
}

primova::video::ClipSearchOptions searchOptions(const Options& o, const primova::session::RunOptions& run,
                                                Size workSize)
{
    // The weights are made at the working size, the same size as the frames that are later handed
    // to the search.
    primova::video::ClipSearchOptions options;
    options.runner = primova::session::runnerOptions(run);
    options.weights = primova::session::runWeights(run, workSize.width, workSize.height);
    options.shapes = o.shapes;
    options.independent = o.independent;
    options.averageBackground = o.autoBackground;
    options.background = o.background;
    return options;
}

// The reader's failures name the clip.
template <typename Work>
auto reading(const std::string& path, Work work)
{
    try {
        // Whatever the work returns is passed on, so the same wrapper serves for opening the clip
        // and for reading each frame.
        return work();
    } catch (const primova::video::VideoError& e) {
        throw ToolError(displayName(path), e.what());
    }
}

DocumentInfo frameInfo(const primova::session::RunOptions& run, Size input, Size working, const ClipFrame& frame)
{
    DocumentInfo d;
    d.input = input;
    d.working = working;
    d.startColor = frame.background;
    primova::document::recordOptions(d, run);
    // A carried frame records the refinement rounds it had, one searched anew records -1. These
    // frame values are set after recordOptions, so nothing that call writes can replace them.
    d.refine = frame.carried ? static_cast<std::int32_t>(primova::video::carriedRefineRounds) : -1;
    d.seedCounter = frame.seedCounter;
    d.score = frame.score;
    return d;
}

// One line per frame (a bar on a terminal redraws it).
class FrameProgress {
public:
    // The mode is resolved once, so the whole run keeps to one style. An expected count of 0 means
    // that the number of frames isn't known.
    FrameProgress(ProgressMode mode, std::uint64_t expected) : m_mode(resolveProgressMode(mode)), m_expected(expected)
    {
    }
    void update(std::size_t frame, const ClipFrame& shapes)
    {
        if (m_mode == ProgressMode::None)
            return;
        // With 120 frames expected the third reads "frame 3/120", otherwise just "frame 3".
        const std::string of = m_expected ? "/" + std::to_string(m_expected) : "";
        // In bar mode the line starts with a return and an erase and has no newline, so the next
        // frame overwrites it. The frame index counts from 0 and is shown from 1.
        std::fprintf(stderr, "%sprimova: frame %zu%s: %zu shapes (%zu new), score %.6f%s",
                     m_mode == ProgressMode::Bar ? "\r\033[K" : "", frame + 1, of.c_str(), shapes.results.size(),
                     shapes.added, shapes.score, m_mode == ProgressMode::Bar ? "" : "\n");
        std::fflush(stderr);
        m_drawn = m_mode == ProgressMode::Bar;
    }
    void finish()
    {
        // Only a bar leaves an open line to erase; without one, nothing is printed.
        if (m_drawn)
            std::fputs("\r\033[K", stderr);
    }

private:
    ProgressMode m_mode;
    std::uint64_t m_expected;
    bool m_drawn = false;
};

void refuseForClip(bool given, const std::string& option, const std::string& why)
{
    if (given)
        throw ToolError(option, why, exitUsage);
}

ClipRange clipRange(const Options& o)
{
    // Without --start the range begins at 0; duration and rate are passed on as parsed.
    return {o.start.empty() ? 0.0 : parseClipTime(o.start, "--start"), o.duration, o.fps};
}

Size outputSizeOf(const Options& o, Size input)
{
    return o.outputSize > 0 ? fitLongerSide(input, o.outputSize) : input;
}

// Every output complete, then renamed into place together; -v lists them.
void writeClip(ClipWriter& writer, PendingOutputs& pending, bool verbose)
{
    // Filled by finish() and printed only after the commit, so the listing names no file that
    // isn't in place yet. If finish() throws, nothing has been renamed.
    std::vector<WrittenOutput> written;
    writer.finish(written);
    pending.commit();
    if (verbose)
        for (const WrittenOutput& file : written)
            std::fprintf(stderr, "primova: wrote %s (%llu bytes)\n", file.path.c_str(),
                         static_cast<unsigned long long>(file.bytes));
}

} // namespace

// Returns true for a clip whose options all fit, false for any other input, and throws when the
// two don't go together. The input's path alone decides, before anything is opened.
bool checkClipInput(const Options& o)
{
    if (!primova::video::isVideoPath(o.input)) {
        // A photo with clip options is refused rather than run with them ignored.
        if (!o.clipGiven.empty())
            throw ToolError(o.clipGiven.front(), "needs a video input (.mp4, .webm, .mkv, .mov, .m4v, .avi or .ogv)",
                            exitUsage);
        return false;
    }
    if (!primova::video::videoSupported())
        throw ToolError(o.input, "this primova was built without video support (FFmpeg's libraries)");
    const std::string no = "is not taken with a clip";
    refuseForClip(!o.resume.empty(), "--resume", no);
    refuseForClip(o.refineGiven, "--refine", no + " (each frame after the first is refined from the one before)");
    refuseForClip(!o.log.empty(), "--log", no);
    // Two options share this call, and --time-limit is named if both are set. A target score of 0
    // counts as given; only a negative one means none.
    refuseForClip(o.timeLimit > 0.0 || o.targetScore >= 0.0, o.timeLimit > 0.0 ? "--time-limit" : "--target-score",
                  no + ": give -n, the shapes of every frame");
    refuseForClip(!o.run.bounds.empty(), "--bounds", no);
    // A clip document records one alpha and no palette.
    refuseForClip(o.run.alphaRange.has_value(), "--alpha", "auto (or an --alpha-range) " + no);
    refuseForClip(!o.palette.empty(), "--palette", no);
    if (!o.animationGiven.empty())
        throw ToolError(o.animationGiven.front(), no + ": its frames come at the clip's rate (--fps)", exitUsage);
    refuseForClip(o.placeholder, "--placeholder", no);
    // An automatic background passes whatever o.background holds, as the colour is then not the
    // user's.
    refuseForClip(!o.autoBackground && o.background.a != 255, "--background",
                  "a clip starts from an opaque colour (RRGGBB)");
    return true;
}

int runClip(const Options& o, const std::vector<OutputRequest>& requests)
{
    // Wrong outputs are reported before the clip is opened.
    checkClipOutputs(requests);
    const std::unique_ptr<VideoReader> reader =
        reading(o.input, [&] { return std::make_unique<VideoReader>(o.input, clipRange(o)); });
    const Size inputSize = reader->size();
    // Frames are only ever made smaller. With a limit of 256, frames of 1920 x 1080 are searched
    // at 256 x 144, while frames of 200 x 100 stay as they are.
    const Size workSize = o.resize > 0 && std::max(inputSize.width, inputSize.height) > o.resize
                              ? fitLongerSide(inputSize, o.resize)
                              : inputSize;
    // A very long, thin frame can shrink below this: 4000 x 10 at a limit of 256 would be less
    // than one pixel high.
    if (workSize.width < 2 || workSize.height < 2)
        throw ToolError(displayName(o.input), "frames of " + std::to_string(workSize.width) + " x " +
                                                  std::to_string(workSize.height) +
                                                  " pixels to search on; at least 2 x 2 are needed");
    const Size outputSize = outputSizeOf(o, inputSize);
    // Multiplied in 64 bits, since 70000 x 70000 is already too large for 32.
    if (std::uint64_t{outputSize.width} * outputSize.height > o.maxPixels)
        throw ToolError("--output-size", "frames of more pixels than --max-pixels", exitUsage);
    if (o.verbose)
        std::fprintf(stderr, "primova: %s: %u x %u pixels at %d/%d frames per second, searching on %u x %u%s\n",
                     displayName(o.input).c_str(), inputSize.width, inputSize.height, reader->rate().num,
                     reader->rate().den, workSize.width, workSize.height,
                     o.independent ? ", every frame on its own" : "");

    // Declared before the writer that uses it, and so destroyed after it.
    PendingOutputs pending;
    ClipWriter writer(requests, o.frames, outputSize, reader->rate(), pending);
    FrameProgress progress(o.progress, reader->expectedFrames());
    const auto began = std::chrono::steady_clock::now();
    const primova::session::RunOptions run = clipRun(o, inputSize, workSize);
    // One search object serves the whole clip, as it carries the shapes from frame to frame;
    // frames must reach it in the clip's order.
    primova::video::ClipSearch search(searchOptions(o, run, workSize));
    std::size_t added = 0;
    double scores = 0.0;
    RgbaImage full;
    // The interrupt is tested first, so no further frame is decoded after one. The buffer is
    // reused for each frame.
    while (!interruptRequested() && reading(o.input, [&] { return reader->next(full); })) {
        RgbaImage target = resizeImage(full, workSize.width, workSize.height);
        // The search gets the interrupt test itself, so it can stop in the middle of a frame and
        // not only between two.
        const ClipFrame frame = search.next(target.bitmap(), interruptRequested);
        // A frame cut short is left out: the outputs hold whole frames.
        if (frame.stopped)
            break;
        const ClipRect whole{0, 0, static_cast<std::int32_t>(workSize.width),
                             static_cast<std::int32_t>(workSize.height)};
        writer.add(Picture{frame.results, inputSize, workSize, outputSize, frame.background, nullptr, whole, "",
                           frameInfo(run, inputSize, workSize, frame)});
        // The frame has just been added, so its index is the count less one.
        progress.update(writer.frames() - 1, frame);
        added += frame.added;
        scores += frame.score;
    }
    // Asked once after the loop, so that the message and the exit status agree even if an
    // interrupt arrives while the files are being written.
    const bool interrupted = interruptRequested();
    progress.finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::size_t frames = writer.frames();
    // Leaves before any output is put in place, and also keeps the averages below from dividing by
    // zero.
    if (frames == 0)
        throw ToolError(displayName(o.input), interrupted ? "interrupted before the first frame was done"
                                                          : "no frames in the range asked for",
                        interrupted ? exitInterrupted : exitFailure);
    // An interrupted run comes here too: the frames finished so far are written, and only the exit
    // status tells the difference.
    writeClip(writer, pending, o.verbose);
    if (!o.quiet)
        std::fprintf(stderr,
                     "primova: %zu frames of %u shapes, %.1f new a frame, mean score %.6f, %.2f s, %.2f frames/s\n",
                     frames, o.shapes, static_cast<double>(added) / frames, scores / frames, seconds,
                     frames / std::max(seconds, 1e-9));
    return interrupted ? exitInterrupted : exitSuccess;
}

// Returns false if the input isn't a clip document, so that the caller can treat it as a photo's;
// status is set only when the result is true.
bool renderClip(const Options& o, const std::function<std::vector<OutputRequest>()>& checkOutputs, int& status)
{
    // Standard input can be read only once, so it is left untouched for the caller.
    if (o.input == "-")
        return false;
    const std::string text = readInput(o.input, "the document");
    if (!isClipDocument(text))
        return false;
    const std::string name = displayName(o.input);
    const ClipDocument clip = readClipDocument(text, name);
    // There is a first frame, because the reader refuses an empty array.
    const Size inputSize = clip.frames.front().info.input;
    const Size outputSize = outputSizeOf(o, inputSize);
    // Asked for only once the document is known to be a clip, so a photo's outputs aren't checked
    // by a clip's rules.
    const std::vector<OutputRequest> requests = checkOutputs();
    PendingOutputs pending;
    ClipWriter writer(requests, o.frames, outputSize, clip.rate, pending);
    for (const Document& frame : clip.frames) {
        const DocumentInfo& d = frame.info;
        // All frames share one output size, worked out from the first, so their input sizes must
        // agree. Working sizes may differ, which is why the rectangle below is made for each
        // frame.
        if (d.input.width != inputSize.width || d.input.height != inputSize.height || d.startIsImage)
            throw ToolError(name, "frames: every frame must have the first's input size and a start colour");
        const ClipRect whole{0, 0, static_cast<std::int32_t>(d.working.width),
                             static_cast<std::int32_t>(d.working.height)};
        writer.add(Picture{frame.shapes, d.input, d.working, outputSize, d.startColor, nullptr, whole, "", d});
    }
    writeClip(writer, pending, o.verbose);
    if (!o.quiet)
        std::fprintf(stderr, "primova: drew %zu frames of %s\n", clip.frames.size(), name.c_str());
    status = exitSuccess;
    return true;
}

} // namespace primova_tool
