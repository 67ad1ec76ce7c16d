// SPDX-License-Identifier: MIT
// sessionrecord.cpp - between a session and the members of its document.
#include <primova/document/sessionrecord.h>

namespace primova::document {

DocumentInfo recordOf(const primova::session::Session& session)
{
    DocumentInfo d;
    d.working = {session.width(), session.height()};
    d.input = d.working;
    d.startIsImage = session.startIsPicture();
    if (!d.startIsImage)
        d.startColor = session.startColor();
    const primova::session::RunOptions& run = session.options();
    d.kinds = run.kinds;
    d.alpha = run.alpha;
    d.candidates = run.candidates;
    d.mutations = run.mutations;
    d.workers = run.workers;
    d.bounds = run.bounds;
    d.seed = run.seed;
    d.alphaRange = run.alphaRange;
    d.palette = run.palette;
    d.refine = session.refined();
    d.seedCounter = session.seedCounter();
    d.score = session.score();
    return d;
}

primova::session::RunOptions optionsOf(const DocumentInfo& info, std::uint32_t threads)
{
    primova::session::RunOptions run;
    run.kinds = info.kinds;
    run.alpha = info.alpha;
    run.candidates = info.candidates;
    run.mutations = info.mutations;
    run.workers = info.workers;
    run.threads = threads;
    run.seed = info.seed;
    run.bounds = info.bounds;
    run.alphaRange = info.alphaRange;
    run.palette = info.palette;
    return run;
}

} // namespace primova::document
