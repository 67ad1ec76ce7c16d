// SPDX-License-Identifier: MIT
// primova/session/transparency.h - how pictures with transparency are searched.
//
// The search compares all four channels and blends each shape's colour over
// the current image's channels. Given pictures whose colour is multiplied by
// their alpha (premultiplied), that blend is exactly the "over" of
// compositing, and a start of transparent black (0, 0, 0, 0) is an empty
// canvas that shapes build up, alpha included. So a picture with any pixel
// below alpha 255 is searched premultiplied from a transparent start. A fully
// opaque picture is unchanged, so its shapes are exactly those of before.
#pragma once

#include <cstddef>
#include <cstdint>

#include <primova/base/rgba.h>
#include <primova/export.h>

namespace primova::session {

// Each colour channel times alpha / 255, rounded to nearest; opaque pixels
// are unchanged and fully transparent ones become (0, 0, 0, 0).
PRIMOVA_API rgba premultiplied(rgba color);
// The same for `pixels` RGBA pixels in place; true when one was below 255.
PRIMOVA_API bool premultiplyPixels(std::uint8_t* rgba, std::size_t pixels);
// The inverse, rounded to nearest and at most 255: premultiplying the result
// again gives back exactly the premultiplied pixels.
PRIMOVA_API void unpremultiplyPixels(std::uint8_t* rgba, std::size_t pixels);

} // namespace primova::session
