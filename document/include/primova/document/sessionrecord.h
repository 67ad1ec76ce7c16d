// SPDX-License-Identifier: MIT
// primova/document/sessionrecord.h - a session's run as a document records
// it, and the options a document gives the run that carries it on.
#pragma once

#include <cstdint>
#include <vector>

#include <primova/document/shapedocument.h>
#include <primova/session/session.h>

namespace primova::document {

// Every member but the input's size, the start picture's name and the
// shapes: working size, start, options, refine rounds, seed counter, score.
DocumentInfo recordOf(const primova::session::Session& session);

// The recorded options, with the given threads (which no document records).
// A recorded mask is not in the document, only its name and hash: the
// front end gives its greys again (RunOptions::weights), after
// checkRecordedMask.
primova::session::RunOptions optionsOf(const DocumentInfo& info, std::uint32_t threads = 0);

// Throws DocumentError("options.weights") unless `mask` (greys at the
// working size; empty: none) is the one the document records: none for
// none, the same hash for a recorded mask.
void checkRecordedMask(const DocumentInfo& info, const std::vector<std::uint8_t>& mask);

} // namespace primova::document
