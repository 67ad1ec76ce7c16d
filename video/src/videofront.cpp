// SPDX-License-Identifier: MIT
// videofront.cpp - the public video functions, through the video table
// (backend_p.h), whose failures are thrown again here; without a table they
// refuse with its reason.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <primova/image/encode.h>

#include <primova/video/clipreader.h>
#include <primova/video/videoencode.h>

#include "backend_p.h"

namespace primova::video {
namespace {

using detail::Failure;

// Forwards the public video calls to function pointers in a table that detail::backend finds, and
// turns the table's reports back into C++ exceptions. A failing call fills a Failure instead of
// throwing; checked passes that Failure in and rethrow throws the matching type. When there is no
// table, the reader side throws VideoError and the encoder side EncodeError, so callers catch the
// same type as for a failed call of that side. The encoder factories wrap the table's raw pointers
// in classes that own them.
const detail::Backend& table(Failure::Kind kind)
{
    std::string why;
    const detail::Backend* found = detail::backend(why);
    if (!found) {
        if (kind == Failure::Kind::Video)
            throw VideoError(why);
        throw primova::image::EncodeError(why);
    }
    return *found;
}

const detail::Backend& readerTable()
{
    return table(Failure::Kind::Video);
}

const detail::Backend& encoderTable()
{
    return table(Failure::Kind::Encode);
}

// Throws what the table's call failed with, as its own type.
void rethrow(const Failure& failure)
{
    switch (failure.kind) {
    case Failure::Kind::Video:
        throw VideoError(failure.message);
    case Failure::Kind::Encode:
        throw primova::image::EncodeError(failure.message);
    case Failure::Kind::None:
        break;
    }
}

// Calls the table's `call` with a Failure, and throws what it kept.
template <typename Call, typename... Args>
auto checked(Call call, Args&&... args)
{
    Failure failure;
    // The call inside decltype is never evaluated, so the forwarded arguments are moved from once,
    // by the real call below. The split is needed because a void result can't be stored while the
    // failure is looked at.
    if constexpr (std::is_void_v<decltype(call(std::forward<Args>(args)..., failure))>) {
        call(std::forward<Args>(args)..., failure);
        rethrow(failure);
    } else {
        auto result = call(std::forward<Args>(args)..., failure);
        // The failure comes first: a result is handed on only when kind is None, so callers never
        // use the value of a failed call.
        rethrow(failure);
        return result;
    }
}

// Owns the table's encoder and passes it by reference to the table's functions, so a Failure
// raised there reaches the caller as an exception.
class TableVideoEncoder : public VideoEncoder {
public:
    explicit TableVideoEncoder(VideoEncoder* inner) : m_inner(inner) {}
    void addFrame(const primova::image::RgbaImage& frame, std::int64_t ticks) override
    {
        checked(encoderTable().addVideoFrame, *m_inner, frame, ticks);
    }
    void finish() override { checked(encoderTable().finishVideo, *m_inner); }

private:
    std::unique_ptr<VideoEncoder> m_inner;
};

class TableAnimationEncoder : public primova::image::AnimationEncoder {
public:
    explicit TableAnimationEncoder(primova::image::AnimationEncoder* inner) : m_inner(inner) {}
    void addFrame(const primova::image::RgbaImage& frame, std::uint32_t delayMs) override
    {
        checked(encoderTable().addAnimationFrame, *m_inner, frame, delayMs);
    }
    void finish() override { checked(encoderTable().finishAnimation, *m_inner); }

private:
    std::unique_ptr<primova::image::AnimationEncoder> m_inner;
};

} // namespace

// The state was made by the table's openClip, so it goes back through the table rather than to a
// plain delete.
void VideoReader::Close::operator()(State* state) const
{
    readerTable().closeClip(state);
}

VideoReader::VideoReader(const std::string& path, const ClipRange& range)
    : m_state(checked(readerTable().openClip, path, range))
{
}

VideoReader::~VideoReader() = default;

// clipSize takes no Failure, unlike openClip and nextFrame, so it is called without checked; the
// same holds for rate and expectedFrames.
primova::image::Size VideoReader::size() const
{
    return readerTable().clipSize(*m_state);
}

Rational VideoReader::rate() const
{
    return readerTable().clipRate(*m_state);
}

std::uint64_t VideoReader::expectedFrames() const
{
    return readerTable().expectedFrames(*m_state);
}

// False is an ordinary result here; a failed read throws instead.
bool VideoReader::next(primova::image::RgbaImage& frame)
{
    return checked(readerTable().nextFrame, *m_state, frame);
}

// Asks detail::backend directly, because table() would throw where this must answer false.
bool videoSupported()
{
    std::string why;
    return detail::backend(why) != nullptr;
}

std::unique_ptr<VideoEncoder> makeVideoEncoder(VideoCodec codec, std::uint32_t width, std::uint32_t height,
                                               Rational timeBase, Rational rate, primova::image::ByteSink sink)
{
    return std::make_unique<TableVideoEncoder>(
        checked(encoderTable().makeVideoEncoder, codec, width, height, timeBase, rate, std::move(sink)));
}

std::unique_ptr<primova::image::AnimationEncoder> makeVideoAnimationEncoder(VideoCodec codec, std::uint32_t width,
                                                                            std::uint32_t height,
                                                                            primova::image::ByteSink sink)
{
    return std::make_unique<TableAnimationEncoder>(
        checked(encoderTable().makeVideoAnimationEncoder, codec, width, height, std::move(sink)));
}

} // namespace primova::video
