// SPDX-License-Identifier: MIT
// resume.cpp - a resumed run takes its options and start from its document.
#include "resume.h"

#include <algorithm>
#include <string>

#include <primova/document/sessionrecord.h>
#include <primova/session/options.h>

#include "error.h"
#include "input.h"

namespace primova_tool {

void takeDocumentOptions(Options& o, const Document& document)
{
    const DocumentInfo& d = document.info;
    const std::string run = displayName(o.resume);
    const primova::session::RunOptions recorded = primova::document::optionsOf(d, o.run.threads);
    for (const std::string& flag : o.searchGiven) {
        const std::string name = flag.substr(2);
        const std::string used = primova::session::valueText(recorded, name);
        if (primova::session::valueText(o.run, name) != used)
            throw ToolError(flag, "the run in " + run + " used " + used + "; give the same or leave it out",
                            exitUsage);
    }
    o.run = recorded;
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

} // namespace primova_tool
