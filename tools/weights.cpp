// SPDX-License-Identifier: MIT
// weights.cpp - reading --weights.
#include "weights.h"

#include "error.h"
#include "input.h"
#include "outputcheck.h"

namespace primova_tool {

std::vector<std::uint8_t> readWeights(const std::string& path, std::uint64_t maxPixels, std::uint32_t longerSide,
                                      Size inputSize, Size workSize)
{
    // Decoded as the photo was: premultiplied when it has transparency, so
    // the luma below is already times alpha.
    primova::image::WorkingPicture mask = loadWorkingPicture(path, maxPixels, longerSide);
    const Size size{mask.image.width, mask.image.height};
    const bool likeThePhoto = mask.fullSize.width == inputSize.width && mask.fullSize.height == inputSize.height;
    const bool workingSize = mask.fullSize.width == workSize.width && mask.fullSize.height == workSize.height;
    if (workingSize && !likeThePhoto)
        mask = loadWorkingPicture(path, maxPixels, 0);
    else if (!likeThePhoto || size.width != workSize.width || size.height != workSize.height)
        throw ToolError(displayName(path), "mask is " + sizeText(mask.fullSize) + " pixels: give one of the photo's " +
                                               sizeText(inputSize) + " or of the working " + sizeText(workSize),
                        exitUsage);
    std::vector<std::uint8_t> grey(std::size_t(workSize.width) * workSize.height);
    const std::uint8_t* p = mask.image.pixels.data();
    for (std::size_t i = 0; i < grey.size(); ++i, p += 4)
        grey[i] = static_cast<std::uint8_t>((299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u);
    return grey;
}

} // namespace primova_tool
