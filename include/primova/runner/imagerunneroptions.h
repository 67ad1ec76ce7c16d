// primova/runner/imagerunneroptions.h - the options of one ImageRunner step.
//
// Defaults (a good picture quickly): all nine kinds, opacity 128, 50 random
// candidates, hill climbs ending after 100 failed mutations, seed 0, all
// hardware threads, placement bounds off.
#pragma once

#include <cstdint>

#include <primova/commonutil.h>
#include <primova/shape/shapetypes.h>

namespace primova {

struct ImageRunnerOptions {
    ShapeTypes shapeKinds = static_cast<ShapeTypes>(511);
    std::uint8_t opacity = 128;
    std::uint32_t candidateCount = 50;
    std::uint32_t mutationLimit = 100;
    std::uint32_t randomSeed = 0;
    std::uint32_t threadCount = 0;
    ImageRunnerShapeBoundsOptions placementBounds = {false, 0.0, 0.0, 100.0, 100.0};
};

} // namespace primova
