// SPDX-License-Identifier: MIT
// formats_test.cpp - WebP, GIF, TIFF and BMP decoding, format detection by
// content, and EXIF orientation of JPEG, PNG and WebP.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <primova/image/decode.h>
#include <primova/image/encode.h>
#include <primova/image/orientation.h>

#include "formatfixtures.h"

using namespace primova::image;
using namespace primova_image_test;

namespace {

// Writes small pictures as PNG, JPEG, WebP, GIF, TIFF or BMP bytes in memory, decodes them again
// through decodeImage and compares pixels, sizes or error texts. The source pictures are built so
// that a moved, swapped or dropped pixel shows in the result. Decoded pictures are reduced to
// something short to compare: labels gives a string of red bytes, pixelAt a single pixel. Input
// that must fail goes through expectRefused, which looks at the message of the DecodeError. Each
// test builds its own files, so the tests can run in any order.
constexpr std::uint64_t noLimit = std::uint64_t{1} << 30;

// The pointer reaches into the string's own buffer, so it holds only while that string lives and
// is not changed.
const std::uint8_t* bytesOf(const std::string& s)
{
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The limit counts pixels, not bytes. The default of 2^30 is far above the pictures built here, so
// only tests that pass their own limit, or forge a huge size, run into it.
RgbaImage decode(const std::string& bytes, std::uint64_t maxPixels = noLimit)
{
    return decodeImage(bytesOf(bytes), bytes.size(), maxPixels);
}

// Every pixel different; alpha varies too, so no channel can be dropped.
RgbaImage pattern(std::uint32_t w, std::uint32_t h, bool opaque = false)
{
    RgbaImage image(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &image.pixels[(y * w + x) * 4];
            // Red and green wrap modulo 256: x = 7 gives 290, stored as 34. Red repeats after 32
            // columns and green after 128 rows, so the pair stays unique for pictures up to 32 x
            // 128.
            p[0] = std::uint8_t(x * 40 + 10);
            p[1] = std::uint8_t(y * 50 + 20);
            p[2] = std::uint8_t((x * 7 + y * 11) * 3);
            // Alpha falls by 9 per pixel in row order. In a 5 x 3 picture the last pixel has index
            // 14 and alpha 255 - 126 = 129, so alpha stays well above zero there, which the TIFF
            // test needs because it divides by it.
            p[3] = opaque ? 255 : std::uint8_t(255 - (x + y * w) * 9);
        }
    return image;
}

std::vector<std::uint8_t> pixelAt(const RgbaImage& image, std::uint32_t x, std::uint32_t y)
{
    const std::uint8_t* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The reason need only occur somewhere in the message, but the message must be a single line. An
// exception of another type is not caught here and fails the test on its own.
void expectRefused(const std::string& bytes, const std::string& reason, std::uint64_t maxPixels = noLimit)
{
    try {
        decode(bytes, maxPixels);
        // ADD_FAILURE records the failure without leaving the function, so a loop over several
        // broken files still tries the rest.
        ADD_FAILURE() << "decoded";
    } catch (const DecodeError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(reason), std::string::npos) << what;
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
}

// A 3 x 2 picture whose pixels a b c / d e f are told apart by red.
RgbaImage labelled()
{
    RgbaImage image(3, 2);
    for (int i = 0; i < 6; ++i) {
        // Red runs from 97 for 'a' to 102 for 'f'. The labels survive only lossless formats, which
        // is why the JPEG test compares whole pictures instead.
        image.pixels[std::size_t(i) * 4] = std::uint8_t('a' + i);
        image.pixels[std::size_t(i) * 4 + 1] = 90;
        image.pixels[std::size_t(i) * 4 + 2] = 7;
        image.pixels[std::size_t(i) * 4 + 3] = 255;
    }
    return image;
}

// Rows are joined by slashes, so the string shows the shape as well as the order: the 3 x 2
// picture reads "abc/def", and turned on its side it has three rows of two, such as "da/eb/fc".
std::string labels(const RgbaImage& image)
{
    std::string out;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        if (y)
            out += '/';
        for (std::uint32_t x = 0; x < image.width; ++x)
            out += char(image.pixels[(y * image.width + x) * 4]);
    }
    return out;
}

struct OrientationCase {
    int orientation;
    const char* upright; // rows of labels, top first
};

// Orientations 5 to 8 swap width and height. For 6 the stored picture is turned clockwise: its
// left column, read from the bottom up, is d a and becomes the top row.
const std::vector<OrientationCase> orientationCases = {
    {1, "abc/def"}, {2, "cba/fed"},    {3, "fed/cba"},    {4, "def/abc"},
    {5, "ad/be/cf"}, {6, "da/eb/fc"}, {7, "fc/eb/da"}, {8, "cf/be/ad"},
};

} // namespace

TEST(Orientation, EachOfTheEightPutsEveryPixelInPlaceForPngAndWebP)
{
    const RgbaImage stored = labelled();
    const std::string png = encodePng(stored);
    const std::string webp = losslessWebP(stored);
    for (const OrientationCase& c : orientationCases) {
        SCOPED_TRACE(c.orientation);
        // The turn is checked by itself first, so that a failure here points to applyOrientation
        // and a failure only below points to finding or reading the tag.
        EXPECT_EQ(labels(applyOrientation(stored, c.orientation)), c.upright);
        EXPECT_EQ(labels(decode(withPngExif(png, exifBlock(c.orientation, false, false)))), c.upright);
        EXPECT_EQ(labels(decode(withPngExif(png, exifBlock(c.orientation, true, false)))), c.upright);
        EXPECT_EQ(labels(decode(withWebPExif(webp, exifBlock(c.orientation, false, false)))), c.upright);
        EXPECT_EQ(labels(decode(withWebPExif(webp, exifBlock(c.orientation, true, true)))), c.upright);
    }
}

TEST(Orientation, JpegIsTurnedByItsApp1Block)
{
    RgbaImage stored = pattern(20, 12, true);
    const std::string jpeg = encodeJpeg(stored, 90);
    // JPEG loses detail, so the turned pictures are compared with the decoded plain file and not
    // with stored. Both decodes start from the same compressed data, hence the exact comparison
    // below.
    const RgbaImage asStored = decode(jpeg);
    for (const OrientationCase& c : orientationCases) {
        SCOPED_TRACE(c.orientation);
        for (const bool big : {false, true}) {
            const std::string file = withJpegExif(jpeg, exifBlock(c.orientation, big));
            EXPECT_EQ(readExifOrientation(ImageFormat::Jpeg, bytesOf(file), file.size()), c.orientation);
            const RgbaImage upright = decode(file);
            // The 20 x 12 picture becomes 12 x 20 for orientations 5 to 8. Comparing the pixel
            // bytes alone would not check the stated width.
            EXPECT_EQ(upright.width, c.orientation >= 5 ? 12u : 20u);
            EXPECT_EQ(upright.pixels, applyOrientation(asStored, c.orientation).pixels);
        }
    }
}

// libpng is told to skip eXIf unread (its chunk limit does not cover it), so
// a forged length costs nothing but the truncation it implies, while the
// orientation, read from the bytes on its own path, still turns the picture.
TEST(Orientation, PngExifIsReadOnlyForTheOrientation)
{
    const RgbaImage stored = labelled();
    const std::string png = encodePng(stored);
    EXPECT_EQ(labels(decode(withPngExif(png, exifBlock(6, false, false)))), "da/eb/fc");
    // Both lengths stay below the 2^31 - 1 that PNG allows for a chunk, so they are large but not
    // malformed as numbers.
    for (const std::uint32_t claimed : {0x20000000u, 0x6c000000u}) {
        SCOPED_TRACE(claimed);
        std::string forged = withPngExif(png, exifBlock(6, false, false));
        // The eXIf chunk follows the 8-byte signature and the 25-byte IHDR.
        const std::size_t at = 8 + 25;
        // A chunk begins with four bytes of length and then its type, so the type stands at offset
        // 37. The check stops the test if the fixture puts the chunk elsewhere, before the loop
        // overwrites the wrong bytes.
        ASSERT_EQ(forged.substr(at + 4, 4), "eXIf");
        // PNG stores lengths with the high byte first: 0x6c000000 becomes the bytes 6c 00 00 00.
        for (int i = 0; i < 4; ++i)
            forged[at + std::size_t(i)] = static_cast<char>((claimed >> (24 - 8 * i)) & 0xffu);
        // Either length runs far past the end of this small file, so decoding has to end in
        // DecodeError.
        EXPECT_THROW(decode(forged), DecodeError);
    }
}

TEST(Orientation, MissingOrInvalidTagsChangeNothing)
{
    const RgbaImage stored = labelled();
    const std::string png = encodePng(stored);
    const std::string jpeg = encodeJpeg(stored, 90);
    // Each block must count as orientation 1. The value 0x8006 has 6 as its low byte, so a reader
    // that kept only eight bits would turn the picture. The cut block keeps 15 bytes, fewer than
    // the 22 that a TIFF header, an entry count and one entry take up.
    const std::vector<std::pair<const char*, std::string>> blocks = {
        {"zero", exifBlock(0, false, false)},
        {"nine", exifBlock(9, false, false)},
        {"large", exifBlock(0x8006, true, false)},
        {"of type LONG", exifBlock(6, false, false, true)},
        {"not TIFF", std::string("hello, world, no exif here")},
        {"empty", std::string()},
        {"cut", exifBlock(6, false, false).substr(0, 15)},
    };
    for (const auto& [name, block] : blocks) {
        SCOPED_TRACE(name);
        EXPECT_EQ(exifBlockOrientation(bytesOf(block), block.size()), 1);
        EXPECT_EQ(labels(decode(withPngExif(png, block))), "abc/def");
        // In JPEG the block follows "Exif" and two zero bytes. They are added as a counted string
        // because a literal would end at its first zero.
        const std::string withApp1 = withJpegExif(jpeg, "Exif" + std::string(2, '\0') + block);
        EXPECT_EQ(decode(withApp1).pixels, decode(jpeg).pixels);
    }
    EXPECT_EQ(readExifOrientation(ImageFormat::Png, bytesOf(png), png.size()), 1);
    EXPECT_EQ(readExifOrientation(ImageFormat::Jpeg, bytesOf(jpeg), jpeg.size()), 1);
    // The other formats keep no EXIF block the pipeline reads.
    const std::string bmp = bmpOf(stored, 24, false);
    EXPECT_EQ(readExifOrientation(ImageFormat::Bmp, bytesOf(bmp), bmp.size()), 1);
}

TEST(Formats, RecognisedByContentNotName)
{
    const RgbaImage image = pattern(4, 3, true);
    // Width 4 and height 3 differ so that swapped sizes show. The last entry is only the header of
    // a picture type outside the list, there to be reported as Unknown and not decoded.
    const std::vector<std::pair<ImageFormat, std::string>> files = {
        {ImageFormat::Png, encodePng(image)},
        {ImageFormat::Jpeg, encodeJpeg(image, 90)},
        {ImageFormat::WebP, losslessWebP(image)},
        {ImageFormat::Gif, writeGif(4, 3, {0, 0, 0, 255, 255, 255}, {{0, 0, 4, 3, std::vector<std::uint8_t>(12, 1)}})},
        {ImageFormat::Tiff, writeTiff({image}, false)},
        {ImageFormat::Bmp, bmpOf(image, 24, false)},
        {ImageFormat::Unknown, std::string("P6\n4 3\n255\n")},
    };
    for (const auto& [format, bytes] : files) {
        SCOPED_TRACE(formatName(format));
        EXPECT_EQ(detectImageFormat(bytesOf(bytes), bytes.size()), format);
        if (format != ImageFormat::Unknown) {
            const RgbaImage decoded = decode(bytes);
            EXPECT_EQ(decoded.width, 4u);
            EXPECT_EQ(decoded.height, 3u);
        }
    }
}

TEST(WebP, StillAndAnimatedGiveExactPixels)
{
    // The two frames have the same size and colours and differ in alpha, so only the pixel
    // comparison can tell whether the first one was returned.
    const RgbaImage first = pattern(5, 4), second = pattern(5, 4, true);
    EXPECT_EQ(decode(losslessWebP(first)).pixels, first.pixels);
    const RgbaImage frame = decode(animatedWebP({first, second}));
    ASSERT_EQ(frame.width, 5u);
    ASSERT_EQ(frame.height, 4u);
    EXPECT_EQ(frame.pixels, first.pixels);
}

TEST(Gif, FirstFrameOnTheScreenWithTransparency)
{
    // Palette: 0 red, 1 green, 2 blue, 3 white.
    const std::vector<std::uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // The 3 x 2 frame covers columns 1 to 3 and rows 1 to 2 of a 5 x 4 screen. Its indices put
    // red, green, transparent in the upper row and white, transparent, red in the lower.
    GifFrame first;
    first.left = 1;
    first.top = 1;
    first.width = 3;
    first.height = 2;
    first.indices = {0, 1, 2, 3, 2, 0};
    first.transparent = 2;
    // This frame would paint the whole screen opaque white, so the transparent corners checked
    // below also prove that it was not drawn.
    GifFrame second{0, 0, 5, 4, std::vector<std::uint8_t>(20, 3), -1, false};

    const RgbaImage image = decode(writeGif(5, 4, palette, {first, second}));
    ASSERT_EQ(image.width, 5u);
    ASSERT_EQ(image.height, 4u);
    using P = std::vector<std::uint8_t>;
    EXPECT_EQ(pixelAt(image, 0, 0), (P{0, 0, 0, 0})); // off the frame
    EXPECT_EQ(pixelAt(image, 1, 1), (P{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(image, 2, 1), (P{0, 255, 0, 255}));
    // Only alpha is compared for the transparent index, which leaves the colour behind it open,
    // whereas pixels off the frame must be zero in all four bytes.
    EXPECT_EQ(pixelAt(image, 3, 1)[3], 0); // the transparent index
    EXPECT_EQ(pixelAt(image, 1, 2), (P{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(image, 2, 2)[3], 0);
    EXPECT_EQ(pixelAt(image, 3, 2), (P{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(image, 4, 3), (P{0, 0, 0, 0}));
}

TEST(Gif, InterlacedRowsLandInOrder)
{
    const std::vector<std::uint8_t> palette = {0, 0, 0, 10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0, 50, 0, 0,
                                               60, 0, 0, 70, 0, 0, 80, 0, 0, 90, 0, 0, 100, 0, 0, 110, 0, 0,
                                               120, 0, 0, 130, 0, 0, 140, 0, 0, 150, 0, 0};
    // Interlacing stores rows 0 8, then 4, then 2 6 10, then 1 3 5 7 9, so eleven rows put
    // something in all four passes. A decoder that kept the stored order would show row 8, red 80,
    // as row 1.
    GifFrame frame{0, 0, 2, 11, {}, -1, true};
    for (std::uint8_t y = 0; y < 11; ++y)
        frame.indices.insert(frame.indices.end(), {y, y});
    const RgbaImage image = decode(writeGif(2, 11, palette, {frame}));
    for (std::uint32_t y = 0; y < 11; ++y)
        EXPECT_EQ(pixelAt(image, 1, y)[0], y * 10) << y;
}

TEST(Tiff, FirstPageRgbExactAndAlphaStraight)
{
    // The second page is smaller, so returning it instead of the first would change the number of
    // bytes as well as their values.
    const RgbaImage first = pattern(5, 3, true), second = pattern(2, 2, true);
    EXPECT_EQ(decode(writeTiff({first, second}, false)).pixels, first.pixels);

    const RgbaImage translucent = pattern(5, 3);
    const RgbaImage decoded = decode(writeTiff({translucent}, true));
    ASSERT_EQ(decoded.pixels.size(), translucent.pixels.size());
    for (std::size_t i = 0; i < decoded.pixels.size(); ++i) {
        // Premultiplied by libtiff and divided back: within rounding.
        const int alpha = translucent.pixels[i | 3];
        // A rounding step in a premultiplied value grows by 255 / alpha when divided back. At the
        // lowest alpha, 129, the tolerance is about 2.98; alpha itself must match exactly.
        EXPECT_NEAR(decoded.pixels[i], translucent.pixels[i], (i & 3) == 3 ? 0 : 255.0 / alpha + 1) << i;
    }
}

TEST(Bmp, DepthsAndRowOrdersGiveExactPixels)
{
    // At 24 bits a row takes 15 bytes and is padded to 16, while at 32 bits it takes 20 and needs
    // no padding.
    const RgbaImage opaque = pattern(5, 3, true); // 5 pixels: rows need padding at 24 bits
    for (const int bits : {24, 32})
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(bits);
            SCOPED_TRACE(topDown);
            EXPECT_EQ(decode(bmpOf(opaque, bits, topDown)).pixels, opaque.pixels);
        }

    BmpFixture paletted;
    paletted.width = 3;
    // A negative height means that rows are stored top first, so the first four bytes are the
    // upper row, the fourth being padding.
    paletted.height = -2;
    paletted.bitsPerPixel = 8;
    paletted.colorsUsed = 3;
    paletted.palette = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0}; // blue, green, red
    paletted.rows = {0, 1, 2, 0, 2, 2, 1, 0};
    const RgbaImage image = decode(writeBmp(paletted));
    using P = std::vector<std::uint8_t>;
    // Index 0 is the entry 255, 0, 0 in blue, green, red order, hence blue here. The entry's
    // fourth byte is 0, yet the pixel must come out opaque.
    EXPECT_EQ(pixelAt(image, 0, 0), (P{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(image, 1, 0), (P{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(image, 2, 0), (P{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(image, 0, 1), (P{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(image, 2, 1), (P{0, 255, 0, 255}));
}

TEST(Bmp, RefusesWhatItDoesNotReadWithAReason)
{
    const std::string good = bmpOf(pattern(5, 3, true), 24, false);
    // Overwrites one header field in a copy of the good file, low byte first as BMP stores
    // numbers. Planes and bits per pixel are 16-bit fields, so those edits pass 2 to leave the
    // neighbouring field alone.
    const auto edited = [&](std::size_t at, std::uint32_t value, int bytes = 4) {
        std::string out = good;
        for (int i = 0; i < bytes; ++i)
            out[at + std::size_t(i)] = char(value >> (8 * i));
        return out;
    };
    BmpFixture badIndex;
    badIndex.width = 2;
    badIndex.height = 1;
    badIndex.bitsPerPixel = 8;
    badIndex.colorsUsed = 1;
    badIndex.palette = {1, 2, 3, 0};
    // The second pixel uses index 1 while the palette has only entry 0; the last two bytes are
    // padding.
    badIndex.rows = {0, 1, 0, 0};
    BmpFixture bigPalette = badIndex;
    bigPalette.colorsUsed = 300;

    // The extremes aim at arithmetic. A height of -2147483648 has no positive counterpart in 32
    // bits. A data offset of 0xfffffff0 plus the 48 bytes of pixels would wrap to 32 and seem to
    // lie inside the file. Offset 20 falls within the 54 bytes of headers.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {good.substr(0, 20), "too short for its headers"},
        {good.substr(0, good.size() - 1), "truncated"},
        {edited(14, 12), "header of 12 bytes"},
        {edited(26, 2, 2), "2 colour planes"},
        {edited(28, 16, 2), "16 bits per pixel"},
        {edited(30, 1), "compression 1"},
        {edited(30, 3), "compression 3"},
        {edited(18, 0), "width 0"},
        {edited(18, 0x80000000u), "width -2147483648"},
        {edited(22, 0), "height 0"},
        {edited(22, 0x80000000u), "height -2147483648"},
        {edited(10, 0xfffffff0u), "truncated"},
        {edited(10, 20), "overlap the headers"},
        {writeBmp(badIndex), "colour 1 of a palette of 1"},
        {writeBmp(bigPalette), "palette of 300 colours"},
    };
    for (const auto& [bytes, reason] : cases) {
        SCOPED_TRACE(reason);
        expectRefused(bytes, reason);
    }
    // Sizes whose byte count would overflow 32 bits are refused, not wrapped.
    std::string huge = edited(18, 0x7fffffff);
    // Width and height are now both 2147483647, about 2^62 pixels.
    huge.replace(22, 4, std::string("\xff\xff\xff\x7f", 4));
    expectRefused(huge, "more than the limit");
    // With the largest possible limit the pixel count passes, so the refusal has to come from
    // comparing the needed bytes with the file's length.
    expectRefused(huge, "truncated", ~std::uint64_t{0});
}

TEST(Formats, BrokenFilesAndPixelLimitsAreRefusedWithAReason)
{
    const RgbaImage image = pattern(16, 16, true);
    const std::string webp = losslessWebP(image);
    const std::string animated = animatedWebP({image, pattern(16, 16)});
    const std::vector<std::uint8_t> palette = {0, 0, 0, 255, 255, 255};
    GifFrame frame{0, 0, 16, 16, std::vector<std::uint8_t>(256), -1, false};
    // The comparison yields 0 or 1, which are the only two indices the palette has.
    for (std::size_t i = 0; i < 256; ++i)
        frame.indices[i] = std::uint8_t(i % 3 == 0);
    const std::string gif = writeGif(16, 16, palette, {frame});
    const std::string tiff = writeTiff({image}, false);
    const std::string bmp = bmpOf(image, 24, true);

    // The cuts fall at known borders: 12 bytes are the RIFF header of a WebP, 13 the GIF signature
    // and screen descriptor, 8 the TIFF header. Six more bytes complete the GIF's two-colour
    // palette, and the semicolon ends the file properly, so that case is well formed but has no
    // frame.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {webp.substr(0, 12), "corrupt or truncated WebP"},
        {webp.substr(0, webp.size() / 2), "corrupt or truncated WebP"},
        {animated.substr(0, animated.size() / 2), "corrupt or truncated WebP"},
        {gif.substr(0, 13), "corrupt or truncated GIF"},
        {gif.substr(0, gif.size() / 2), "corrupt or truncated GIF"},
        {gif.substr(0, 13 + 6) + ";", "GIF file holds no picture"},
        {tiff.substr(0, 8), "corrupt or unsupported TIFF"},
        {tiff.substr(0, tiff.size() / 2), "TIFF"},
        {bmp.substr(0, bmp.size() / 2), "truncated"},
    };
    for (const auto& [bytes, reason] : cases) {
        SCOPED_TRACE(reason);
        expectRefused(bytes, reason);
    }
    // Each file is 16 x 16, so 255 refuses it and 256 accepts it: the limit is inclusive. The
    // animated file passes at 256 although its two frames together hold 512 pixels.
    for (const std::string* file : {&webp, &animated, &gif, &tiff, &bmp}) {
        SCOPED_TRACE(formatName(detectImageFormat(bytesOf(*file), file->size())));
        expectRefused(*file, "more than the limit of 255", 255);
        EXPECT_EQ(decode(*file, 256).width, 16u);
    }
}
