// SPDX-License-Identifier: MIT
// ffmpegbackend.cpp - the FFmpeg code's table, with its errors caught at the
// table's edge, and the video module's entry point.
#include <primova/image/encode.h>

#include "backend_p.h"
#include "ffmpeg_p.h"

namespace primova::video::detail {
namespace {

// f(), with the video code's own errors kept in `failure`; R{} after one.
template <typename R, typename F>
R guarded(Failure& failure, F&& f)
{
    try {
        // Success leaves `failure` untouched, so the caller passes in a fresh one, whose kind None
        // then means that the call went through.
        return f();
    } catch (const VideoError& e) {
        failure = {Failure::Kind::Video, e.what()};
    } catch (const primova::image::EncodeError& e) {
        failure = {Failure::Kind::Encode, e.what()};
    }
    // Reached only after a caught error: a null pointer for the functions that open or make
    // something, false for the others.
    return R{};
}

VideoReader::State* guardedOpen(const std::string& path, const ClipRange& range, Failure& failure)
{
    return guarded<VideoReader::State*>(failure, [&] { return openClip(path, range); });
}

// False means either the end of the clip or an error; only `failure.kind` tells them apart.
bool guardedNext(VideoReader::State& state, primova::image::RgbaImage& frame, Failure& failure)
{
    return guarded<bool>(failure, [&] { return nextFrame(state, frame); });
}

VideoEncoder* videoEncoder(VideoCodec codec, std::uint32_t width, std::uint32_t height, Rational timeBase,
                           Rational rate, primova::image::ByteSink sink, Failure& failure)
{
    return guarded<VideoEncoder*>(failure, [&] {
        // The table hands out plain pointers, so the unique_ptr gives up its encoder here and the
        // caller of the table owns it.
        return ffmpegVideoEncoder(codec, width, height, timeBase, rate, std::move(sink)).release();
    });
}

void addVideoFrame(VideoEncoder& encoder, const primova::image::RgbaImage& frame, std::int64_t ticks,
                   Failure& failure)
{
    // addFrame returns nothing, so the comma expression supplies the bool that guarded needs. The
    // result is dropped: an error shows in `failure` alone.
    guarded<bool>(failure, [&] { return encoder.addFrame(frame, ticks), true; });
}

void finishVideo(VideoEncoder& encoder, Failure& failure)
{
    guarded<bool>(failure, [&] { return encoder.finish(), true; });
}

primova::image::AnimationEncoder* animationEncoder(VideoCodec codec, std::uint32_t width, std::uint32_t height,
                                                   primova::image::ByteSink sink, Failure& failure)
{
    return guarded<primova::image::AnimationEncoder*>(
        failure, [&] { return ffmpegAnimationEncoder(codec, width, height, std::move(sink)).release(); });
}

void addAnimationFrame(primova::image::AnimationEncoder& encoder, const primova::image::RgbaImage& frame,
                       std::uint32_t delayMs, Failure& failure)
{
    guarded<bool>(failure, [&] { return encoder.addFrame(frame, delayMs), true; });
}

void finishAnimation(primova::image::AnimationEncoder& encoder, Failure& failure)
{
    guarded<bool>(failure, [&] { return encoder.finish(), true; });
}

} // namespace

const Backend& ffmpegBackend()
{
    // Filled by position, so the order must follow Backend's members in backend_p.h. The closing,
    // size, rate and frame count functions go in without a guard, having no Failure parameter to
    // report through. Being static, the table keeps its address after the call.
    static const Backend table{guardedOpen,      closeClip,         clipSize,    clipRate,
                               expectedFrames,   guardedNext,       videoEncoder, addVideoFrame,
                               finishVideo,      animationEncoder,  addAnimationFrame, finishAnimation};
    return table;
}

} // namespace primova::video::detail

// C linkage keeps the name unmangled and the visibility attribute keeps it exported, since
// loadedbackend.cpp finds it with dlsym by this very string. Rename both together.
extern "C" __attribute__((visibility("default"))) const primova::video::detail::Backend* primova_video_backend()
{
    return &primova::video::detail::ffmpegBackend();
}
