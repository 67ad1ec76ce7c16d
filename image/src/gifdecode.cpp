// SPDX-License-Identifier: MIT
// gifdecode.cpp - the first frame of a GIF to 8-bit RGBA with giflib.
//
// Only the records up to the first image are read, so the later frames of
// an animation cost nothing. The frame is placed on the logical screen,
// whose other pixels stay transparent, as is the colour that the graphic
// control extension names transparent.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gif_lib.h>

#include <primova/image/decode.h>

#include "decodelimits_p.h"

namespace primova::image {
namespace {

struct Source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

int onRead(GifFileType* gif, GifByteType* out, int count)
{
    Source& source = *static_cast<Source*>(gif->UserData);
    if (count < 0)
        return 0;
    const std::size_t n = std::min<std::size_t>(std::size_t(count), source.size - source.offset);
    std::memcpy(out, source.data + source.offset, n);
    source.offset += n;
    return int(n);
}

struct GifCloser {
    GifFileType* gif = nullptr;
    ~GifCloser()
    {
        if (gif) {
            int error = 0;
            DGifCloseFile(gif, &error);
        }
    }
};

[[noreturn]] void fail(int error)
{
    const char* reason = GifErrorString(error);
    throw DecodeError(std::string("corrupt or truncated GIF file: ") + (reason ? reason : "unknown error"));
}

} // namespace

RgbaImage decodeGif(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels)
{
    Source source{data, size, 0};
    int error = 0;
    GifCloser closer;
    closer.gif = DGifOpen(&source, onRead, &error);
    GifFileType* gif = closer.gif;
    if (!gif)
        fail(error);

    char message[256];
    if (!checkPictureSize(std::uint64_t(gif->SWidth), std::uint64_t(gif->SHeight), maxPixels, message,
                          sizeof message))
        throw DecodeError(message);

    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            fail(gif->Error);
        if (record == TERMINATE_RECORD_TYPE)
            throw DecodeError("GIF file holds no picture");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                fail(gif->Error);
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    fail(gif->Error);
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;

        if (DGifGetImageDesc(gif) == GIF_ERROR)
            fail(gif->Error);
        const GifImageDesc& frame = gif->Image;
        const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!colors || colors->ColorCount <= 0 || !colors->Colors)
            throw DecodeError("corrupt GIF file: the first frame has no colour table");
        if (frame.Width <= 0 || frame.Height <= 0)
            throw DecodeError("corrupt GIF file: the first frame has no pixels");
        // Frame rows are decoded whole, even where they lie off the screen.
        if (std::uint64_t(frame.Width) * std::uint64_t(frame.Height) > maxPixels) {
            std::snprintf(message, sizeof message, "first frame is %d x %d pixels, more than the limit of %llu",
                          frame.Width, frame.Height, static_cast<unsigned long long>(maxPixels));
            throw DecodeError(message);
        }

        RgbaImage image(gif->SWidth, gif->SHeight); // transparent black
        std::vector<GifPixelType> line(std::size_t(frame.Width));
        // Interlaced frames send every 8th row from 0, every 8th from 4,
        // every 4th from 2, then every 2nd from 1.
        static const int passStart[4] = {0, 4, 2, 1}, passStep[4] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = frame.Interlace ? passStart[pass] : 0;
            const int step = frame.Interlace ? passStep[pass] : 1;
            for (int row = start; row < frame.Height; row += step) {
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR)
                    fail(gif->Error);
                const long y = long(frame.Top) + row;
                if (y < 0 || y >= long(image.height))
                    continue;
                for (int column = 0; column < frame.Width; ++column) {
                    const long x = long(frame.Left) + column;
                    if (x < 0 || x >= long(image.width))
                        continue;
                    const int index = line[std::size_t(column)];
                    if (index == transparent)
                        continue;
                    std::uint8_t* p = &image.pixels[(std::size_t(y) * image.width + std::size_t(x)) * 4];
                    // An index past the table shows black, as browsers do.
                    if (index < colors->ColorCount) {
                        p[0] = colors->Colors[index].Red;
                        p[1] = colors->Colors[index].Green;
                        p[2] = colors->Colors[index].Blue;
                    }
                    p[3] = 255;
                }
            }
        }
        return image;
    }
}

} // namespace primova::image
