// SPDX-License-Identifier: MIT
// primova/document/sessionrecord.h - a session's run as a document records
// it, and the options a document gives the run that carries it on.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <primova/document/shapedocument.h>
#include <primova/session/session.h>

namespace primova::document {

// Every member but the start picture's name and the shapes: working and
// input size, start, options, refine rounds, seed counter, score.
DocumentInfo recordOf(const primova::session::Session& session);
// The options member of a run with these options (with a mask, its greys
// in weights): kinds to palette, and options.weights, the focus or the
// mask's name and hash, with the scale. A clip's frames record the clip's
// options so.
void recordOptions(DocumentInfo& info, const primova::session::RunOptions& run);

// The recorded options, with the given threads (which no document records).
// A recorded mask is not in the document, only its name and hash: the
// front end gives its greys again (RunOptions::weights), after
// checkRecordedMask.
primova::session::RunOptions optionsOf(const DocumentInfo& info, std::uint32_t threads = 0);

// Why a picture cannot carry a document's run on: member() is the
// document's member it disagrees with ("working", "start" or
// "options.weights").
class ResumeMismatch : public std::invalid_argument {
public:
    ResumeMismatch(const std::string& member, const std::string& why)
        : std::invalid_argument(why), m_member(member)
    {
    }
    const std::string& member() const { return m_member; }

private:
    std::string m_member;
};

// The session that carries the document's run on: on target (the picture
// searched, of the document's working size; its input size, when not set,
// the document's), from the recorded start colour or from startPicture
// (premultiplied, at the working size), which is given exactly when the run
// started from a picture, with options (by default the recorded ones; their
// weights must be the mask the document records, see checkRecordedMask). The
// shapes are drawn as the search drew them and the seed counter, score and
// refine rounds restored, so the steps that follow are those of the run that
// never stopped. Throws ResumeMismatch, or OptionError for options the
// session refuses.
std::unique_ptr<primova::session::Session> resumeRun(const Document& document, primova::session::Target target,
                                                     std::vector<std::uint8_t> startPicture);
std::unique_ptr<primova::session::Session> resumeRun(const Document& document, primova::session::Target target,
                                                     std::vector<std::uint8_t> startPicture,
                                                     const primova::session::RunOptions& options);
// Throws DocumentError("options.weights") unless `mask` (greys at the
// working size; empty: none) is the one the document records: none for
// none, the same hash for a recorded mask.
void checkRecordedMask(const DocumentInfo& info, const std::vector<std::uint8_t>& mask);

} // namespace primova::document
