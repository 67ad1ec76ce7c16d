// SPDX-License-Identifier: MIT
// videofront.cpp - the public video functions, through the video table
// (backend_p.h); without one they refuse with the table's reason.
#include <primova/image/encode.h>

#include <primova/video/clipreader.h>
#include <primova/video/videoencode.h>

#include "backend_p.h"

namespace primova::video {
namespace {

const detail::Backend& readerBackend()
{
    std::string why;
    const detail::Backend* table = detail::backend(why);
    if (!table)
        throw VideoError(why);
    return *table;
}

const detail::Backend& encoderBackend()
{
    std::string why;
    const detail::Backend* table = detail::backend(why);
    if (!table)
        throw primova::image::EncodeError(why);
    return *table;
}

} // namespace

void VideoReader::Close::operator()(State* state) const
{
    readerBackend().closeClip(state);
}

VideoReader::VideoReader(const std::string& path, const ClipRange& range)
    : m_state(readerBackend().openClip(path, range))
{
}

VideoReader::~VideoReader() = default;

primova::image::Size VideoReader::size() const
{
    return readerBackend().clipSize(*m_state);
}

Rational VideoReader::rate() const
{
    return readerBackend().clipRate(*m_state);
}

std::uint64_t VideoReader::expectedFrames() const
{
    return readerBackend().expectedFrames(*m_state);
}

bool VideoReader::next(primova::image::RgbaImage& frame)
{
    return readerBackend().nextFrame(*m_state, frame);
}

bool videoSupported()
{
    std::string why;
    return detail::backend(why) != nullptr;
}

std::unique_ptr<VideoEncoder> makeVideoEncoder(VideoCodec codec, std::uint32_t width, std::uint32_t height,
                                               Rational timeBase, Rational rate, primova::image::ByteSink sink)
{
    return encoderBackend().makeVideoEncoder(codec, width, height, timeBase, rate, std::move(sink));
}

std::unique_ptr<primova::image::AnimationEncoder> makeVideoAnimationEncoder(VideoCodec codec, std::uint32_t width,
                                                                            std::uint32_t height,
                                                                            primova::image::ByteSink sink)
{
    return encoderBackend().makeVideoAnimationEncoder(codec, width, height, std::move(sink));
}

} // namespace primova::video
