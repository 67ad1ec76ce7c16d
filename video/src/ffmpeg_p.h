// SPDX-License-Identifier: MIT
// ffmpeg_p.h - the functions of the FFmpeg code (clipreader.cpp,
// videoencode.cpp) behind the video table (backend_p.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <primova/video/clipreader.h>
#include <primova/video/videoencode.h>

namespace primova::video::detail {

// A reader's state for the clip; throws VideoError.
VideoReader::State* openClip(const std::string& path, const ClipRange& range);
void closeClip(VideoReader::State* state);
primova::image::Size clipSize(const VideoReader::State& state);
Rational clipRate(const VideoReader::State& state);
std::uint64_t expectedFrames(const VideoReader::State& state);
bool nextFrame(VideoReader::State& state, primova::image::RgbaImage& frame);

std::unique_ptr<VideoEncoder> ffmpegVideoEncoder(VideoCodec codec, std::uint32_t width, std::uint32_t height,
                                                 Rational timeBase, Rational rate, primova::image::ByteSink sink);
std::unique_ptr<primova::image::AnimationEncoder> ffmpegAnimationEncoder(VideoCodec codec, std::uint32_t width,
                                                                         std::uint32_t height,
                                                                         primova::image::ByteSink sink);

} // namespace primova::video::detail
