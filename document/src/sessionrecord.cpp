// SPDX-License-Identifier: MIT
// sessionrecord.cpp - between a session and the members of its document.
#include <primova/document/sessionrecord.h>

#include <primova/session/weights.h>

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
    d.focus = run.focus;
    if (!run.weights.empty()) {
        d.weightsMask = run.weightsName.empty() ? "mask" : run.weightsName;
        d.weightsHash = primova::session::maskHash(run.weights);
    }
    if (run.weighted())
        d.weightsScale = run.weightsScale;
    d.refine = session.refined();
    d.seedCounter = session.seedCounter();
    d.score = session.score();
    return d;
}

void checkRecordedMask(const DocumentInfo& info, const std::vector<std::uint8_t>& mask)
{
    if (info.weightsHash.empty() && !mask.empty())
        throw DocumentError("options.weights", "the run had no mask of weights; leave the mask out");
    if (!info.weightsHash.empty() && mask.empty())
        throw DocumentError("options.weights", "the run was weighted by the mask '" + info.weightsMask +
                                                   "'; give that mask again");
    if (!info.weightsHash.empty() && primova::session::maskHash(mask) != info.weightsHash)
        throw DocumentError("options.weights", "the mask given is not the one the run was weighted by ('" +
                                                   info.weightsMask + "', greys hashed " + info.weightsHash +
                                                   " at the working size)");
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
    run.focus = info.focus;
    run.weightsScale = info.weightsScale;
    run.weightsName = info.weightsMask;
    return run;
}

} // namespace primova::document
