// SPDX-License-Identifier: MIT
// pngdecode.cpp - PNG to 8-bit RGBA with libpng.
//
// libpng reports errors by calling a handler that must not return; ours
// records the message and jumps back to the setjmp in readPng. Only plain
// data lives in the frames between the two, and the decoder state is freed by
// PngReader's destructor on every path.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

#include <primova/image/transparency.h>
#include <primova/image/decode.h>

#include "decodelimits_p.h"
#include "resample_p.h"
#include "working_p.h"

namespace primova::image {

// The most a text, profile or other chunk may take once read (or
// decompressed): real ones are far smaller, and a forged length must not
// make the decoder take memory the picture never needed.
constexpr std::size_t maxChunkBytes = std::size_t{16} << 20;

// Text, profile, palette-suggestion and EXIF chunks are never used here:
// skip them unread, so a forged length cannot make libpng allocate for one
// (its chunk limit does not cover eXIf). The EXIF orientation is read from
// the file's bytes on its own path (orientation.cpp).
void skipTextChunks(png_structp png)
{
    static const png_byte names[] = "iTXt\0tEXt\0zTXt\0iCCP\0sPLT\0eXIf";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, names, 6);
}
namespace {

struct PngReader {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
    std::uint64_t maxPixels = 0;
    std::jmp_buf jump;
    char message[256] = "";
    bool refused = false; // a sound file that breaks a limit, not a corrupt one
    png_structp png = nullptr;
    png_infop info = nullptr;
    RgbaImage image;
    std::vector<png_bytep> rows;
    // The working picture, streamed.
    std::uint32_t longerSide = 0;
    Size fullSize{0, 0};
    bool transparent = false;
    std::vector<std::uint8_t> row;
    RowResizer resizer;

    ~PngReader()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

[[noreturn]] void fail(PngReader& reader, const char* message)
{
    std::snprintf(reader.message, sizeof reader.message, "%s", message);
    std::longjmp(reader.jump, 1);
}

void onError(png_structp png, png_const_charp message)
{
    fail(*static_cast<PngReader*>(png_get_error_ptr(png)), message);
}

void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp png, png_bytep out, std::size_t count)
{
    PngReader& reader = *static_cast<PngReader*>(png_get_io_ptr(png));
    if (count > reader.size - reader.offset)
        fail(reader, "unexpected end of file");
    std::memcpy(out, reader.data + reader.offset, count);
    reader.offset += count;
}

// Reads the header and sets libpng's conversions to 8-bit RGBA (palette to
// RGB, low-bit grey to 8 bits, tRNS to an alpha channel), the same for both
// readers so their rows are the same bytes. Called under the caller's
// setjmp; false when the picture is over the pixel limit.
bool readHeaderAsRgba8(PngReader& reader, png_uint_32& width, png_uint_32& height, bool& mayHaveAlpha)
{
    png_structp png = reader.png;
    png_infop info = reader.info;
    png_set_read_fn(png, &reader, onRead);
    skipTextChunks(png);
    // The pixel limit below is ours; libpng's own dimension limit would
    // otherwise refuse wide strips that the limit allows.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);

    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (!checkPictureSize(width, height, reader.maxPixels, reader.message, sizeof reader.message)) {
        reader.refused = true;
        return false;
    }
    const int colorType = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    mayHaveAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (!mayHaveAlpha)
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4 || png_get_bit_depth(png, info) != 8)
        fail(reader, "unexpected pixel layout after conversion");
    return true;
}

// Returns false with reader.message set on any failure.
bool readPng(PngReader& reader)
{
    if (setjmp(reader.jump))
        return false;

    png_uint_32 width = 0, height = 0;
    bool mayHaveAlpha = false;
    if (!readHeaderAsRgba8(reader, width, height, mayHaveAlpha))
        return false;
    png_structp png = reader.png;

    reader.image = RgbaImage(width, height);
    reader.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        reader.rows[y] = reader.image.pixels.data() + std::size_t{y} * width * 4;
    png_read_image(png, reader.rows.data());
    // Reads up to IEND with CRC checks, so a file cut after the pixel data is
    // refused too.
    png_read_end(png, nullptr);
    return true;
}

// As readPng, but each row goes through the resizer as soon as it is
// decoded, premultiplied (which leaves opaque pixels as they are), so the
// whole picture is never held.
bool readPngWorking(PngReader& reader)
{
    if (setjmp(reader.jump))
        return false;

    png_uint_32 width = 0, height = 0;
    bool mayHaveAlpha = false;
    if (!readHeaderAsRgba8(reader, width, height, mayHaveAlpha))
        return false;
    if (png_get_interlace_type(reader.png, reader.info) != PNG_INTERLACE_NONE)
        fail(reader, "interlaced picture in the row-by-row decoder");
    png_structp png = reader.png;

    reader.fullSize = {width, height};
    const Size work = workingSize(reader.fullSize, reader.longerSide);
    reader.resizer.start(width, height, work.width, work.height);
    reader.row.resize(std::size_t{width} * 4);
    std::uint8_t* row = reader.row.data();
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        if (mayHaveAlpha && premultiplyPixels(row, width))
            reader.transparent = true;
        reader.resizer.addRow(row);
    }
    png_read_end(png, nullptr);
    return true;
}

void checkHeader(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels)
{
    // IHDR must come first; its size is checked here, before libpng reads
    // any further chunk, so a bomb is refused however the rest looks.
    if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        const auto word = [&](std::size_t at) {
            return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 | std::uint32_t{data[at + 2]} << 8 |
                   data[at + 3];
        };
        char message[256];
        const std::uint32_t width = word(16), height = word(20);
        if (width != 0 && height != 0 && !checkPictureSize(width, height, maxPixels, message, sizeof message))
            throw DecodeError(message);
    }
}

} // namespace

WorkingPicture decodePngWorking(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                                std::uint32_t longerSide, std::size_t memoryBudget)
{
    checkHeader(data, size, maxPixels);
    PngReader reader;
    reader.data = data;
    reader.size = size;
    reader.maxPixels = maxPixels;
    reader.longerSide = longerSide;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, onError, onWarning);
    if (reader.png)
        reader.info = png_create_info_struct(reader.png);
    if (!reader.png || !reader.info)
        throw DecodeError("out of memory");
    // Text and profile chunks are held whole; keep them small.
    png_set_chunk_malloc_max(reader.png, std::min(memoryBudget, maxChunkBytes));
    if (!readPngWorking(reader))
        throw DecodeError(reader.refused ? std::string(reader.message)
                                         : std::string("corrupt or truncated PNG file: ") + reader.message);
    WorkingPicture result;
    result.image = reader.resizer.take();
    result.fullSize = reader.fullSize;
    result.transparent = reader.transparent;
    return result;
}

RgbaImage decodePng(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels)
{
    checkHeader(data, size, maxPixels);

    PngReader reader;
    reader.data = data;
    reader.size = size;
    reader.maxPixels = maxPixels;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, onError, onWarning);
    if (reader.png)
        reader.info = png_create_info_struct(reader.png);
    if (!reader.png || !reader.info)
        throw DecodeError("out of memory");
    png_set_chunk_malloc_max(reader.png, maxChunkBytes);
    if (!readPng(reader))
        throw DecodeError(reader.refused ? std::string(reader.message)
                                         : std::string("corrupt or truncated PNG file: ") + reader.message);
    return std::move(reader.image);
}

} // namespace primova::image
