// SPDX-License-Identifier: MIT
// search.cpp - the step loop.
#include "search.h"

#include <chrono>
#include <cstdio>

#include "interrupt.h"

namespace primova_tool {

SearchOutcome runSearch(primova::ImageRunner& runner, const SearchSettings& settings, Progress& progress)
{
    SearchOutcome outcome;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // A negative target switches this test off. The loop condition asks it before the first step
    // too, so a start whose score already meets the target runs no step.
    const auto reached = [&](double score) { return settings.targetScore >= 0.0 && score <= settings.targetScore; };

    std::uint32_t refusedInARow = 0;
    double score = runner.getModel().getCurrentScore();
    while (outcome.results.size() < settings.shapes && !reached(score)) {
        if (interruptRequested()) {
            outcome.interrupted = true;
            break;
        }
        // Asked before a step, never during one, so a run may pass the limit by the length of its
        // last step.
        if (settings.timeLimit > 0.0 && elapsed() >= settings.timeLimit)
            break;
        const std::vector<primova::ShapeResult> kept = runner.step(settings.runnerOptions);
        ++outcome.steps;
        if (kept.empty()) {
            ++refusedInARow;
        } else {
            // Only an unbroken row counts: 99 refused steps and then one that keeps a shape start
            // the count again from 0.
            refusedInARow = 0;
            outcome.results.insert(outcome.results.end(), kept.begin(), kept.end());
        }
        score = runner.getModel().getCurrentScore();
        const double now = elapsed();
        if (settings.keepLog) {
            char line[160];
            std::snprintf(line, sizeof line, "{\"step\":%u,\"shapes\":%zu,\"score\":%.10g,\"elapsed\":%.4f}\n",
                          outcome.steps, outcome.results.size(), score, now);
            outcome.log += line;
        }
        progress.update(static_cast<std::uint32_t>(outcome.results.size()), score, now);
        if (refusedInARow >= maxRefusedInARow) {
            outcome.stalled = true;
            break;
        }
    }
    // An interrupt during the last step, after which the loop ends by its own condition, would
    // otherwise go unrecorded.
    if (!outcome.interrupted && interruptRequested())
        outcome.interrupted = true;
    outcome.seconds = elapsed();
    return outcome;
}

} // namespace primova_tool
