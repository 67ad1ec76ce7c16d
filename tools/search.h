// SPDX-License-Identifier: MIT
// search.h - the step loop with the tool's progress and log.
#pragma once

#include <cstdint>
#include <string>

#include <primova/session/session.h>

#include "progress.h"

namespace primova_tool {

using SearchGoal = primova::session::RunGoal;
using primova::session::maxRefusedInARow;

struct SearchOutcome {
    std::uint32_t shapes = 0; // kept by this run
    double seconds = 0.0;
    std::string log; // JSON lines, when asked for
    bool interrupted = false;
    bool stalled = false;
};

// The session's run to the goal, stopped by an interrupt between steps, the
// progress drawn and (keepLog) one JSON line per step kept.
SearchOutcome runSearch(primova::session::Session& session, const SearchGoal& goal, bool keepLog,
                        Progress& progress);

} // namespace primova_tool
