// SPDX-License-Identifier: MIT
// primova/document/sessionrecord.h - a session's run as a document records
// it, and the options a document gives the run that carries it on.
#pragma once

#include <cstdint>

#include <primova/document/shapedocument.h>
#include <primova/session/session.h>

namespace primova::document {

// Every member but the input's size, the start picture's name and the
// shapes: working size, start, options, refine rounds, seed counter, score.
DocumentInfo recordOf(const primova::session::Session& session);

// The recorded options, with the given threads (which no document records).
primova::session::RunOptions optionsOf(const DocumentInfo& info, std::uint32_t threads = 0);

} // namespace primova::document
