// SPDX-License-Identifier: MIT
// search.cpp - the step loop.
#include "search.h"

#include <cstdio>

#include "interrupt.h"

namespace primova_tool {

// Runs the session to its goal and turns its outcome into the tool's own. After a step the session
// calls onStep, which appends a log line if wanted and then moves the progress display; the
// interrupt flag is handed over by address, so a signal arriving during the run is seen.
SearchOutcome runSearch(primova::session::Session& session, const SearchGoal& goal, bool keepLog, Progress& progress)
{
    SearchOutcome outcome;
    const auto onStep = [&](const primova::session::StepReport& step) {
        if (keepLog) {
            char line[160];
            std::snprintf(line, sizeof line, "{\"step\":%u,\"shapes\":%u,\"score\":%.10g,\"elapsed\":%.4f}\n",
                          step.steps, step.shapes, step.score, step.seconds);
            outcome.log += line;
        }
        progress.update(step.shapes, step.score, step.seconds);
    };
    const primova::session::RunOutcome run = session.run(goal, onStep, &interruptFlag());
    // Counts the results this run returned, not the shapes a resumed session already held.
    outcome.shapes = static_cast<std::uint32_t>(run.results.size());
    outcome.seconds = run.seconds;
    outcome.interrupted = run.stopped;
    outcome.stalled = run.stalled;
    return outcome;
}

} // namespace primova_tool
