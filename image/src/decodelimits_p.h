// SPDX-License-Identifier: MIT
// decodelimits.h - the check both decoders make on a header before they take
// any pixel memory.
#pragma once

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace primova::image {

// Writes the reason to refuse the size into message and returns false, or
// returns true. Plain C formatting: the decoders call this between setjmp
// and a possible longjmp, where no object may need a destructor.
inline bool checkPictureSize(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels, char* message,
                             std::size_t messageSize)
{
    if (width == 0 || height == 0) {
        std::snprintf(message, messageSize, "picture has no pixels (%" PRIu64 " x %" PRIu64 ")", width, height);
        return false;
    }
    if (width * height > maxPixels) {
        std::snprintf(message, messageSize,
                      "picture is %" PRIu64 " x %" PRIu64 " pixels, more than the limit of %" PRIu64
                      " (see --max-pixels)",
                      width, height, maxPixels);
        return false;
    }
    return true;
}

} // namespace primova::image
