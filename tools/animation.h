// SPDX-License-Identifier: MIT
// animation.h - the picture building up: the frames of a run, streamed to
// the animated outputs (.gif, .webp, .mp4, .webm) and the --frames stills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "atomicwrite.h"
#include "framepattern.h"
#include "outputs.h"

namespace primova_tool {

struct AnimationSettings {
    std::uint32_t every = 0;         // shapes per frame; 0: for about defaultFrames frames
    std::uint32_t delay = 100;       // milliseconds per frame
    std::uint32_t finalDelay = 2000; // milliseconds on the last frame
};

constexpr std::size_t defaultFrames = 50;

// The shapes each frame adds: given, or as many as make about
// defaultFrames frames of the shapes (at least 1).
std::uint32_t shapesPerFrame(std::uint32_t every, std::size_t shapes);
// Frame 0 is the start alone, frame k the first k * every shapes, the last
// frame every shape.
std::size_t frameCount(std::size_t shapes, std::uint32_t every);

// What was written, for -v.
struct WrittenOutput {
    std::string path;
    std::uint64_t bytes;
};

// Draws the frames one by one onto one canvas at the output size and hands
// each to every animated output and to the stills, writing them into
// pending; memory holds a frame or two whatever their number. Returns the
// last frame, which is the finished picture of the still outputs.
RgbaImage writeAnimations(const Picture& picture, const std::vector<OutputRequest>& animated,
                          const FramePattern* stills, const AnimationSettings& settings, PendingOutputs& pending,
                          std::vector<WrittenOutput>& written);

} // namespace primova_tool
