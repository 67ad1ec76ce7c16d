// SPDX-License-Identifier: MIT
// primova/image/animencode.h - animated GIF and WebP written frame by frame.
//
// Frames are handed over one at a time and the bytes leave through a sink,
// so memory holds a frame or two, never the sequence. The same frames give
// the same bytes: the settings are fixed and nothing depends on threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <primova/image/image.h>

namespace primova::image {

// Receives the file's bytes in order; it may throw, and the encoder then
// throws the same exception.
using ByteSink = std::function<void(const std::uint8_t* data, std::size_t size)>;

class AnimationEncoder {
public:
    virtual ~AnimationEncoder() = default;
    // A frame of the animation's size, shown for delayMs milliseconds.
    virtual void addFrame(const RgbaImage& frame, std::uint32_t delayMs) = 0;
    // Writes what remains; after it no frame can be added.
    virtual void finish() = 0;
};

// GIF89a looping forever. Each frame after the first holds only the
// rectangle that changed, with unchanged pixels transparent (frames are
// drawn over the last), and its own palette of the changed pixels: exact
// when they have at most 255 colours, else median cut, without dithering.
// Pixels below alpha 128 are transparent, others opaque; a pixel once
// opaque keeps its last colour (a GIF frame cannot clear it). A frame that
// changes nothing is a single transparent pixel, kept for its delay. Delays
// are rounded to hundredths of a second.
std::unique_ptr<AnimationEncoder> makeGifEncoder(std::uint32_t width, std::uint32_t height, ByteSink sink);

// Animated WebP (libwebp's animation encoder), lossless, looping forever,
// written to the sink by finish(); until then libwebp holds the encoded
// frames and a few canvases. A frame that changes nothing lengthens the one
// before.
std::unique_ptr<AnimationEncoder> makeWebpEncoder(std::uint32_t width, std::uint32_t height, ByteSink sink);

// Animated lossless WebP with the standard library alone (the WebAssembly
// module has no libwebp): the same frames pixel for pixel, in more bytes
// than makeWebpEncoder's (no transforms, greedy copies, one set of codes a
// frame). Each frame after the first is the rectangle that changed,
// replacing what was there; a frame that changes nothing lengthens the one
// before. The frames are kept in memory until finish() writes the file.
// Sides from 1 to 16384 pixels, delays up to 16777215 ms.
std::unique_ptr<AnimationEncoder> makePlainWebpEncoder(std::uint32_t width, std::uint32_t height, ByteSink sink);

} // namespace primova::image
