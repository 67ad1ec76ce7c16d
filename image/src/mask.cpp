// SPDX-License-Identifier: MIT
// mask.cpp - a mask picture to greys at the working size.
#include <primova/image/mask.h>

#include <string>

#include <primova/image/working.h>

namespace primova::image {
namespace {

// Turns an encoded mask into one grey byte per pixel at the working size. The first decode is used
// directly when the mask has the photo's full size and reduces to the working size. Otherwise a
// mask stored at the working size, or another one under Stretch, is decoded again and resized; the
// rest throw MaskSizeError.
bool sameSize(Size a, Size b)
{
    return a.width == b.width && a.height == b.height;
}

std::string sizeText(Size size)
{
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// Premultiplied already, so the luma is times alpha.
std::vector<std::uint8_t> lumaOf(const RgbaImage& picture)
{
    std::vector<std::uint8_t> grey(std::size_t(picture.width) * picture.height);
    const std::uint8_t* p = picture.pixels.data();
    // The weights add up to 1000 and 500 rounds to nearest: opaque white gives 255500 / 1000 =
    // 255, so the byte cannot overflow.
    for (std::size_t i = 0; i < grey.size(); ++i, p += 4)
        grey[i] = static_cast<std::uint8_t>((299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u);
    return grey;
}

} // namespace

std::vector<std::uint8_t> decodeWorkingMask(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                                            std::uint32_t longerSide, Size inputSize, Size workSize,
                                            OtherMaskSize other)
{
    WorkingPicture mask = decodeWorkingPicture(data, size, maxPixels, longerSide);
    const bool likeThePhoto = sameSize(mask.fullSize, inputSize);
    // The reduced size alone proves little: a differently sized mask of the same proportions could
    // reduce to workSize too.
    if (likeThePhoto && sameSize({mask.image.width, mask.image.height}, workSize))
        return lumaOf(mask.image);
    if (sameSize(mask.fullSize, workSize) || other == OtherMaskSize::Stretch) {
        // Starts again from the file with longerSide 0, since resizing the already reduced picture
        // would resample it twice.
        mask = decodeWorkingPicture(data, size, maxPixels, 0);
        return lumaOf(resizeImage(mask.image, workSize.width, workSize.height));
    }
    throw MaskSizeError(mask.fullSize, "mask is " + sizeText(mask.fullSize) + " pixels: give one of the photo's " +
                                           sizeText(inputSize) + " or of the working " + sizeText(workSize));
}

} // namespace primova::image
