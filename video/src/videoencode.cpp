// SPDX-License-Identifier: MIT
// videoencode.cpp - RGBA frames to YUV 4:2:0, encoded and muxed in
// memory with libavcodec and libavformat.
#include <primova/video/videoencode.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <primova/image/encode.h>

#include "averror_p.h"
#include "ffmpeg_p.h"

namespace primova::video {
namespace {

using primova::image::EncodeError;
using primova::image::RgbaImage;

void check(int code, const char* what)
{
    // FFmpeg reports errors as negative numbers. Zero and positive results pass, as some calls
    // return a positive value on success.
    if (code < 0)
        throw EncodeError(std::string(what) + ": " + detail::averrorText(code));
}

// The write callback's bytes became const in libavformat 61.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const std::uint8_t*;
#else
using WrittenBytes = std::uint8_t*;
#endif

// A seek in a buffer of `size` bytes, as avio asks it: the new position,
// or the size for AVSEEK_SIZE.
std::int64_t seekIn(std::int64_t& position, std::int64_t size, std::int64_t offset, int whence)
{
    // AVSEEK_FORCE is a flag that may be added to the kind of seek, so it is masked off before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        // A question about the size, not a move: the position stays as it is.
        return size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        // Both relative kinds become an absolute position: from position 100, an offset of -20
        // gives 80; from the end of 500 bytes, -8 gives 492.
        offset += position;
        break;
    case SEEK_END:
        offset += size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // A refused seek leaves the position unchanged. One past the end is accepted: a write there
    // fills the gap with zeros, and a read reports the end of the file.
    if (offset < 0)
        return AVERROR(EINVAL);
    position = offset;
    return offset;
}

// The muxer's file: a growable buffer it may seek back into.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    std::int64_t position = 0;

    static int write(void* opaque, WrittenBytes data, int size)
    {
        auto* file = static_cast<MemoryFile*>(opaque);
        const std::size_t end = static_cast<std::size_t>(file->position) + static_cast<std::size_t>(size);
        // Only grows, so that writing over earlier bytes keeps what follows them. With 1000 bytes
        // held, 4 bytes written at position 0 end at 4 and the size stays 1000; written at 1000,
        // they make it 1004.
        if (end > file->bytes.size())
            file->bytes.resize(end);
        std::memcpy(file->bytes.data() + file->position, data, static_cast<std::size_t>(size));
        file->position = static_cast<std::int64_t>(end);
        return size;
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* file = static_cast<MemoryFile*>(opaque);
        return seekIn(file->position, static_cast<std::int64_t>(file->bytes.size()), offset, whence);
    }
};

// A second look at the muxer's file, read from a place of its own: the MP4
// muxer reads the frames back to move its index before them.
struct MemoryReader {
    // The live file rather than a copy, so what the muxer has written since is seen too. The data
    // pointer is fetched anew at each read because growth may move the bytes.
    const MemoryFile* file;
    std::int64_t position = 0;

    static int read(void* opaque, std::uint8_t* data, int size)
    {
        auto* reader = static_cast<MemoryReader*>(opaque);
        const auto total = static_cast<std::int64_t>(reader->file->bytes.size());
        // The last read is cut short: of 100000 bytes, a request for 65536 at position 98304 gets
        // 1696. The next finds n = 0 and reports the end, as does a position beyond it, where n is
        // negative.
        const std::int64_t n = std::min<std::int64_t>(size, total - reader->position);
        if (n <= 0)
            return AVERROR_EOF;
        std::memcpy(data, reader->file->bytes.data() + reader->position, static_cast<std::size_t>(n));
        reader->position += n;
        return static_cast<int>(n);
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* reader = static_cast<MemoryReader*>(opaque);
        return seekIn(reader->position, static_cast<std::int64_t>(reader->file->bytes.size()), offset, whence);
    }
};

// The encoder wanted by name, the container's muxer, and the codec id by which another encoder is
// sought when this FFmpeg lacks the named one.
struct CodecChoice {
    const char* encoder;
    const char* muxer;
    AVCodecID id;
};

CodecChoice choice(VideoCodec codec)
{
    return codec == VideoCodec::H264Mp4 ? CodecChoice{"libx264", "mp4", AV_CODEC_ID_H264}
                                        : CodecChoice{"libvpx-vp9", "webm", AV_CODEC_ID_VP9};
}

// Each frame goes from RGBA through m_scale into m_frame, then through the encoder and, in
// drain(), through the muxer into m_file. The constructor already writes the header, so what
// follows is any number of addFrame calls and then one finish(), the only place where the sink is
// called.
class FfmpegVideoEncoder final : public VideoEncoder {
public:
    FfmpegVideoEncoder(VideoCodec codec, std::uint32_t width, std::uint32_t height, Rational timeBase,
                       Rational rate, primova::image::ByteSink sink)
        : m_sink(std::move(sink)), m_sourceWidth(width), m_sourceHeight(height)
    {
        // w and h are the coded size, while width and height stay the size of the incoming frames.
        // An MP4 of 101 x 75 is coded as 100 x 74, and a side of 1 becomes 0 and is refused below.
        std::uint32_t w = width, h = height;
        videoFrameSize(codec, w, h);
        if (w < 2 || h < 2)
            throw EncodeError("a video needs at least 2 x 2 pixels");
        const CodecChoice c = choice(codec);
        const AVCodec* encoder = avcodec_find_encoder_by_name(c.encoder);
        if (!encoder)
            encoder = avcodec_find_encoder(c.id);
        if (!encoder)
            throw EncodeError(std::string("this FFmpeg has no ") + c.encoder + " encoder");
        check(avformat_alloc_output_context2(&m_format, nullptr, c.muxer, nullptr), "the muxer");
        // Bit-exact: no library versions in the file, so the bytes depend on
        // the frames alone.
        m_format->flags |= AVFMT_FLAG_BITEXACT;

        m_context = avcodec_alloc_context3(encoder);
        if (!m_context)
            throw EncodeError("out of memory");
        m_context->width = static_cast<int>(w);
        m_context->height = static_cast<int>(h);
        // The ticks of addFrame are used as timestamps in this unit. The frame rate only describes
        // the video and moves no frame.
        m_context->time_base = AVRational{timeBase.num, timeBase.den};
        m_context->framerate = AVRational{rate.num, rate.den};
        m_context->pix_fmt = AV_PIX_FMT_YUV420P;
        m_context->gop_size = 250;
        // One thread: frame threading would make the bytes depend on it.
        m_context->thread_count = 1;
        m_context->flags |= AV_CODEC_FLAG_BITEXACT;
        // Some containers, MP4 among them, keep the codec's headers once for the whole stream
        // rather than in the key frames. The encoder makes them when it is opened, so the flag has
        // to be set before that.
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            m_context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* settings = nullptr;
        if (codec == VideoCodec::H264Mp4) {
            // High profile 4:2:0, as every browser plays; shapes' flat
            // colours need few bits at this quality.
            av_dict_set(&settings, "preset", "medium", 0);
            av_dict_set(&settings, "crf", "20", 0);
            av_dict_set(&settings, "threads", "1", 0);
            // The macroblock tree reads memory it never wrote on some
            // short clips, so the bytes changed with what the heap held.
            av_dict_set(&settings, "x264-params", "mbtree=0", 0);
        } else {
            // With a bit rate of 0, crf alone steers VP9's quality; any other rate would act as a
            // limit on it.
            av_dict_set(&settings, "crf", "32", 0);
            av_dict_set(&settings, "b", "0", 0);
            av_dict_set(&settings, "deadline", "good", 0);
            av_dict_set(&settings, "cpu-used", "4", 0);
            av_dict_set(&settings, "row-mt", "0", 0);
        }
        // The result is kept until the dictionary is freed, so that a failure frees it too.
        // Settings the encoder does not know stay in the dictionary and are no error.
        const int opened = avcodec_open2(m_context, encoder, &settings);
        av_dict_free(&settings);
        check(opened, "the encoder");

        m_stream = avformat_new_stream(m_format, nullptr);
        if (!m_stream)
            throw EncodeError("out of memory");
        // A wish only: the muxer may choose another time base while writing the header, which is
        // why drain() rescales every packet.
        m_stream->time_base = m_context->time_base;
        m_stream->avg_frame_rate = m_context->framerate;
        // Copied after opening, when the context also holds the codec's headers.
        check(avcodec_parameters_from_context(m_stream->codecpar, m_context), "the stream");

        constexpr int ioBuffer = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(av_malloc(ioBuffer));
        if (!buffer)
            throw EncodeError("out of memory");
        // The muxer writes through a 64 KiB buffer into m_file, whose address is kept here, so the
        // encoder must stay where it was built.
        m_io = avio_alloc_context(buffer, ioBuffer, 1, &m_file, nullptr, &MemoryFile::write, &MemoryFile::seek);
        if (!m_io) {
            av_free(buffer);
            throw EncodeError("out of memory");
        }
        m_format->pb = m_io;
        // Marks the I/O context as ours: libavformat does not close it, and the destructor frees
        // it.
        m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Lets openReader, a static function, find its encoder again. The muxer calls it while
        // writing the trailer, when it moves the index.
        m_format->opaque = this;
        m_format->io_open = &FfmpegVideoEncoder::openReader;
        m_format->io_close2 = &FfmpegVideoEncoder::closeReader;
        AVDictionary* muxing = nullptr;
        // The index first, so that a page plays the MP4 while it loads.
        if (codec == VideoCodec::H264Mp4)
            av_dict_set(&muxing, "movflags", "+faststart", 0);
        const int written = avformat_write_header(m_format, &muxing);
        av_dict_free(&muxing);
        check(written, "the header");

        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_frame || !m_packet)
            throw EncodeError("out of memory");
        m_frame->format = AV_PIX_FMT_YUV420P;
        m_frame->width = m_context->width;
        m_frame->height = m_context->height;
        // The buffer is laid out from the format and size set just before, so those must come
        // first.
        check(av_frame_get_buffer(m_frame, 0), "a frame");
        m_scale = sws_getContext(static_cast<int>(width), static_cast<int>(height), AV_PIX_FMT_RGBA,
                                 m_context->width, m_context->height, AV_PIX_FMT_YUV420P,
                                 SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
        if (!m_scale)
            throw EncodeError("no conversion from RGBA to YUV 4:2:0");
    }

    ~FfmpegVideoEncoder() override
    {
        sws_freeContext(m_scale);
        av_packet_free(&m_packet);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_context);
        // Freed through the context because libavformat may have replaced the buffer allocated at
        // first, and avio_context_free does not free it. The stream needs no call of its own, as
        // it goes with m_format.
        if (m_io) {
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
        avformat_free_context(m_format);
    }

    void addFrame(const RgbaImage& frame, std::int64_t ticks) override
    {
        // The scaler was set up for one input size and would read past the pixels of a smaller
        // frame.
        if (frame.width != m_sourceWidth || frame.height != m_sourceHeight)
            throw EncodeError("a frame of another size");
        // The encoder may still hold earlier frames while it looks ahead. If it shares this
        // buffer, the frame gets a new one, so that the pictures waiting there are not painted
        // over.
        check(av_frame_make_writable(m_frame), "a frame");
        // sws_scale reads four planes' pointers and strides, even of a
        // packed format.
        const std::uint8_t* source[4] = {frame.pixels.data(), nullptr, nullptr, nullptr};
        const int stride[4] = {static_cast<int>(frame.width * 4), 0, 0, 0};
        sws_scale(m_scale, source, stride, 0, static_cast<int>(frame.height), m_frame->data, m_frame->linesize);
        // A frame starts where the one before ends: lengths of 40, 40 and 1000 ticks give the
        // times 0, 40 and 80, and leave m_pts at 1080.
        m_frame->pts = m_pts;
        m_durations[m_pts] = ticks;
        m_pts += ticks;
        check(avcodec_send_frame(m_context, m_frame), "encoding");
        drain();
    }

    void finish() override
    {
        // A null frame says that no more will come, so drain() then gets all the packets held
        // back. The encoder takes no frame after this.
        check(avcodec_send_frame(m_context, nullptr), "encoding");
        drain();
        // The trailer completes the file and may still rewrite earlier parts, so the bytes are
        // handed over only after it and the flush. They stay the encoder's own.
        check(av_write_trailer(m_format), "the trailer");
        avio_flush(m_io);
        m_sink(m_file.bytes.data(), m_file.bytes.size());
    }

private:
    // The muxer opens its own file again only to read it back.
    static int openReader(AVFormatContext* format, AVIOContext** pb, const char*, int flags, AVDictionary**)
    {
        if (flags & AVIO_FLAG_WRITE)
            return AVERROR(EINVAL);
        auto* self = static_cast<FfmpegVideoEncoder*>(format->opaque);
        // Owned by the encoder until it is destroyed, as closeReader frees only the I/O context
        // and its buffer. Each reader is allocated separately so that its address holds when the
        // list grows.
        self->m_readers.push_back(std::make_unique<MemoryReader>(MemoryReader{&self->m_file}));
        constexpr int size = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(av_malloc(size));
        if (!buffer)
            return AVERROR(ENOMEM);
        *pb = avio_alloc_context(buffer, size, 0, self->m_readers.back().get(), &MemoryReader::read, nullptr,
                                 &MemoryReader::seek);
        if (!*pb) {
            av_free(buffer);
            return AVERROR(ENOMEM);
        }
        return 0;
    }

    static int closeReader(AVFormatContext*, AVIOContext* pb)
    {
        if (pb) {
            av_freep(&pb->buffer);
            avio_context_free(&pb);
        }
        return 0;
    }

    void drain()
    {
        for (;;) {
            const int received = avcodec_receive_packet(m_context, m_packet);
            // Both are normal ends, tested before check() would throw on them: the encoder wants
            // another frame, or it has given its last packet after finish().
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            check(received, "encoding");
            // The encoders carry no durations through; the frame's own is
            // found by its time, so the last frame lasts as long as asked.
            const auto duration = m_durations.find(m_packet->pts);
            // Packets may come in decoding order, such as 0, 120, 40, 80, so lengths are looked up
            // by time and not taken in turn. Used entries are erased, leaving those of frames
            // still in the encoder.
            if (duration != m_durations.end()) {
                m_packet->duration = duration->second;
                m_durations.erase(duration);
            }
            // From the encoder's unit to the one the muxer settled on: with ticks of 1/25 s and a
            // stream in milliseconds, time 3 becomes 120 and length 1 becomes 40.
            av_packet_rescale_ts(m_packet, m_context->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            // Takes over the packet's data and leaves m_packet blank for the next round.
            check(av_interleaved_write_frame(m_format, m_packet), "writing");
        }
    }

    primova::image::ByteSink m_sink;
    // The size that addFrame demands, which may differ from the coded one in m_context.
    std::uint32_t m_sourceWidth;
    std::uint32_t m_sourceHeight;
    MemoryFile m_file;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_context = nullptr;
    AVStream* m_stream = nullptr;
    AVIOContext* m_io = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scale = nullptr;
    // The start of the next frame: the sum of all ticks so far.
    std::int64_t m_pts = 0;
    std::map<std::int64_t, std::int64_t> m_durations;
    std::vector<std::unique_ptr<MemoryReader>> m_readers;
};

// The greatest common divisor, to write a delay's rate in lowest terms.
std::int32_t gcd(std::int32_t a, std::int32_t b)
{
    // For 1000 and 33 the remainders are 10, 3, 1 and 0, which gives 1; for 1000 and 40 the first
    // is already 0, which gives 40.
    while (b != 0) {
        const std::int32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// Opened at the first frame, whose delay sets the nominal rate.
class VideoAnimationEncoder final : public primova::image::AnimationEncoder {
public:
    VideoAnimationEncoder(VideoCodec codec, std::uint32_t width, std::uint32_t height,
                          primova::image::ByteSink sink)
        : m_codec(codec), m_width(width), m_height(height), m_sink(std::move(sink))
    {
    }

    void addFrame(const RgbaImage& frame, std::uint32_t delayMs) override
    {
        if (!m_video) {
            // A first delay of 0 counts as 1 here, since it becomes the denominator of the rate.
            const auto delay = static_cast<std::int32_t>(std::max<std::uint32_t>(1, delayMs));
            const std::int32_t common = gcd(1000, delay);
            // A time base of 1/1000 lets delays in milliseconds serve as ticks unchanged. A first
            // delay of 40 gives the rate 25/1, one of 30 gives 100/3. Errors of size or codec
            // therefore show at the first frame, not when this object is made.
            m_video = detail::ffmpegVideoEncoder(m_codec, m_width, m_height, {1, 1000}, {1000 / common, delay / common},
                                                 m_sink);
        }
        m_video->addFrame(frame, delayMs);
    }

    void finish() override
    {
        // Without a frame no encoder was opened, so there is no file to complete and the sink is
        // not called.
        if (!m_video)
            throw EncodeError("a video needs at least one frame");
        m_video->finish();
    }

private:
    VideoCodec m_codec;
    std::uint32_t m_width;
    std::uint32_t m_height;
    primova::image::ByteSink m_sink;
    // Null until the first frame, which is how addFrame and finish tell whether the video was
    // begun.
    std::unique_ptr<VideoEncoder> m_video;
};

} // namespace

namespace detail {

// Built on the heap and handed on by pointer, which keeps the addresses that FFmpeg was given in
// the constructor valid.
std::unique_ptr<VideoEncoder> ffmpegVideoEncoder(VideoCodec codec, std::uint32_t width, std::uint32_t height,
                                               Rational timeBase, Rational rate, primova::image::ByteSink sink)
{
    return std::make_unique<FfmpegVideoEncoder>(codec, width, height, timeBase, rate, std::move(sink));
}

std::unique_ptr<primova::image::AnimationEncoder> ffmpegAnimationEncoder(VideoCodec codec, std::uint32_t width,
                                                                         std::uint32_t height,
                                                                         primova::image::ByteSink sink)
{
    return std::make_unique<VideoAnimationEncoder>(codec, width, height, std::move(sink));
}

} // namespace detail

} // namespace primova::video
