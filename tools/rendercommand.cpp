// SPDX-License-Identifier: MIT
// rendercommand.cpp - primova render.
#include "rendercommand.h"

#include <cstdio>
#include <memory>
#include <string>

#include "document.h"
#include "error.h"
#include "input.h"
#include "options.h"
#include "outputcheck.h"
#include "outputs.h"
#include "video/cliprun.h"
#include "writeoutputs.h"

namespace primova_tool {

// Draws a recorded run again from its document. Options are parsed first, and a result of 0 or
// more is already the exit status. A clip is then offered to renderClip, which gets the output
// check as a callback; otherwise the document is loaded, its start compared with the options and
// the outputs checked. The start picture is decoded after those refusals, so a wrong option costs
// no decoding.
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

    // Without a requested size the run's input size is used. With one, the longer side takes it:
    // an input of 451 x 300 at 902 gives 902 x 600.
    Size outputSize = d.input;
    if (o.outputSize > 0)
        outputSize = fitLongerSide(d.input, o.outputSize);
    checkOutputSize(requests, o, outputSize);
    // Stays null for a run that began from a colour. Picture gets the bare pointer, so this owner
    // has to live until writeOutputs returns.
    std::unique_ptr<RgbaImage> startImage;
    if (!o.start.empty())
        startImage = std::make_unique<RgbaImage>(loadPicture(o.start, o.maxPixels));

    const ClipRect bounds = outputClip(d.working, d.bounds);
    Picture picture{document.shapes, d.input, d.working, outputSize, d.startColor, startImage.get(), bounds,
                    o.svgIdPrefix, d};
    if (startImage)
        picture.document.startImage = o.start;
    picture.svgStyle = svgStyle(o);
    const std::vector<WrittenOutput> written = writeOutputs(picture, requests, o, "");
    if (o.verbose)
        reportWritten(written);
    if (!o.quiet)
        std::fprintf(stderr, "primova: drew %zu %s of %s\n", document.shapes.size(),
                     document.shapes.size() == 1 ? "shape" : "shapes", name.c_str());
    return exitSuccess;
}

} // namespace primova_tool
