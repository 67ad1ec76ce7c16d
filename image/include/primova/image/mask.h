// SPDX-License-Identifier: MIT
// primova/image/mask.h - a grey mask of weights read from a picture, at the
// size a photo is searched on.
//
// A mask of the photo's own size is decoded and resized exactly as the
// photo was (decodeWorkingPicture with the same longer side), one of the
// working size is taken as it is. Any other size is refused, or, for a
// front end that gives one mask to photos of many sizes, stretched to the
// working size by resizeImage from the whole mask. A pixel's grey is its
// luma, (299 r + 587 g + 114 b + 500) / 1000, of the premultiplied picture:
// transparency counts as black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <primova/image/resize.h>

namespace primova::image {

// What becomes of a mask of neither the photo's nor the working size.
enum class OtherMaskSize { Refuse, Stretch };

// A mask refused for its size; size() is the mask's own.
class MaskSizeError : public std::invalid_argument {
public:
    MaskSizeError(Size size, const std::string& why) : std::invalid_argument(why), m_size(size) {}
    Size size() const { return m_size; }

private:
    Size m_size;
};

// The greys, rows top first, of workSize (the working size of a photo of
// inputSize searched with longerSide, 0 for its whole size). Throws
// DecodeError like decodeWorkingPicture, and MaskSizeError.
std::vector<std::uint8_t> decodeWorkingMask(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                                            std::uint32_t longerSide, Size inputSize, Size workSize,
                                            OtherMaskSize other);

} // namespace primova::image
