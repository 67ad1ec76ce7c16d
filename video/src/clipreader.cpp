// SPDX-License-Identifier: MIT
// clipreader.cpp - demuxing, decoding and conversion to RGBA, and the
// choice of which decoded frame each output frame shows.
#include <primova/video/clipreader.h>

#include <cmath>
#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

#include "averror_p.h"
#include "ffmpeg_p.h"


namespace primova::video {

using primova::image::RgbaImage;
using primova::image::Size;

struct VideoReader::State {
    ClipRange range;
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    int stream = -1;
    Rational rate{25, 1};
    double inputFrameSeconds = 0.04;
    bool draining = false;
    bool ended = false;
    // The frame on screen and the one after it, with the times they are
    // shown, in seconds from the clip's start.
    RgbaImage held;
    bool holding = false;
    double heldTime = 0.0;
    RgbaImage peek;
    bool peeked = false;
    double peekTime = 0.0;
    std::uint64_t emitted = 0;

    [[noreturn]] void fail(const std::string& why) const { throw VideoError(why); }

    void check(int code, const char* what) const
    {
        if (code < 0)
            fail(std::string(what) + ": " + detail::averrorText(code));
    }

    ~State()
    {
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }

    // When output frame k is shown, in seconds from the clip's start.
    double outputTime(std::uint64_t k) const
    {
        return range.start + static_cast<double>(k) * rate.den / rate.num;
    }

    bool inRange(double time) const { return range.duration <= 0.0 || time < range.start + range.duration; }

    // The next decoded frame, converted; false at the end of the clip.
    bool decodeNext(RgbaImage& image, double& time)
    {
        for (;;) {
            const int received = avcodec_receive_frame(decoder, frame);
            if (received == 0) {
                const AVRational base = format->streams[stream]->time_base;
                const std::int64_t first = format->streams[stream]->start_time;
                std::int64_t pts = frame->best_effort_timestamp;
                if (pts == AV_NOPTS_VALUE)
                    pts = 0;
                if (first != AV_NOPTS_VALUE)
                    pts -= first;
                time = static_cast<double>(pts) * base.num / base.den;
                convert(image);
                av_frame_unref(frame);
                return true;
            }
            if (received == AVERROR_EOF)
                return false;
            if (received != AVERROR(EAGAIN))
                check(received, "decoding");
            if (draining)
                return false;
            const int read = av_read_frame(format, packet);
            if (read == AVERROR_EOF) {
                draining = true;
                check(avcodec_send_packet(decoder, nullptr), "decoding");
                continue;
            }
            check(read, "reading");
            if (packet->stream_index == stream)
                check(avcodec_send_packet(decoder, packet), "decoding");
            av_packet_unref(packet);
        }
    }

    void convert(RgbaImage& image)
    {
        const int w = decoder->width, h = decoder->height;
        scale = sws_getCachedContext(scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), w,
                                     h, AV_PIX_FMT_RGBA, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr,
                                     nullptr, nullptr);
        if (!scale)
            fail("no conversion of its pixels to RGBA");
        image = RgbaImage(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        // sws_scale reads four planes' pointers and strides, even of a
        // packed format.
        std::uint8_t* target[4] = {image.pixels.data(), nullptr, nullptr, nullptr};
        const int stride[4] = {w * 4, 0, 0, 0};
        sws_scale(scale, frame->data, frame->linesize, 0, frame->height, target, stride);
        // A clip with transparency is searched as an opaque picture.
        for (std::size_t i = 3; i < image.pixels.size(); i += 4)
            image.pixels[i] = 255;
    }
};

namespace detail {

VideoReader::State* openClip(const std::string& path, const ClipRange& range)
{
    auto owned = std::make_unique<VideoReader::State>();
    VideoReader::State& s = *owned;
    s.range = range;
    av_log_set_level(AV_LOG_ERROR);
    s.check(avformat_open_input(&s.format, path.c_str(), nullptr, nullptr), "cannot open");
    s.check(avformat_find_stream_info(s.format, nullptr), "cannot read");
    const AVCodec* codec = nullptr;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (s.stream < 0 || !codec)
        s.fail("holds no video stream this tool can decode");
    AVStream* stream = s.format->streams[s.stream];
    s.decoder = avcodec_alloc_context3(codec);
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.decoder || !s.frame || !s.packet)
        throw std::bad_alloc();
    s.check(avcodec_parameters_to_context(s.decoder, stream->codecpar), "cannot decode");
    s.check(avcodec_open2(s.decoder, codec, nullptr), "cannot decode");
    if (s.decoder->width < 1 || s.decoder->height < 1)
        s.fail("the video has no size");

    AVRational own = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (own.num <= 0 || own.den <= 0)
        own = AVRational{25, 1};
    s.inputFrameSeconds = static_cast<double>(own.den) / own.num;
    if (range.fps > 0.0) {
        // Whole rates exactly, others to a thousandth of a frame per second.
        const AVRational given = av_d2q(range.fps, 1000000);
        s.rate = {given.num, given.den};
    } else {
        s.rate = {own.num, own.den};
    }
    if (range.start > 0.0) {
        const auto at = static_cast<std::int64_t>(range.start * AV_TIME_BASE);
        // To the key frame before, then decoded forward to the start.
        if (avformat_seek_file(s.format, -1, INT64_MIN, at, at, 0) >= 0)
            avcodec_flush_buffers(s.decoder);
    }
    return owned.release();
}

void closeClip(VideoReader::State* state)
{
    delete state;
}

Size clipSize(const VideoReader::State& s)
{
    return {static_cast<std::uint32_t>(s.decoder->width), static_cast<std::uint32_t>(s.decoder->height)};
}

Rational clipRate(const VideoReader::State& s)
{
    return s.rate;
}

std::uint64_t expectedFrames(const VideoReader::State& s)
{
    double seconds = s.format->duration > 0 ? static_cast<double>(s.format->duration) / AV_TIME_BASE - s.range.start
                                            : 0.0;
    if (s.range.duration > 0.0 && (seconds <= 0.0 || s.range.duration < seconds))
        seconds = s.range.duration;
    if (seconds <= 0.0)
        return 0;
    return static_cast<std::uint64_t>(std::ceil(seconds * s.rate.num / s.rate.den - 1e-6));
}

bool nextFrame(VideoReader::State& s, RgbaImage& out)
{
    // An output frame shows the last frame decoded at or before its time
    // (with half a frame's slack, so the clip's own rate gives each frame
    // once), or the first frame when it comes before every frame.
    const double half = 0.5 * s.rate.den / s.rate.num;
    for (;;) {
        const double wanted = s.outputTime(s.emitted);
        if (!s.inRange(wanted))
            return false;
        if (!s.holding) {
            if (!s.decodeNext(s.held, s.heldTime))
                return false;
            s.holding = true;
            continue;
        }
        if (!s.peeked && !s.ended) {
            s.peeked = s.decodeNext(s.peek, s.peekTime);
            s.ended = !s.peeked;
        }
        if (s.peeked && s.peekTime <= wanted + half) {
            std::swap(s.held, s.peek);
            s.heldTime = s.peekTime;
            s.peeked = false;
            continue;
        }
        // Past the last frame's own time on screen: the clip has ended.
        if (!s.peeked && wanted + half >= s.heldTime + s.inputFrameSeconds)
            return false;
        out = s.held;
        ++s.emitted;
        return true;
    }
}

} // namespace detail
} // namespace primova::video
