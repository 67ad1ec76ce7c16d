// SPDX-License-Identifier: MIT
// formatfixtures.cpp - the writers behind formatfixtures.h.
#include "formatfixtures.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gif_lib.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

namespace primova_image_test {
namespace {

// Builds small image files and EXIF blocks and returns their raw bytes as strings. EXIF, BMP and
// the chunks added to JPEG and PNG are put together byte by byte with put16 and put32, where big
// selects the byte order; WebP, GIF and TIFF go through libwebp, giflib and libtiff. A block from
// exifBlock is spliced into a finished file by one of the with functions. bmpOf fills a BmpFixture
// and hands it to writeBmp, which stores the fields as given, so a test can also describe an
// inconsistent BMP.
void put16(std::string& out, std::uint32_t v, bool big)
{
    if (big) {
        out += char(v >> 8);
        out += char(v);
    } else {
        out += char(v);
        out += char(v >> 8);
    }
}

void put32(std::string& out, std::uint32_t v, bool big)
{
    if (big) {
        put16(out, v >> 16, true);
        put16(out, v & 0xffff, true);
    } else {
        put16(out, v & 0xffff, false);
        put16(out, v >> 16, false);
    }
}

std::string webpBytes(const WebPData& data)
{
    return std::string(reinterpret_cast<const char*>(data.bytes), data.size);
}

} // namespace

// Without the prefix the block is 26 bytes: 8 of header, 2 of entry count, 12 of entry and 4 of
// next-IFD offset. Offsets count from the byte-order mark and not from the prefix, so the first
// IFD stays at 8 either way. The orientation isn't checked, so a test can pass 0 or 9.
std::string exifBlock(int orientation, bool big, bool prefix, bool asLong)
{
    std::string out;
    if (prefix)
        out.append("Exif\0\0", 6);
    out += big ? "MM" : "II";
    put16(out, 42, big);
    put32(out, 8, big); // first IFD right after the header
    put16(out, 1, big); // one entry
    put16(out, 0x0112, big);
    put16(out, asLong ? 4 : 3, big); // LONG or SHORT
    put32(out, 1, big);
    if (asLong) {
        put32(out, std::uint32_t(orientation), big);
    } else {
        // A SHORT takes the first two bytes of the four-byte value field in either byte order and
        // the rest is padding: 6 is 00 06 00 00 when big, where a LONG is 00 00 00 06.
        put16(out, std::uint32_t(orientation), big);
        put16(out, 0, big);
    }
    put32(out, 0, big); // no next IFD
    return out;
}

// Puts an APP1 segment straight after the two-byte SOI marker that jpeg must start with. exif has
// to carry its own prefix, since none is added here.
std::string withJpegExif(const std::string& jpeg, const std::string& exif)
{
    std::string segment("\xff\xe1", 2);
    // The length counts its own two bytes but not the marker, so a 32-byte block gives 34. Its 16
    // bits limit exif to 65533 bytes.
    put16(segment, std::uint32_t(exif.size() + 2), true);
    segment += exif;
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

std::string withPngExif(const std::string& png, const std::string& exif)
{
    std::string chunk;
    // The length covers the data alone, while the CRC below covers the chunk type too, hence the
    // separate body.
    put32(chunk, std::uint32_t(exif.size()), true);
    const std::string body = "eXIf" + exif;
    chunk += body;
    put32(chunk, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))), true);
    // IHDR must stay first and takes 4 bytes of length, 4 of type, 13 of data and 4 of CRC, so the
    // new chunk starts at offset 33.
    const std::size_t afterHeader = 8 + 25; // signature, IHDR
    return png.substr(0, afterHeader) + chunk + png.substr(afterHeader);
}

std::string withWebPExif(const std::string& webp, const std::string& exif)
{
    const WebPData image{reinterpret_cast<const std::uint8_t*>(webp.data()), webp.size()};
    WebPMux* mux = WebPMuxCreate(&image, 1);
    const WebPData chunk{reinterpret_cast<const std::uint8_t*>(exif.data()), exif.size()};
    WebPData out;
    WebPDataInit(&out);
    if (!mux || WebPMuxSetChunk(mux, "EXIF", &chunk, 1) != WEBP_MUX_OK || WebPMuxAssemble(mux, &out) != WEBP_MUX_OK)
        throw std::runtime_error("cannot add EXIF to the WebP");
    WebPMuxDelete(mux);
    std::string bytes = webpBytes(out);
    WebPDataClear(&out);
    return bytes;
}

std::string losslessWebP(const RgbaImage& image)
{
    std::uint8_t* out = nullptr;
    // The stride is in bytes, four per pixel. The default settings used here may change the colour
    // of pixels with alpha 0, so exact comparisons need pictures without them.
    const std::size_t size = WebPEncodeLosslessRGBA(image.pixels.data(), int(image.width), int(image.height),
                                                    int(image.width * 4), &out);
    if (size == 0)
        throw std::runtime_error("WebP encoding failed");
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    return bytes;
}

// The first frame fixes the canvas size, so frames must not be empty and the others must match
// that size.
std::string animatedWebP(const std::vector<RgbaImage>& frames)
{
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(int(frames[0].width), int(frames[0].height), &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const RgbaImage& frame : frames) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        // Set before the import, so the pixels stay ARGB; otherwise they would be converted to YUV
        // and no longer be exact.
        picture.use_argb = 1;
        picture.width = int(frame.width);
        picture.height = int(frame.height);
        WebPPictureImportRGBA(&picture, frame.pixels.data(), int(frame.width * 4));
        if (!WebPAnimEncoderAdd(encoder, &picture, timestamp, &config))
            throw std::runtime_error("WebP animation encoding failed");
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    // A null frame ends the sequence, and its timestamp gives the last frame its duration: two
    // frames start at 0 and 100 ms and end at 200.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData out;
    WebPDataInit(&out);
    if (!WebPAnimEncoderAssemble(encoder, &out))
        throw std::runtime_error("WebP animation assembly failed");
    WebPAnimEncoderDelete(encoder);
    std::string bytes = webpBytes(out);
    WebPDataClear(&out);
    return bytes;
}

namespace {
// giflib calls this with its output; UserData is the string given to EGifOpen. Returning less than
// count would be taken as a write error.
int onGifWrite(GifFileType* gif, const GifByteType* data, int count)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), std::size_t(count));
    return count;
}
} // namespace

std::string writeGif(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& palette,
                     const std::vector<GifFrame>& frames)
{
    std::string bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, onGifWrite, &error);
    int entries = int(palette.size() / 3);
    std::vector<GifColorType> colors(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i)
        colors[std::size_t(i)] = {palette[std::size_t(i) * 3], palette[std::size_t(i) * 3 + 1],
                                  palette[std::size_t(i) * 3 + 2]};
    // Gives null unless the number of entries is a power of two; the check below then throws.
    ColorMapObject* map = GifMakeMapObject(entries, colors.data());
    // Selects GIF89a, which the graphics control extension needs, before the screen descriptor
    // call writes the version out.
    EGifSetGifVersion(gif, true);
    if (!map || EGifPutScreenDesc(gif, int(width), int(height), 8, 0, map) == GIF_ERROR)
        throw std::runtime_error("GIF screen failed");
    for (const GifFrame& frame : frames) {
        if (frame.transparent >= 0) {
            // The 1 marks the index in the last byte as transparent, and the zeros are the delay.
            // The extension applies to the image after it, so it precedes the descriptor.
            const GifByteType control[4] = {1, 0, 0, GifByteType(frame.transparent)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        if (EGifPutImageDesc(gif, int(frame.left), int(frame.top), int(frame.width), int(frame.height),
                             frame.interlaced, nullptr) == GIF_ERROR)
            throw std::runtime_error("GIF frame failed");
        // Interlaced frames are sent in pass order.
        std::vector<std::uint32_t> order;
        if (frame.interlaced) {
            // giflib records the interlace flag but leaves the row order to the caller. Eleven
            // rows go out as 0 8, then 4, then 2 6 10, then 1 3 5 7 9.
            const std::uint32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (std::uint32_t y = start[pass]; y < frame.height; y += step[pass])
                    order.push_back(y);
        } else {
            for (std::uint32_t y = 0; y < frame.height; ++y)
                order.push_back(y);
        }
        for (const std::uint32_t y : order) {
            std::vector<GifPixelType> line(frame.indices.begin() + std::ptrdiff_t(y * frame.width),
                                           frame.indices.begin() + std::ptrdiff_t((y + 1) * frame.width));
            EGifPutLine(gif, line.data(), int(frame.width));
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

std::string writeTiff(const std::vector<RgbaImage>& pages, bool alpha)
{
    char path[] = "/tmp/primova-image-test-XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    TIFF* tiff = TIFFOpen(path, "w");
    for (const RgbaImage& page : pages) {
        const int channels = alpha ? 4 : 3;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
        if (alpha) {
            const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        std::vector<std::uint8_t> row(page.width * std::size_t(channels));
        for (std::uint32_t y = 0; y < page.height; ++y) {
            for (std::uint32_t x = 0; x < page.width; ++x)
                std::memcpy(&row[x * std::size_t(channels)], &page.pixels[(y * page.width + x) * 4],
                            std::size_t(channels));
            TIFFWriteScanline(tiff, row.data(), y, 0);
        }
        // Ends the page. The next one starts without these tags, which is why they are set inside
        // the loop.
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    return bytes;
}

// The info header is built first because its length is part of the pixel offset: without a palette
// that is 14 + 40 = 54.
std::string writeBmp(const BmpFixture& f)
{
    std::string info;
    put32(info, 40, false);
    put32(info, std::uint32_t(f.width), false);
    put32(info, std::uint32_t(f.height), false);
    put16(info, 1, false);
    put16(info, std::uint32_t(f.bitsPerPixel), false);
    put32(info, f.compression, false);
    put32(info, std::uint32_t(f.rows.size()), false);
    put32(info, 2835, false);
    put32(info, 2835, false);
    put32(info, f.colorsUsed, false);
    put32(info, 0, false);
    const std::uint32_t offset = std::uint32_t(14 + info.size() + f.palette.size());
    std::string out = "BM";
    put32(out, std::uint32_t(offset + f.rows.size()), false);
    put32(out, 0, false);
    put32(out, offset, false);
    out += info;
    out.append(f.palette.begin(), f.palette.end());
    out.append(f.rows.begin(), f.rows.end());
    return out;
}

std::string bmpOf(const RgbaImage& image, int bitsPerPixel, bool topDown)
{
    BmpFixture f;
    f.width = std::int32_t(image.width);
    f.height = topDown ? -std::int32_t(image.height) : std::int32_t(image.height);
    f.bitsPerPixel = bitsPerPixel;
    // Rounds a row up to whole 32-bit words: 5 pixels at 24 bits are 15 bytes and take 16.
    const std::size_t stride = (image.width * std::size_t(bitsPerPixel) + 31) / 32 * 4;
    for (std::uint32_t row = 0; row < image.height; ++row) {
        // Bottom-up files store the last row first: with height 3, row 0 takes y = 2.
        const std::uint32_t y = topDown ? row : image.height - 1 - row;
        std::vector<std::uint8_t> line(stride, 0);
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.pixels[(y * image.width + x) * 4];
            std::uint8_t* q = &line[x * std::size_t(bitsPerPixel / 8)];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            if (bitsPerPixel == 32)
                q[3] = 0x5a; // reserved; must not become alpha
        }
        f.rows.insert(f.rows.end(), line.begin(), line.end());
    }
    return writeBmp(f);
}

} // namespace primova_image_test
