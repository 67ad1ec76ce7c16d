// SPDX-License-Identifier: MIT
// vp8l_p.h - one picture as a lossless WebP (VP8L) bitstream, with the
// standard library alone.
//
// No transforms and no colour cache: each pixel is a literal or a copy of
// the run of pixels to its left or above, the choice made greedily, under
// one set of Huffman codes built from the picture's own counts. Pictures of
// flat shapes come out a small part of their raw size; a photograph would
// not.
#pragma once

#include <cstdint>
#include <vector>

namespace primova::image::detail {

// The VP8L chunk's payload of the width x height RGBA pixels (straight
// alpha) starting at `pixels`, rows `stride` pixels apart. Sides from 1 to
// 16384.
std::vector<std::uint8_t> encodeVp8l(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t stride);

} // namespace primova::image::detail
