// SPDX-License-Identifier: MIT
// formatfixtures.h - WebP, GIF, TIFF and BMP files and EXIF blocks made in
// the test with the formats' own writers (BMP and EXIF by hand), so each
// file is exactly what the test needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <primova/image/image.h>

namespace primova_image_test {

using primova::image::RgbaImage;

// A TIFF structure holding one Orientation tag (SHORT, or LONG when asked),
// little- or big-endian, with the "Exif\0\0" prefix when asked.
std::string exifBlock(int orientation, bool bigEndian = false, bool prefix = true, bool asLong = false);

// The file with the EXIF block added where its format keeps it.
std::string withJpegExif(const std::string& jpeg, const std::string& exif);
std::string withPngExif(const std::string& png, const std::string& exif); // exif without prefix
std::string withWebPExif(const std::string& webp, const std::string& exif);

std::string losslessWebP(const RgbaImage& image);
std::string animatedWebP(const std::vector<RgbaImage>& frames);

struct GifFrame {
    std::uint32_t left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices; // width * height
    int transparent = -1;
    bool interlaced = false;
};
// palette: r g b per entry, a power of two entries.
std::string writeGif(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& palette,
                     const std::vector<GifFrame>& frames);

// RGB or RGBA (unassociated alpha) pages, written with libtiff.
std::string writeTiff(const std::vector<RgbaImage>& pages, bool alpha);

struct BmpFixture {
    std::int32_t width = 0;
    std::int32_t height = 0; // negative: top-down
    int bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint8_t> palette; // b g r x per entry
    std::vector<std::uint8_t> rows;    // as stored, padded
};
std::string writeBmp(const BmpFixture& fixture);
// The picture as a BMP of the given depth (24 or 32), rows in either order.
std::string bmpOf(const RgbaImage& image, int bitsPerPixel, bool topDown);

} // namespace primova_image_test
