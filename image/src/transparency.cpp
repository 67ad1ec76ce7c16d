// SPDX-License-Identifier: MIT
// transparency.cpp - premultiplied pictures for the search.
#include <primova/image/transparency.h>

#include <cstddef>
#include <cstdint>

namespace primova::image {
namespace {

// Converts RGBA pixels between straight and premultiplied alpha in integer arithmetic. One
// rounding helper serves both the single-colour and the buffer conversion; adding 127 before
// dividing by 255 rounds to nearest, so channel 200 at alpha 128 gives 25727 / 255 = 100. The way
// back is not exact, since that 100 returns as 199.
std::uint8_t times(std::uint32_t channel, std::uint32_t alpha)
{
    return static_cast<std::uint8_t>((channel * alpha + 127u) / 255u);
}

} // namespace

bool hasTransparency(const RgbaImage& image)
{
    for (std::size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 255)
            return true;
    return false;
}

primova::rgba premultiplied(primova::rgba color)
{
    return {times(color.r, color.a), times(color.g, color.a), times(color.b, color.a), color.a};
}

bool premultiplyPixels(std::uint8_t* rgba, std::size_t pixels)
{
    bool translucent = false;
    for (std::size_t i = 0; i < pixels * 4; i += 4) {
        const std::uint32_t a = rgba[i + 3];
        // Alpha 255 would leave the channels as they are, so opaque pixels are skipped and do not
        // count as translucent.
        if (a == 255)
            continue;
        translucent = true;
        rgba[i] = times(rgba[i], a);
        rgba[i + 1] = times(rgba[i + 1], a);
        rgba[i + 2] = times(rgba[i + 2], a);
    }
    return translucent;
}

void premultiplyAlpha(RgbaImage& image)
{
    premultiplyPixels(image.pixels.data(), image.pixels.size() / 4);
}

void unpremultiplyAlpha(RgbaImage& image)
{
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        const std::uint32_t a = image.pixels[i + 3];
        // Alpha 0 must be skipped, as it would divide by zero.
        if (a == 255 || a == 0)
            continue;
        for (std::size_t k = 0; k < 3; ++k) {
            // A channel above its alpha would exceed 255 here, hence the clamp.
            const std::uint32_t value = (image.pixels[i + k] * 255u + a / 2u) / a;
            image.pixels[i + k] = static_cast<std::uint8_t>(value > 255u ? 255u : value);
        }
    }
}

} // namespace primova::image
