// SPDX-License-Identifier: MIT
// transparency.cpp - premultiplied pictures for the search.
#include <primova/image/transparency.h>

#include <cstddef>
#include <cstdint>

#include <primova/session/transparency.h>

namespace primova::image {

bool hasTransparency(const RgbaImage& image)
{
    for (std::size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 255)
            return true;
    return false;
}

// The rules live with the run (primova/session/transparency.h); these take
// the pipeline's pictures.
primova::rgba premultiplied(primova::rgba color)
{
    return primova::session::premultiplied(color);
}

bool premultiplyPixels(std::uint8_t* rgba, std::size_t pixels)
{
    return primova::session::premultiplyPixels(rgba, pixels);
}

void premultiplyAlpha(RgbaImage& image)
{
    premultiplyPixels(image.pixels.data(), image.pixels.size() / 4);
}

void unpremultiplyAlpha(RgbaImage& image)
{
    primova::session::unpremultiplyPixels(image.pixels.data(), image.pixels.size() / 4);
}

} // namespace primova::image
