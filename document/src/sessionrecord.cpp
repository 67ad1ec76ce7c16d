// SPDX-License-Identifier: MIT
// sessionrecord.cpp - between a session and the members of its document.
#include <primova/document/sessionrecord.h>

#include <primova/session/weights.h>

namespace primova::document {

// Carries a run's settings and state into a DocumentInfo and back, so that a written document can
// be carried on as a session. recordOptions and recordOf copy outwards; optionsOf and resumeRun go
// the other way. The mask of weights is not stored, only its name and hash, so the caller has to
// supply it again and checkRecordedMask compares the two. resumeRun makes its checks before it
// builds the session, and reports a failed one as ResumeMismatch.
void recordOptions(DocumentInfo& info, const primova::session::RunOptions& run)
{
    info.kinds = run.kinds;
    info.alpha = run.alpha;
    info.candidates = run.candidates;
    info.mutations = run.mutations;
    info.workers = run.workers;
    info.bounds = run.bounds;
    info.seed = run.seed;
    info.alphaRange = run.alphaRange;
    info.palette = run.palette;
    info.focus = run.focus;
    // An empty mask leaves the name and hash as they were, even if weightsName is set;
    // checkRecordedMask reads an empty hash as "no mask".
    if (!run.weights.empty()) {
        info.weightsMask = run.weightsName.empty() ? "mask" : run.weightsName;
        info.weightsHash = primova::session::maskHash(run.weights);
    }
    if (run.weighted())
        info.weightsScale = run.weightsScale;
}

DocumentInfo recordOf(const primova::session::Session& session)
{
    DocumentInfo d;
    d.working = {session.width(), session.height()};
    d.input = {session.inputWidth(), session.inputHeight()};
    d.startIsImage = session.startIsPicture();
    // With a picture start the colour keeps its default, and writeDocument does not read it.
    if (!d.startIsImage)
        d.startColor = session.startColor();
    recordOptions(d, session.options());
    // optionsMember writes this only from 0 up; a negative value leaves the member out.
    d.refine = session.refined();
    d.seedCounter = session.seedCounter();
    d.score = session.score();
    return d;
}

// The hash alone decides whether a mask is expected and which one; the recorded name serves only
// the messages.
void checkRecordedMask(const DocumentInfo& info, const std::vector<std::uint8_t>& mask)
{
    if (info.weightsHash.empty() && !mask.empty())
        throw DocumentError("options.weights", "the run had no mask of weights; leave the mask out");
    if (!info.weightsHash.empty() && mask.empty())
        throw DocumentError("options.weights", "the run was weighted by the mask '" + info.weightsMask +
                                                   "'; give that mask again");
    // Here hash and mask are either both empty or both present, so testing the hash also keeps an
    // empty mask from being hashed.
    if (!info.weightsHash.empty() && primova::session::maskHash(mask) != info.weightsHash)
        throw DocumentError("options.weights", "the mask given is not the one the run was weighted by ('" +
                                                   info.weightsMask + "', greys hashed " + info.weightsHash +
                                                   " at the working size)");
}

// The thread count comes from the caller because recordOptions does not record it. The weights
// stay empty: a run with a recorded mask needs them filled in before resumeRun accepts these
// options.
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

std::unique_ptr<primova::session::Session> resumeRun(const Document& document, primova::session::Target target,
                                                     std::vector<std::uint8_t> startPicture)
{
    return resumeRun(document, std::move(target), std::move(startPicture), optionsOf(document.info));
}

// Of the options, only the mask is compared with the document; the session runs with the others as
// given.
std::unique_ptr<primova::session::Session> resumeRun(const Document& document, primova::session::Target target,
                                                     std::vector<std::uint8_t> startPicture,
                                                     const primova::session::RunOptions& options)
{
    const DocumentInfo& d = document.info;
    if (target.width != d.working.width || target.height != d.working.height)
        throw ResumeMismatch("working", "the picture is " + std::to_string(target.width) + " x " +
                                            std::to_string(target.height) + " pixels, the document's working size " +
                                            std::to_string(d.working.width) + " x " +
                                            std::to_string(d.working.height));
    if (d.startIsImage && startPicture.empty())
        throw ResumeMismatch("start", "the document's run started from a picture, which carrying it on needs");
    if (!d.startIsImage && !startPicture.empty())
        throw ResumeMismatch("start", "the document's run started from a colour, not from a picture");
    try {
        checkRecordedMask(d, options.weights);
    } catch (const DocumentError& e) {
        // Cuts the member's name and the two characters after it from the message, as the member
        // is passed separately: for "options.weights" that is 15 + 2 = 17 characters.
        throw ResumeMismatch(e.member(), std::string(e.what()).substr(e.member().size() + 2));
    }
    // One missing side replaces both, so 0 x 600 becomes the document's whole input size, never a
    // mix of the two.
    if (target.inputWidth == 0 || target.inputHeight == 0) {
        target.inputWidth = d.input.width;
        target.inputHeight = d.input.height;
    }
    primova::session::Start start;
    if (d.startIsImage) {
        start.kind = primova::session::Start::Kind::Picture;
        start.picture = std::move(startPicture);
    } else {
        start.kind = primova::session::Start::Kind::Color;
        start.color = d.startColor;
    }
    auto session = std::make_unique<primova::session::Session>(std::move(target), std::move(start), options);
    // The new session knows only its target, start and options; this hands it the document's
    // shapes, seed counter, score and refine value before the caller gets it.
    session->resume(document.shapes, d.seedCounter, d.score, d.refine);
    return session;
}

} // namespace primova::document
