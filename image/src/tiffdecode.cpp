// SPDX-License-Identifier: MIT
// tiffdecode.cpp - the first page of a TIFF to 8-bit RGBA with libtiff's
// RGBA reader, which handles every photometric interpretation, bit depth
// and compression libtiff itself supports.
//
// The file is read from memory through client procedures; errors and
// warnings go to handlers of this open only (no global state), and the
// first error is the reason given.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include <primova/image/decode.h>

#include "decodelimits_p.h"

namespace primova::image {
namespace {

struct Source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
    char message[256];
};

tmsize_t onRead(thandle_t handle, void* out, tmsize_t count)
{
    Source& source = *static_cast<Source*>(handle);
    if (count < 0)
        return 0;
    const std::size_t available = source.offset < source.size ? source.size - source.offset : 0;
    const std::size_t n = std::min<std::size_t>(std::size_t(count), available);
    std::memcpy(out, source.data + source.offset, n);
    source.offset += n;
    return tmsize_t(n);
}

tmsize_t onWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t onSeek(thandle_t handle, toff_t offset, int whence)
{
    Source& source = *static_cast<Source*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = source.offset;
    else if (whence == SEEK_END)
        base = source.size;
    else if (whence != SEEK_SET)
        return toff_t(-1);
    if (offset > std::uint64_t(-1) - base)
        return toff_t(-1);
    // Past the end is allowed, as for a file; reads there return nothing.
    source.offset = std::size_t(std::min<std::uint64_t>(base + offset, std::uint64_t(source.size) + 1));
    return source.offset;
}

int onClose(thandle_t)
{
    return 0;
}

toff_t onSize(thandle_t handle)
{
    return static_cast<Source*>(handle)->size;
}

int onMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void onUnmap(thandle_t, void*, toff_t) {}

int onError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    Source& source = *static_cast<Source*>(user);
    if (source.message[0] == '\0') {
        char text[200];
        std::vsnprintf(text, sizeof text, format, args);
        std::snprintf(source.message, sizeof source.message, "%s%s%s", module ? module : "", module ? ": " : "",
                      text);
    }
    return 1;
}

int onWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct Closer {
    TIFF* tiff = nullptr;
    TIFFOpenOptions* options = nullptr;
    ~Closer()
    {
        if (tiff)
            TIFFClose(tiff);
        if (options)
            TIFFOpenOptionsFree(options);
    }
};

std::string corrupt(const Source& source, const char* fallback)
{
    return std::string("corrupt or unsupported TIFF file: ") + (source.message[0] ? source.message : fallback);
}

} // namespace

RgbaImage decodeTiff(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels)
{
    Source source{data, size, 0, ""};
    Closer closer;
    closer.options = TIFFOpenOptionsAlloc();
    if (!closer.options)
        throw DecodeError("out of memory");
    TIFFOpenOptionsSetErrorHandlerExtR(closer.options, onError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(closer.options, onWarning, &source);
    // No single buffer (strip, tile, table) larger than a picture at the
    // limit could need, so a lying header cannot take the memory.
    const std::uint64_t cap = std::min<std::uint64_t>(maxPixels * 8 + (1u << 20), std::uint64_t(1) << 40);
    TIFFOpenOptionsSetMaxSingleMemAlloc(closer.options, tmsize_t(cap));
    // "m": no memory mapping; the data are in memory already.
    closer.tiff = TIFFClientOpenExt("TIFF", "rm", &source, onRead, onWrite, onSeek, onClose, onSize, onMap, onUnmap,
                                    closer.options);
    TIFF* tiff = closer.tiff;
    if (!tiff)
        throw DecodeError(corrupt(source, "cannot read the header"));

    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
        throw DecodeError(corrupt(source, "no picture size"));
    char message[256];
    if (!checkPictureSize(width, height, maxPixels, message, sizeof message))
        throw DecodeError(message);
    if (TIFFIsTiled(tiff)) {
        std::uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
        if (std::uint64_t(tileWidth) * tileHeight > maxPixels)
            throw DecodeError("TIFF tiles are larger than the pixel limit");
    }
    char okMessage[1024] = "";
    if (!TIFFRGBAImageOK(tiff, okMessage))
        throw DecodeError(std::string("unsupported TIFF file: ") + okMessage);

    std::vector<std::uint32_t> raster(std::size_t(width) * height);
    source.message[0] = '\0';
    if (!TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 1) ||
        source.message[0] != '\0')
        throw DecodeError(corrupt(source, "cannot read the pixels"));

    // libtiff gives premultiplied alpha; the pipeline keeps it straight.
    RgbaImage image(width, height);
    std::uint8_t* p = image.pixels.data();
    for (const std::uint32_t pixel : raster) {
        const unsigned a = TIFFGetA(pixel);
        unsigned r = TIFFGetR(pixel), g = TIFFGetG(pixel), b = TIFFGetB(pixel);
        if (a != 0 && a != 255) {
            r = std::min(255u, (r * 255 + a / 2) / a);
            g = std::min(255u, (g * 255 + a / 2) / a);
            b = std::min(255u, (b * 255 + a / 2) / a);
        }
        p[0] = std::uint8_t(r);
        p[1] = std::uint8_t(g);
        p[2] = std::uint8_t(b);
        p[3] = std::uint8_t(a);
        p += 4;
    }
    return image;
}

} // namespace primova::image
