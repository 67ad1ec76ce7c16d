// SPDX-License-Identifier: MIT
// imagewriters.h - PNG and JPEG files of every kind the decoders must read,
// written with libpng and libjpeg directly so each variant is exactly what
// the test asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace primova_tool_test {

struct PngFixture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colorType = 0; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::vector<std::uint8_t>> rows;    // packed as stored in the file (16-bit big-endian)
    std::vector<std::uint8_t> palette;              // r g b per entry
    std::vector<std::uint8_t> paletteAlpha;         // tRNS for palettes
    std::vector<std::uint16_t> transparentColor;    // tRNS for grey (1 value) or RGB (3 values)
};
std::string writePng(const PngFixture& fixture);

struct JpegFixture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int inputComponents = 3;   // 1 grey, 3 RGB, 4 CMYK
    int inputColorSpace = 2;   // J_COLOR_SPACE of the samples
    int fileColorSpace = 3;    // J_COLOR_SPACE stored in the file
    bool progressive = false;
    int quality = 95;
    std::vector<std::uint8_t> samples; // width * height * inputComponents
};
std::string writeJpeg(const JpegFixture& fixture);

} // namespace primova_tool_test
