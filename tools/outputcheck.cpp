// SPDX-License-Identifier: MIT
// outputcheck.cpp - the outputs' names, folders and sizes, checked before
// the search.
#include "outputcheck.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>

#include "atomicwrite.h"
#include "error.h"
#include "framepattern.h"

namespace primova_tool {
namespace {

namespace fs = std::filesystem;

// Refuses an unusable set of outputs by throwing ToolError at the first problem found.
// checkOutputs turns the paths into requests, compares them with each other, the input, the start
// picture and the log, then hands them to checkAnimation for the rules on frames. Paths are
// compared in two ways: normalPath goes by spelling and works for files not made yet, while
// sameFile asks the file system and sees through links. checkOutputSize takes the finished
// requests, so it can run only after checkOutputs.
constexpr std::size_t maxOutputs = 64;

// The same spelling for the same place, so "a.png" and "./a.png" match even
// before the file exists.
std::string normalPath(const std::string& path)
{
    std::error_code error;
    // Purely a matter of spelling: in /work, "./a.png" and "b/../a.png" both become "/work/a.png".
    // Links are not followed, so checkOutputs passes paths through outputTarget first.
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

bool sameFile(const std::string& a, const std::string& b)
{
    // The error code keeps a missing file from throwing. A path that does not exist yet gives
    // false: it cannot be the existing input.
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
    // The frames are compared as absolute names, while the pattern above keeps the user's spelling
    // for the file to be written.
    const FramePattern absolute(normalPath(o.frames));
    const auto refuseIf = [&](const std::string& path, const std::string& what) {
        // Matching by name rather than with sameFile catches a clash with a frame that is not on
        // disk yet. Empty and "-" are no files, so they cannot clash.
        if (!path.empty() && path != "-" && absolute.names(normalPath(path)))
            throw ToolError("--frames", "'" + o.frames + "' names " + what + " " + path, exitUsage);
    };
    refuseIf(o.input, "the input");
    refuseIf(o.start, "the --start picture");
    refuseIf(o.log, "the --log file");
    for (const std::string& path : o.outputs)
        refuseIf(path, "the output");
    // Frame 0 stands for the whole series here; no other frame's name is tried.
    checkWritable(pattern.name(0), o.force);
}

} // namespace

std::vector<OutputRequest> checkOutputs(const Options& o)
{
    if (o.outputs.size() > maxOutputs)
        throw ToolError("-o", "at most " + std::to_string(maxOutputs) + " outputs", exitUsage);
    std::vector<OutputRequest> requests;
    std::set<std::string> seen;
    bool toStdout = false;
    for (const std::string& path : o.outputs) {
        // Parsed before the other checks, so an unknown extension is reported first.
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
        // The sameFile test in the loop matches only files that exist; comparing names also finds
        // a log and an output that are both still to be created.
        if (seen.count(normalPath(outputTarget(o.log))))
            throw ToolError(o.log, "is both an output and the --log file", exitUsage);
        if (o.input != "-" && sameFile(o.log, o.input))
            throw ToolError(o.log, "is the input; refusing to overwrite it", exitUsage);
        checkWritable(o.log, o.force);
    }
    if (o.input == "-" && o.start == "-")
        throw ToolError("--start -", "standard input is already the input", exitUsage);
    // Needs the complete list, since one animated output among the requests is enough for the
    // animation options.
    checkAnimation(o, requests);
    return requests;
}

void checkOutputSize(const std::vector<OutputRequest>& requests, const Options& o, Size outputSize)
{
    // Frames count as raster outputs, so --frames beside a lone SVG still has to fit the limit.
    const bool anyRaster = !o.frames.empty() || std::any_of(requests.begin(), requests.end(),
                                                            [](const OutputRequest& s) { return isRaster(s.kind); });
    // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass.
    if (anyRaster && std::uint64_t{outputSize.width} * outputSize.height > o.maxPixels)
        throw ToolError("--output-size", "raster outputs of " + sizeText(outputSize) +
                                             " pixels are more than --max-pixels " + std::to_string(o.maxPixels),
                        exitUsage);
    const bool webp =
        std::any_of(requests.begin(), requests.end(), [](const OutputRequest& s) { return s.kind == OutputKind::WebP; });
    // A limit on each side, apart from the pixel count: 20000 by 10 is only 200000 pixels but
    // still too wide.
    if (webp && std::max(outputSize.width, outputSize.height) > 16383)
        throw ToolError("--output-size", "an animated WebP is at most 16383 pixels wide and high, not " +
                                             sizeText(outputSize),
                        exitUsage);
}

} // namespace primova_tool
