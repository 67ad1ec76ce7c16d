// SPDX-License-Identifier: MIT
// video/videodecode.h - the frames of a clip, read with FFmpeg's libraries
// at a steady rate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "../image.h"
#include "../resize.h"
#include "videoencode.h"

namespace primova_tool {

// Which part of the clip, at which rate.
struct ClipRange {
    double start = 0.0;    // seconds from the clip's first frame
    double duration = 0.0; // seconds; 0: to the end
    double fps = 0.0;      // 0: the clip's own rate
};

// Frame k of the result is the clip's frame shown at start + k / rate: a
// clip's own rate gives every frame once; another rate repeats or skips
// frames. Decoding errors throw a ToolError naming the file.
class VideoReader {
public:
    VideoReader(const std::string& path, const ClipRange& range);
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    Size size() const;
    Rational rate() const;
    // About how many frames next() gives (0 when the clip does not say),
    // for progress only.
    std::uint64_t expectedFrames() const;
    // The next frame at full size, opaque; false after the last.
    bool next(RgbaImage& frame);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Whether a name is a video by its extension (.mp4, .webm, .mkv, .mov,
// .m4v, .avi, .ogv).
bool isVideoPath(const std::string& path);
// Whether this tool was built with FFmpeg.
bool videoSupported();

} // namespace primova_tool
