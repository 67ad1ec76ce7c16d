// SPDX-License-Identifier: MIT
// primova/image/transparency.h - how pictures with transparency are searched.
//
// The search compares all four channels and blends each shape's colour over
// the current image's channels. Given pictures whose colour is multiplied by
// their alpha (premultiplied), that blend is exactly the "over" of
// compositing, and a start of transparent black (0, 0, 0, 0) is an empty
// canvas that shapes build up, alpha included. So a picture with any pixel
// below alpha 255 is searched premultiplied from a transparent start: a fully
// transparent pixel has no colour left to reach the search, shapes settle on
// the visible parts, and an alpha gradient is approximated. A fully opaque
// picture is unchanged, so its shapes are exactly those of before.
#pragma once

#include <cstddef>
#include <cstdint>

#include <primova/bitmap/rgba.h>

#include <primova/image/image.h>

namespace primova::image {

// True when some pixel has alpha below 255.
bool hasTransparency(const RgbaImage& image);

// Each colour channel times alpha / 255, rounded to nearest; opaque pixels
// are unchanged and fully transparent ones become (0, 0, 0, 0).
primova::rgba premultiplied(primova::rgba color);
void premultiplyAlpha(RgbaImage& image);
// The same for `pixels` RGBA pixels in place; true when one was below 255.
bool premultiplyPixels(std::uint8_t* rgba, std::size_t pixels);

// The inverse, rounded to nearest and at most 255: premultiplying the result
// again gives back exactly the premultiplied picture.
void unpremultiplyAlpha(RgbaImage& image);

} // namespace primova::image
