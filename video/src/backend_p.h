// SPDX-License-Identifier: MIT
// backend_p.h - the part of the video code that needs FFmpeg, as one table.
//
// FFmpeg's libraries bring about 120 more shared libraries with them, whose
// loading costs every process about 20 ms. The tool therefore keeps that
// part in a module of its own (libprimova-video.so) that it loads only
// when a clip is read or a video written; the Python module links it in.
// The public functions (clipreader.h, videoencode.h) go through backend(),
// which is one of loadedbackend.cpp or linkedbackend.cpp.
//
// No exception of the video code crosses the table: a C++ runtime may match
// exception types by the address of their type information, of which the
// tool and the module each have a copy (libc++ does). The table's functions
// catch VideoError and EncodeError and hand them back as a Failure, which
// videofront.cpp throws again on the caller's side.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <primova/video/clipreader.h>
#include <primova/video/videoencode.h>

namespace primova::video::detail {

// What a call into the table threw, as a value.
struct Failure {
    enum class Kind { None, Video, Encode };
    Kind kind = Kind::None;
    std::string message;
};

struct Backend {
    // A new reader's state, or null after a failure.
    VideoReader::State* (*openClip)(const std::string& path, const ClipRange& range, Failure& failure);
    void (*closeClip)(VideoReader::State* state);
    primova::image::Size (*clipSize)(const VideoReader::State& state);
    Rational (*clipRate)(const VideoReader::State& state);
    std::uint64_t (*expectedFrames)(const VideoReader::State& state);
    bool (*nextFrame)(VideoReader::State& state, primova::image::RgbaImage& frame, Failure& failure);
    // New encoders, or null after a failure; their calls go through the
    // table too.
    VideoEncoder* (*makeVideoEncoder)(VideoCodec codec, std::uint32_t width, std::uint32_t height, Rational timeBase,
                                      Rational rate, primova::image::ByteSink sink, Failure& failure);
    void (*addVideoFrame)(VideoEncoder& encoder, const primova::image::RgbaImage& frame, std::int64_t ticks,
                          Failure& failure);
    void (*finishVideo)(VideoEncoder& encoder, Failure& failure);
    primova::image::AnimationEncoder* (*makeVideoAnimationEncoder)(VideoCodec codec, std::uint32_t width,
                                                                   std::uint32_t height,
                                                                   primova::image::ByteSink sink, Failure& failure);
    void (*addAnimationFrame)(primova::image::AnimationEncoder& encoder, const primova::image::RgbaImage& frame,
                              std::uint32_t delayMs, Failure& failure);
    void (*finishAnimation)(primova::image::AnimationEncoder& encoder, Failure& failure);
};

// What a build without FFmpeg says when asked for video.
inline constexpr const char* noVideo = "this primova was built without video support (FFmpeg's libraries)";

// The table, or null when this build or process has no video; then
// `why` says so.
const Backend* backend(std::string& why);

// The table of the FFmpeg code (ffmpegbackend.cpp).
const Backend& ffmpegBackend();

} // namespace primova::video::detail

// The module's one entry point, looked up by name.
extern "C" const primova::video::detail::Backend* primova_video_backend();
