// SPDX-License-Identifier: MIT
// imagewriters.cpp - test fixtures written with the classic libpng and
// libjpeg interfaces. Errors abort: a fixture that cannot be written is a
// broken test, not a case to handle.
#include "imagewriters.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

namespace primova_tool_test {
namespace {

// Turns a fixture into the bytes of a finished PNG or JPEG file, held in memory. writePng() hands
// libpng a string as its output target, and this callback appends each piece to it; writeJpeg()
// lets libjpeg grow its own buffer and copies that out at the end. Both pass samples on as given,
// so the fixture must hold enough data for its stated size.
void appendBytes(png_structp png, png_bytep data, std::size_t size)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

// Given a null flush function, libpng would use its default, which treats the output pointer as a
// FILE; here it is a string.
void noFlush(png_structp) {}

} // namespace

std::string writePng(const PngFixture& fixture)
{
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first; a later libpng error jumps back here with a nonzero value and
    // ends in abort().
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "writePng failed\n");
        std::abort();
    }
    png_set_write_fn(png, &bytes, appendBytes, noFlush);
    png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, fixture.colorType,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Three bytes make one entry; an incomplete last entry is dropped.
    for (std::size_t i = 0; i + 2 < fixture.palette.size(); i += 3)
        palette.push_back({fixture.palette[i], fixture.palette[i + 1], fixture.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!fixture.paletteAlpha.empty())
        png_set_tRNS(png, info, fixture.paletteAlpha.data(), static_cast<int>(fixture.paletteAlpha.size()), nullptr);
    if (!fixture.transparentColor.empty()) {
        png_color_16 color{};
        if (fixture.transparentColor.size() == 1) {
            color.gray = fixture.transparentColor[0];
        } else {
            color.red = fixture.transparentColor[0];
            color.green = fixture.transparentColor[1];
            color.blue = fixture.transparentColor[2];
        }
        png_set_tRNS(png, info, nullptr, 0, &color);
    }
    // libpng keeps only the pointers, so this array and the fixture's rows must live until
    // png_write_png() returns.
    std::vector<png_bytep> rows;
    for (const auto& row : fixture.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

std::string writeJpeg(const JpegFixture& fixture)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    // Must be set before jpeg_create_compress(), which already reports errors through it.
    cinfo.err = jpeg_std_error(&error); // exits the process on error
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = fixture.width;
    cinfo.image_height = fixture.height;
    cinfo.input_components = fixture.inputComponents;
    cinfo.in_color_space = static_cast<J_COLOR_SPACE>(fixture.inputColorSpace);
    jpeg_set_defaults(&cinfo);
    // Comes after the defaults, which choose a file colour space from the input; for CMYK input
    // that would never be YCCK.
    jpeg_set_colorspace(&cinfo, static_cast<J_COLOR_SPACE>(fixture.fileColorSpace));
    jpeg_set_quality(&cinfo, fixture.quality, TRUE);
    // The scan script depends on the colour space, so this follows jpeg_set_colorspace().
    if (fixture.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(fixture.samples.data() +
                                            std::size_t{cinfo.next_scanline} * fixture.width * fixture.inputComponents);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Buffer and size are final only after jpeg_finish_compress(). The buffer belongs to the
    // caller, so it is copied and then freed.
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

} // namespace primova_tool_test
