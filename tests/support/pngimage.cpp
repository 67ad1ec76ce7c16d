// SPDX-License-Identifier: MIT
// pngimage.cpp - PNG loading for tests through libpng's simplified API (in
// its own file so that builds without libpng can put another loader in).
#include "testimage.h"

#include <png.h>

#include <stdexcept>

namespace primova_test {

Image loadPng(const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        throw std::runtime_error("cannot read " + path + ": " + png.message);
    png.format = PNG_FORMAT_RGBA;
    Image image;
    image.width = png.width;
    image.height = png.height;
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        throw std::runtime_error("cannot decode " + path + ": " + png.message);
    }
    return image;
}

} // namespace primova_test
