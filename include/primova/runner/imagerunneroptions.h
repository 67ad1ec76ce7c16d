// SPDX-License-Identifier: MIT
// primova/runner/imagerunneroptions.h - the options of one ImageRunner step.
//
// alphaRange, when set, lets every shape take its own alpha in it, fitted
// with its colour, in place of opacity (Model::setAlphaRange). A palette is
// set on the model itself (Model::setPalette), which keeps these options a
// literal type.
//
// Defaults (a good picture quickly): all nine kinds, opacity 128, 50 random
// candidates, hill climbs ending after 100 failed mutations, seed 0, 4
// searches per step, placement bounds off, all hardware threads.
//
// threadCount is the number of searches per step and decides the shapes (0:
// one per hardware thread, so the shapes then depend on the machine);
// threadLimit only caps the operating-system threads that run them (0: as
// many as the hardware runs at once) and never changes a result. The default
// threadCount is a fixed number so that the defaults give the same shapes on
// every machine.
#pragma once

#include <cstdint>
#include <optional>

#include <primova/commonutil.h>
#include <primova/core/colorfit.h>
#include <primova/shape/shapetypes.h>

namespace primova {

struct ImageRunnerOptions {
    ShapeTypes shapeKinds = allShapeKinds;
    std::uint8_t opacity = 128;
    std::uint32_t candidateCount = 50;
    std::uint32_t mutationLimit = 100;
    std::uint32_t randomSeed = 0;
    std::uint32_t threadCount = 4;
    ImageRunnerShapeBoundsOptions placementBounds = {false, 0.0, 0.0, 100.0, 100.0};
    std::uint32_t threadLimit = 0;
    std::optional<core::AlphaRange> alphaRange;
};

} // namespace primova
