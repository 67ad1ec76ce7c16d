// SPDX-License-Identifier: MIT
// writeoutputs.cpp - the outputs made and written all or nothing.
#include "writeoutputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>

#include "animation.h"
#include "error.h"
#include "framepattern.h"

namespace primova_tool {

// Turns the options into SVG and animation settings, makes the requested outputs from one picture
// and commits the files together. Animations and stills come first, in one call, then the other
// requests in their given order, then the log. Whatever is meant for standard output is held back
// until the commit has succeeded, so a failure while making an output prints nothing there.
SvgStyle svgStyle(const Options& o)
{
    SvgStyle style;
    style.placeholder = o.placeholder;
    style.blur = o.blur;
    style.preserveAspectRatio = o.preserveAspectRatio;
    // Seconds to milliseconds, 1.5 giving 1500; rounded, because a plain cast would lose one when
    // the product falls just under a whole number.
    style.animationMilliseconds = static_cast<std::uint32_t>(std::llround(o.svgAnimate * 1000.0));
    style.dataUri = o.dataUri;
    return style;
}

namespace {

AnimationSettings animationSettings(const Options& o)
{
    return {o.frameEvery, o.frameDelay, o.finalDelay};
}

} // namespace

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
    // Done before the loop below, so that the maker already has the raster from this pass when the
    // remaining outputs are made. Without --frames the stills pointer is null.
    if (!animated.empty() || stills)
        maker.setRaster(writeAnimations(picture, animated, stills.get(), animationSettings(o), pending, written));
    std::string standardOutput;
    for (const OutputRequest& request : requests) {
        if (isAnimated(request.kind))
            continue;
        std::string bytes;
        try {
            bytes = maker.make(request.kind);
            // Only standard output gets the data URI as a line; a file takes the bytes as the
            // maker gave them.
            if (request.path == "-" && !picture.svgStyle.dataUri.empty())
                bytes = svgDataUriLine(bytes, picture.svgStyle);
        } catch (const std::exception& e) {
            // Whatever standard exception was thrown, the message names the output being made.
            throw ToolError(request.path, e.what());
        }
        if (request.path == "-") {
            standardOutput = std::move(bytes);
        } else {
            pending.add({request.path, bytes});
            written.push_back({request.path, bytes.size()});
        }
    }
    // Standard output carries one content: a log sent there is assigned over what the loop held
    // back, not added to it. It is not listed in written either.
    if (o.log == "-") {
        standardOutput = log;
    } else if (!o.log.empty()) {
        pending.add({o.log, log});
        written.push_back({o.log, log.size()});
    }
    // Up to here the files are only pending; an exception earlier in this function leaves before
    // they are put in place.
    pending.commit();
    if (!standardOutput.empty()) {
        // The flush is checked too, since buffered output may fail only when it reaches the
        // system, for example on a full disk.
        if (std::fwrite(standardOutput.data(), 1, standardOutput.size(), stdout) != standardOutput.size() ||
            std::fflush(stdout) != 0)
            throw ToolError("standard output", "cannot write");
    }
    return written;
}

void reportWritten(const std::vector<WrittenOutput>& written)
{
    // Reported on stderr, so these lines never mix with an SVG or a log on standard output.
    for (const WrittenOutput& file : written)
        std::fprintf(stderr, "primova: wrote %s (%llu bytes)\n", file.path.c_str(),
                     static_cast<unsigned long long>(file.bytes));
}

} // namespace primova_tool
