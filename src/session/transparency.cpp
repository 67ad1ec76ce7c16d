// SPDX-License-Identifier: MIT
// transparency.cpp - premultiplied pictures for the search.
#include <primova/session/transparency.h>

namespace primova::session {
namespace {

// Converts 8-bit RGBA between plain and premultiplied alpha, whole pictures in place. A single
// colour and a picture go through the same rounding, so a start colour matches a target pixel of
// the same value exactly.
std::uint8_t times(std::uint32_t channel, std::uint32_t alpha)
{
    return static_cast<std::uint8_t>((channel * alpha + 127u) / 255u);
}

} // namespace

rgba premultiplied(rgba color)
{
    return {times(color.r, color.a), times(color.g, color.a), times(color.b, color.a), color.a};
}

bool premultiplyPixels(std::uint8_t* pixels, std::size_t count)
{
    bool translucent = false;
    for (std::size_t i = 0; i < count * 4; i += 4) {
        const std::uint32_t a = pixels[i + 3];
        if (a == 255)
            continue;
        // Alpha 0 is included and turns the pixel black. A second pass would darken translucent
        // pixels again.
        translucent = true;
        pixels[i] = times(pixels[i], a);
        pixels[i + 1] = times(pixels[i + 1], a);
        pixels[i + 2] = times(pixels[i + 2], a);
    }
    return translucent;
}

void unpremultiplyPixels(std::uint8_t* pixels, std::size_t count)
{
    for (std::size_t i = 0; i < count * 4; i += 4) {
        const std::uint32_t a = pixels[i + 3];
        if (a == 255 || a == 0)
            continue;
        for (std::size_t k = 0; k < 3; ++k) {
            // Rounds to nearest: 100 at alpha 128 gives 25564 / 128 = 199, though 200 had become
            // that 100. A channel above its alpha would pass 255 and is capped.
            const std::uint32_t value = (pixels[i + k] * 255u + a / 2u) / a;
            pixels[i + k] = static_cast<std::uint8_t>(value > 255u ? 255u : value);
        }
    }
}

} // namespace primova::session
