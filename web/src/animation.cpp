// SPDX-License-Identifier: MIT
// animation.cpp - AnimatedWebP: the page's animated WebP download.
#include "animation.h"

#include <primova/image/encode.h>

#include "arguments.h"

namespace primovaweb {

// The format's own limit on a side.
constexpr std::uint32_t longestWebpSide = 16384;

// The encoder writes through the callback, which appends to m_bytes and holds this, so the object
// must stay at its address while the encoder is in use.
AnimatedWebP::AnimatedWebP(const val& width, const val& height)
{
    m_width = static_cast<std::uint32_t>(integerArgument(width, "width", 1, longestWebpSide));
    m_height = static_cast<std::uint32_t>(integerArgument(height, "height", 1, longestWebpSide));
    m_encoder = primova::image::makePlainWebpEncoder(m_width, m_height, [this](const std::uint8_t* data, std::size_t n) {
        m_bytes.insert(m_bytes.end(), data, data + n);
    });
}

void AnimatedWebP::addFrame(const val& pixels, const val& delayMs)
{
    if (m_finished)
        rangeError("the animation is finished: no frame can be added");
    const double delay = integerArgument(delayMs, "delayMs", 0, 0xFFFFFF);
    // Checks the array against the size given at construction, so a frame of another size is
    // refused before it reaches the encoder.
    Image frame = pixelsArgument(pixels, "pixels", m_width, m_height);
    primova::image::RgbaImage image;
    image.width = m_width;
    image.height = m_height;
    image.pixels = std::move(frame.pixels);
    m_encoder->addFrame(image, static_cast<std::uint32_t>(delay));
}

val AnimatedWebP::finish()
{
    if (m_finished)
        rangeError("the animation is finished already");
    try {
        m_encoder->finish();
    } catch (const primova::image::EncodeError& e) {
        rangeError(e.what());
    }
    // Reached only when the encoder finished, since rangeError throws.
    m_finished = true;
    // The bytes are copied into a JavaScript array first; only then may the vector give up its
    // memory.
    const val bytes = bytesToArray(m_bytes);
    m_bytes = {};
    return bytes;
}

} // namespace primovaweb
