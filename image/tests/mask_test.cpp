// SPDX-License-Identifier: MIT
// mask_test.cpp - a mask picture to greys at the working size: of the
// photo's size resized as the photo is, of the working size as it is, any
// other size refused or stretched, and the luma of premultiplied pixels.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <primova/image/decode.h>
#include <primova/image/encode.h>
#include <primova/image/mask.h>
#include <primova/image/resize.h>
#include <primova/image/working.h>

using namespace primova::image;

namespace {

// A picture whose every pixel differs: the resize mixes them all.
RgbaImage ramp(std::uint32_t width, std::uint32_t height, std::uint8_t alpha = 255)
{
    RgbaImage image(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &image.pixels[(std::size_t(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
            p[2] = static_cast<std::uint8_t>((x + y) % 256);
            p[3] = alpha;
        }
    return image;
}

std::vector<std::uint8_t> lumaOf(const RgbaImage& premultiplied)
{
    std::vector<std::uint8_t> grey;
    for (std::size_t i = 0; i < premultiplied.pixels.size(); i += 4) {
        const std::uint8_t* p = &premultiplied.pixels[i];
        grey.push_back(static_cast<std::uint8_t>((299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u));
    }
    return grey;
}

std::vector<std::uint8_t> maskOf(const std::string& png, Size input, Size work, OtherMaskSize other,
                                 std::uint32_t longerSide = 40)
{
    return decodeWorkingMask(reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), 1u << 20, longerSide,
                             input, work, other);
}

} // namespace

TEST(WorkingMask, OfThePhotosSizeIsResizedAsThePhotoIsAndOfTheWorkingSizeTakenAsItIs)
{
    const Size input{80, 60}, work{40, 30};
    const std::string full = encodePng(ramp(80, 60)), small = encodePng(ramp(40, 30));
    const WorkingPicture photo =
        decodeWorkingPicture(reinterpret_cast<const std::uint8_t*>(full.data()), full.size(), 1u << 20, 40);
    for (const OtherMaskSize other : {OtherMaskSize::Refuse, OtherMaskSize::Stretch}) {
        EXPECT_EQ(maskOf(full, input, work, other), lumaOf(photo.image));
        EXPECT_EQ(maskOf(small, input, work, other), lumaOf(ramp(40, 30)));
    }
    // Transparency counts as black: the luma of the premultiplied pixels.
    const std::string clear = encodePng(ramp(40, 30, 0));
    EXPECT_EQ(maskOf(clear, input, work, OtherMaskSize::Refuse), std::vector<std::uint8_t>(40 * 30, 0));
}

TEST(WorkingMask, AnotherSizeIsRefusedOrStretchedFromTheWholeMask)
{
    const Size input{80, 60}, work{40, 30};
    const RgbaImage other = ramp(50, 50);
    const std::string png = encodePng(other);
    try {
        maskOf(png, input, work, OtherMaskSize::Refuse);
        FAIL() << "a 50 x 50 mask was taken for an 80 x 60 photo";
    } catch (const MaskSizeError& e) {
        EXPECT_EQ(e.size().width, 50u);
        EXPECT_EQ(e.size().height, 50u);
        EXPECT_EQ(std::string(e.what()), "mask is 50 x 50 pixels: give one of the photo's 80 x 60 or of the working 40 x 30");
    }
    // Decoded whole even when the longer side would shrink it first.
    EXPECT_EQ(maskOf(png, input, work, OtherMaskSize::Stretch, 20), lumaOf(resizeImage(other, 40, 30)));
    EXPECT_THROW(maskOf("not a picture", input, work, OtherMaskSize::Stretch), DecodeError);
}
