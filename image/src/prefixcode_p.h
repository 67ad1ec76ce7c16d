// SPDX-License-Identifier: MIT
// prefixcode_p.h - canonical prefix codes of limited length, as lossless
// WebP writes them: lengths from symbol counts, codes from lengths.
#pragma once

#include <cstdint>
#include <vector>

namespace primova::image::detail {

// Code lengths for the counts (0 for an unused symbol), none longer than
// maxLength; the code is complete whenever two or more symbols are used. A
// single used symbol gets length 1 (the reader then reads no bits for it).
std::vector<std::uint8_t> prefixLengths(const std::vector<std::uint32_t>& counts, int maxLength);

// The canonical codes of the lengths (shorter codes first, then by symbol),
// bit-reversed for a writer that fills bytes from their low bit.
std::vector<std::uint16_t> prefixCodes(const std::vector<std::uint8_t>& lengths);

} // namespace primova::image::detail
