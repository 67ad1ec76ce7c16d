// SPDX-License-Identifier: MIT
// working_p.h - the row-by-row working-picture decoders of PNG and JPEG.
#pragma once

#include <cstddef>
#include <cstdint>

#include <primova/image/working.h>

namespace primova::image {

// The working size of a picture of the given upright size.
Size workingSize(Size upright, std::uint32_t longerSide);

// Non-interlaced PNG only; the orientation is not looked at.
WorkingPicture decodePngWorking(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                                std::uint32_t longerSide, std::size_t memoryBudget);
// Applies the given orientation.
WorkingPicture decodeJpegWorking(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                                 std::uint32_t longerSide, int orientation, std::size_t memoryBudget);

// The message for a picture whose whole-picture buffer is over the budget.
void budgetMessage(char* message, std::size_t messageSize, const char* what, std::uint64_t width,
                   std::uint64_t height, std::uint64_t bytes, std::size_t budget);

} // namespace primova::image
