// SPDX-License-Identifier: MIT
// primova/video/clipreader.h - the frames of a clip, read with FFmpeg's
// libraries at a steady rate.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <primova/image/image.h>
#include <primova/image/resize.h>
#include <primova/video/videoencode.h>

namespace primova::video {

// A clip that cannot be opened or decoded, or a build without FFmpeg (or
// whose video module cannot be loaded);
// what() says why without the file's name ("cannot open: No such file or
// directory").
class VideoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which part of the clip, at which rate.
struct ClipRange {
    double start = 0.0;    // seconds from the clip's first frame
    double duration = 0.0; // seconds; 0: to the end
    double fps = 0.0;      // 0: the clip's own rate
};

// Frame k of the result is the clip's frame shown at start + k / rate: a
// clip's own rate gives every frame once; another rate repeats or skips
// frames. Throws VideoError.
class VideoReader {
public:
    VideoReader(const std::string& path, const ClipRange& range);
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    primova::image::Size size() const;
    Rational rate() const;
    // About how many frames next() gives (0 when the clip does not say),
    // for progress only.
    std::uint64_t expectedFrames() const;
    // The next frame at full size, opaque; false after the last.
    bool next(primova::image::RgbaImage& frame);

    // FFmpeg's side of the reader, known only to the code that uses FFmpeg
    // (which the tool loads only for clips).
    struct State;
    struct Close {
        void operator()(State* state) const;
    };

private:
    std::unique_ptr<State, Close> m_state;
};

// Whether a name is a clip by its extension (.mp4, .webm, .mkv, .mov,
// .m4v, .avi, .ogv).
bool isVideoPath(const std::string& path);
// Whether this build has FFmpeg (for the tool: whether its video module
// loads).
bool videoSupported();

} // namespace primova::video
