// SPDX-License-Identifier: MIT
// novideo.cpp - a build without FFmpeg's libraries: no clip is
// read and no video written, with a message that says why.
#include <primova/image/encode.h>

#include <primova/video/clipreader.h>
#include <primova/video/videoencode.h>

namespace primova::video {
namespace {

// Shared by both kinds of error below: VideoError for reading a clip, EncodeError for writing a
// video.
const char* missing = "this primova was built without video support (FFmpeg's libraries)";

} // namespace

// Empty, but a complete type for the members defined below.
struct VideoReader::State {};

VideoReader::VideoReader(const std::string&, const ClipRange&)
{
    // The constructor never returns normally, so no reader exists in this build. The members that
    // follow only satisfy the linker, and their values reach no caller.
    throw VideoError(missing);
}

VideoReader::~VideoReader() = default;
primova::image::Size VideoReader::size() const { return {0, 0}; }
Rational VideoReader::rate() const { return {1, 1}; }
std::uint64_t VideoReader::expectedFrames() const { return 0; }
bool VideoReader::next(primova::image::RgbaImage&) { return false; }

bool videoSupported()
{
    return false;
}

// Leaves both sides as the caller set them, as there is no coded picture to fit.
void videoFrameSize(VideoCodec, std::uint32_t&, std::uint32_t&) {}

std::unique_ptr<VideoEncoder> makeVideoEncoder(VideoCodec, std::uint32_t, std::uint32_t, Rational, Rational,
                                               primova::image::ByteSink)
{
    // Thrown before the sink is ever called, so no empty output comes of the attempt.
    throw primova::image::EncodeError(missing);
}

std::unique_ptr<primova::image::AnimationEncoder> makeVideoAnimationEncoder(VideoCodec, std::uint32_t, std::uint32_t,
                                                                            primova::image::ByteSink)
{
    throw primova::image::EncodeError(missing);
}

} // namespace primova::video
