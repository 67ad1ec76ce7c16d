// SPDX-License-Identifier: MIT
// webpdecode.cpp - WebP to 8-bit RGBA with libwebp. A still picture is
// decoded straight into the image; of an animation, libwebpdemux's
// animation decoder composes the first frame on the canvas.
#include <cstdio>
#include <cstring>
#include <memory>

#include <webp/decode.h>
#include <webp/demux.h>

#include <primova/image/decode.h>

#include "decodelimits_p.h"

namespace primova::image {
namespace {

// Decodes a WebP held in memory to RGBA, checking the size in the header against the pixel limit
// before a picture is allocated. A still is written directly into the result, while an animation
// goes through a separate decoder and yields its first composed canvas. Failures end in a
// DecodeError, and a header that cannot be parsed has its libwebp status put into words.
const char* statusReason(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
        return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
        return "bad bitstream";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "unsupported feature";
    case VP8_STATUS_SUSPENDED:
        return "decoding suspended";
    case VP8_STATUS_USER_ABORT:
        return "decoding aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "unexpected end of file";
    case VP8_STATUS_OK:
        break;
    }
    return "unknown error";
}

// Lets unique_ptr free the decoder on each exit from firstFrame, including the throws.
struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The features must come from the same data and have passed the size check, because the canvas is
// compared with them.
RgbaImage firstFrame(const std::uint8_t* data, std::size_t size, const WebPBitstreamFeatures& features)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        throw DecodeError("WebP library version mismatch");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    // Only points at the caller's bytes, which must therefore stay alive as long as the decoder
    // does.
    const WebPData webpData{data, size};
    std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&webpData, &options));
    if (!decoder)
        throw DecodeError("corrupt or truncated WebP file: cannot read the animation");
    WebPAnimInfo info;
    // The image below is sized from info, so a canvas differing from the checked size would get
    // round the pixel limit.
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width != std::uint32_t(features.width) ||
        info.canvas_height != std::uint32_t(features.height))
        throw DecodeError("corrupt WebP file: inconsistent canvas size");
    std::uint8_t* pixels = nullptr;
    int timestamp = 0;
    // Asking for more frames first turns an animation without frames into an error.
    if (!WebPAnimDecoderHasMoreFrames(decoder.get()) || !WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp))
        throw DecodeError("corrupt or truncated WebP file: cannot decode the first frame");
    RgbaImage image(info.canvas_width, info.canvas_height);
    // The canvas belongs to the decoder and goes away with it, so it is copied before returning;
    // 40 x 30 pixels are 4800 bytes.
    std::memcpy(image.pixels.data(), pixels, image.pixels.size());
    return image;
}

} // namespace

RgbaImage decodeWebP(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels)
{
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data, size, &features);
    if (status != VP8_STATUS_OK)
        throw DecodeError(std::string("corrupt or truncated WebP file: ") + statusReason(status));
    char message[256];
    if (!checkPictureSize(std::uint64_t(features.width), std::uint64_t(features.height), maxPixels, message,
                          sizeof message))
        throw DecodeError(message);
    if (features.has_animation)
        return firstFrame(data, size, features);

    RgbaImage image(features.width, features.height);
    // Bytes per row without padding: 40 pixels give 160. libwebp checks it against the buffer size
    // and fails if the rows do not fit.
    const int stride = features.width * 4;
    if (!WebPDecodeRGBAInto(data, size, image.pixels.data(), image.pixels.size(), stride))
        throw DecodeError("corrupt or truncated WebP file: cannot decode the picture");
    return image;
}

} // namespace primova::image
