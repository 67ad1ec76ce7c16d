// SPDX-License-Identifier: MIT
// primova/video/videoencode.h - MP4 (H.264) and WebM (VP9) written frame by
// frame through FFmpeg's libraries.
//
// The file is muxed in memory (the MP4 muxer goes back to fill in sizes
// and moves its index before the frames, for playing while loading) and
// handed to the sink whole by finish(). The encoders run on one thread
// with fixed settings and the muxers write no version string, so the same
// frames give the same bytes on every run with the same FFmpeg.
#pragma once

#include <cstdint>
#include <memory>

#include <primova/image/animencode.h>

namespace primova::video {

enum class VideoCodec { H264Mp4, Vp9WebM };

// A frame rate or time base as num / den.
struct Rational {
    std::int32_t num;
    std::int32_t den;
};

class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;
    // A frame of the size given to makeVideoEncoder, shown for `ticks` of
    // the time base.
    virtual void addFrame(const primova::image::RgbaImage& frame, std::int64_t ticks) = 0;
    virtual void finish() = 0;
};

// The picture is width x height; an MP4 rounds each side down to an even
// number (4:2:0 H.264 needs that), scaling the frames to it. timeBase is the
// unit of addFrame's ticks; rate the frame rate written for players (the
// nominal one when frames last more than a tick). Throws
// primova::image::EncodeError, also when built without FFmpeg.
std::unique_ptr<VideoEncoder> makeVideoEncoder(VideoCodec codec, std::uint32_t width, std::uint32_t height,
                                               Rational timeBase, Rational rate, primova::image::ByteSink sink);

// The size of the coded pictures: even sides for an MP4.
void videoFrameSize(VideoCodec codec, std::uint32_t& width, std::uint32_t& height);

// An animation encoder (delays in milliseconds) over a video encoder: the
// build-up of a run as a video, its nominal rate that of the first delay.
std::unique_ptr<primova::image::AnimationEncoder> makeVideoAnimationEncoder(VideoCodec codec, std::uint32_t width,
                                                                            std::uint32_t height,
                                                                            primova::image::ByteSink sink);

} // namespace primova::video
