// SPDX-License-Identifier: MIT
// search.h - the step loop: how many steps to run and when to stop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <primova/model/model.h>
#include <primova/runner/imagerunner.h>
#include <primova/runner/imagerunneroptions.h>

#include "progress.h"

namespace primova_tool {

// Steps in a row whose shape was refused (it would not lower the score)
// after which the picture counts as finished, so that -n shapes kept cannot
// turn into an endless loop on a picture that no shape improves.
constexpr std::uint32_t maxRefusedInARow = 100;

struct SearchSettings {
    std::uint32_t shapes;            // shapes to keep
    primova::ImageRunnerOptions runnerOptions; // the bounds too: the library's default creator places the shapes
    double targetScore;              // below 0: none
    double timeLimit;                // 0: none
    bool keepLog;
};

struct SearchOutcome {
    std::vector<primova::ShapeResult> results;
    std::uint32_t steps = 0;
    double seconds = 0.0;
    std::string log; // JSON lines, when asked for
    bool interrupted = false;
    bool stalled = false;
};

// Steps until the wanted number of shapes is kept, the target score or the
// time limit is reached, maxRefusedInARow steps in a row are refused, or an
// interrupt arrives (checked between steps, so the current one finishes).
SearchOutcome runSearch(primova::ImageRunner& runner, const SearchSettings& settings, Progress& progress);

} // namespace primova_tool
