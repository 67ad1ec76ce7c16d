// SPDX-License-Identifier: MIT
// video/novideo.cpp - a tool built without FFmpeg's libraries: no clip is
// read and no video written, with a message that says why.
#include <primova/image/encode.h>

#include "../error.h"
#include "videodecode.h"
#include "videoencode.h"

namespace primova_tool {
namespace {

const char* missing = "this primova was built without video support (FFmpeg's libraries)";

} // namespace

struct VideoReader::State {};

VideoReader::VideoReader(const std::string& path, const ClipRange&)
{
    throw ToolError(path, missing);
}

VideoReader::~VideoReader() = default;
Size VideoReader::size() const { return {0, 0}; }
Rational VideoReader::rate() const { return {1, 1}; }
std::uint64_t VideoReader::expectedFrames() const { return 0; }
bool VideoReader::next(RgbaImage&) { return false; }

bool videoSupported()
{
    return false;
}

void videoFrameSize(VideoCodec, std::uint32_t&, std::uint32_t&) {}

std::unique_ptr<VideoEncoder> makeVideoEncoder(VideoCodec, std::uint32_t, std::uint32_t, Rational, Rational,
                                               primova::image::ByteSink)
{
    throw primova::image::EncodeError(missing);
}

std::unique_ptr<primova::image::AnimationEncoder> makeVideoAnimationEncoder(VideoCodec, std::uint32_t, std::uint32_t,
                                                                            primova::image::ByteSink)
{
    throw primova::image::EncodeError(missing);
}

} // namespace primova_tool
