// SPDX-License-Identifier: MIT
// webpanimencode.cpp - animated WebP through libwebp's animation encoder
// (libwebpmux), with every setting fixed so the bytes never vary.
#include <climits>
#include <string>

#include <webp/encode.h>
#include <webp/mux.h>

#include <primova/image/animencode.h>
#include <primova/image/encode.h>

namespace primova::image {
namespace {

// Encodes frames of one fixed size into an endlessly looping lossless WebP that reaches the sink
// in a single call. The constructor fixes the settings, each addFrame submits a picture at the sum
// of the earlier delays, and finish closes the last frame and assembles the file. The running time
// and the frame count link these calls, and once finish has begun assembling, both methods refuse
// further use. Failures are thrown as EncodeError, but an exception from the sink passes through
// unchanged.
constexpr std::uint32_t maxSide = 16383; // WebP's limit

class WebpEncoder final : public AnimationEncoder {
public:
    WebpEncoder(std::uint32_t width, std::uint32_t height, ByteSink sink)
        : m_width(width), m_height(height), m_sink(std::move(sink))
    {
        // Checked first, so the later casts to int and the row size of width * 4 cannot overflow.
        if (width < 1 || height < 1 || width > maxSide || height > maxSide)
            throw EncodeError("WebP encoding failed: a WebP is 1 to 16383 pixels wide and high");
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&m_config))
            throw EncodeError("WebP encoding failed: libwebp version mismatch");
        options.anim_params.loop_count = 0; // forever
        options.anim_params.bgcolor = 0x00000000;
        options.minimize_size = 0;
        // No key frames but the first: every later frame is the changed
        // rectangle only, the smallest file.
        options.kmin = 0;
        options.kmax = 0;
        // Without mixing, each frame keeps the lossless mode of m_config.
        options.allow_mixed = 0;
        options.verbose = 0;
        // Lossless: shape pictures are flat areas and straight edges, which
        // it keeps exactly in a third of the bytes of lossy quality 90.
        m_config.lossless = 1;
        m_config.quality = 75.0f; // in lossless, the effort
        m_config.method = 4;
        m_config.thread_level = 0;
        if (!WebPValidateConfig(&m_config))
            throw EncodeError("WebP encoding failed: invalid settings");
        m_encoder = WebPAnimEncoderNew(static_cast<int>(width), static_cast<int>(height), &options);
        if (!m_encoder)
            throw EncodeError("WebP encoding failed: out of memory");
    }

    ~WebpEncoder() override { WebPAnimEncoderDelete(m_encoder); }

    void addFrame(const RgbaImage& frame, std::uint32_t delayMs) override
    {
        if (m_finished)
            throw EncodeError("WebP encoding failed: the animation is already finished");
        if (frame.width != m_width || frame.height != m_height)
            throw EncodeError("WebP encoding failed: a frame of another size");
        // Compares with the time still left, so the sum itself cannot overflow: at 2147483000 ms a
        // delay of 647 passes and 648 is refused.
        if (delayMs > static_cast<std::uint32_t>(INT_MAX - m_time))
            throw EncodeError("WebP encoding failed: the animation lasts more than 2^31 milliseconds");
        WebPPicture picture;
        if (!WebPPictureInit(&picture))
            throw EncodeError("WebP encoding failed: libwebp version mismatch");
        // Must be set before the import, which then fills the ARGB buffer that lossless coding
        // works from.
        picture.use_argb = 1;
        picture.width = static_cast<int>(m_width);
        picture.height = static_cast<int>(m_height);
        // m_time is the moment this frame appears, not its length; libwebp gets the length from
        // the next timestamp.
        const bool ok = WebPPictureImportRGBA(&picture, frame.pixels.data(), static_cast<int>(m_width * 4)) &&
                        WebPAnimEncoderAdd(m_encoder, &picture, m_time, &m_config);
        // Freed before the check, so that a throw does not leak the picture.
        WebPPictureFree(&picture);
        if (!ok)
            throw EncodeError(std::string("WebP encoding failed: ") + WebPAnimEncoderGetError(m_encoder));
        // Time moves on only after a successful add.
        m_time += static_cast<int>(delayMs);
        ++m_frames;
    }

    void finish() override
    {
        if (m_finished)
            throw EncodeError("WebP encoding failed: the animation is already finished");
        if (m_frames == 0)
            throw EncodeError("WebP encoding failed: no frames");
        // Set before assembling, so a finish that fails from here on cannot be repeated.
        m_finished = true;
        WebPData data;
        WebPDataInit(&data);
        // The null frame marks the end of the last one: delays 100 and 250 start frames at 0 and
        // 100, and this call ends the second at 350.
        if (!WebPAnimEncoderAdd(m_encoder, nullptr, m_time, nullptr) || !WebPAnimEncoderAssemble(m_encoder, &data)) {
            WebPDataClear(&data);
            throw EncodeError(std::string("WebP encoding failed: ") + WebPAnimEncoderGetError(m_encoder));
        }
        // The assembled bytes belong to libwebp's allocation, so they are released here even when
        // the sink throws.
        try {
            m_sink(data.bytes, data.size);
        } catch (...) {
            WebPDataClear(&data);
            throw;
        }
        WebPDataClear(&data);
    }

private:
    std::uint32_t m_width, m_height;
    ByteSink m_sink;
    WebPConfig m_config;
    WebPAnimEncoder* m_encoder = nullptr;
    int m_time = 0;
    std::size_t m_frames = 0;
    bool m_finished = false;
};

} // namespace

std::unique_ptr<AnimationEncoder> makeWebpEncoder(std::uint32_t width, std::uint32_t height, ByteSink sink)
{
    return std::make_unique<WebpEncoder>(width, height, std::move(sink));
}

} // namespace primova::image
