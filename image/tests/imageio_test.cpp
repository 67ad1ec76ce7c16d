// SPDX-License-Identifier: MIT
// imageio_test.cpp - the picture pipeline's PNG and JPEG decoders, encoders
// and resampler.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <primova/image/decode.h>
#include <primova/image/encode.h>
#include <primova/image/resize.h>

#include "imagewriters.h"

using namespace primova::image;
using primova_tool_test::JpegFixture;
using primova_tool_test::PngFixture;
using primova_tool_test::writeJpeg;
using primova_tool_test::writePng;

namespace {

// Builds small PNG and JPEG files in memory, runs them through the image library and compares the
// outcome with pixels the tests work out themselves. PNG is lossless, so its pixels must match
// byte for byte, while JPEG pixels get a small tolerance. pngCases() pairs each PNG layout with
// its expected RGBA picture, pngFile() turns a case into bytes, and decode() reads them back. The
// broken-file tests start from these good files and cut, flip or forge bytes at known offsets,
// then check the reason in the DecodeError. Encoder tests decode what was encoded; resize tests
// work on pixels directly.
constexpr std::uint64_t noLimit = std::uint64_t{1} << 30;

// Files travel as std::string, which may hold zero bytes, so the length is passed along with the
// pointer. The default limit of 2^30 pixels is far above every fixture, so only tests that pass
// their own limit or forge a huge header meet it.
RgbaImage decode(const std::string& bytes, std::uint64_t maxPixels = noLimit)
{
    return decodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), maxPixels);
}

// An odd size, so interlacing passes and bit packing end mid-byte.
constexpr std::uint32_t W = 7, H = 5;

// The source picture for the truecolour cases and for the encode and resize tests. Red depends
// only on x and green only on y, so every pixel has its own colour and a swapped row, column or
// channel shows up.
RgbaImage reference()
{
    RgbaImage image(W, H);
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            std::uint8_t* p = &image.pixels[(y * W + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 36);
            p[1] = static_cast<std::uint8_t>(y * 60);
            // The product passes 255 near the far corner: at (6, 4) it is 312, which wraps to 56.
            p[2] = static_cast<std::uint8_t>((x * y * 13) % 256);
            // Alpha runs from 15 at (0, 0) to 215 at (6, 4). It never reaches 0 or 255, so the
            // picture counts as translucent throughout, which the encoder test depends on.
            p[3] = static_cast<std::uint8_t>((x + y) * 20 + 15);
        }
    return image;
}

// Packs samples of bitDepth < 8 most significant first, as PNG stores them.
std::vector<std::uint8_t> pack(const std::vector<unsigned>& samples, int bitDepth)
{
    // Rounds up to whole bytes, as each PNG row starts on a byte boundary: 7 samples of 2 bits
    // take 14 bits, so 2 bytes with 2 bits unused.
    std::vector<std::uint8_t> row((samples.size() * bitDepth + 7) / 8);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t bit = i * bitDepth;
        // With 2-bit samples, sample 3 starts at bit 6 and is shifted by 0 into the end of byte 0;
        // sample 4 starts at bit 8 and is shifted by 6 into the top of byte 1. Depths 1, 2 and 4
        // divide 8, so no sample straddles two bytes.
        row[bit / 8] |= static_cast<std::uint8_t>(samples[i] << (8 - bitDepth - bit % 8));
    }
    return row;
}

struct PngCase {
    const char* name;
    std::function<void(PngFixture&, RgbaImage&)> make; // describes the PNG to write and fills the expected picture
};

// Takes the row stride from the image itself rather than from W, so it also serves pictures of
// other sizes, such as the 2 x 1 pair in the resize test. Coordinates are not checked.
void setPixel(RgbaImage& image, std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b,
              std::uint8_t a)
{
    std::uint8_t* p = &image.pixels[(y * image.width + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

// Writes the reference picture as RGB or RGBA. Without alpha the expected picture is opaque,
// whatever alpha the reference has, because the file carries none.
void truecolor(PngFixture& fixture, RgbaImage& expected, bool alpha, int bitDepth)
{
    const RgbaImage ref = reference();
    fixture.colorType = alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    fixture.bitDepth = bitDepth;
    for (std::uint32_t y = 0; y < H; ++y) {
        std::vector<std::uint8_t> row;
        for (std::uint32_t x = 0; x < W; ++x) {
            const std::uint8_t* p = &ref.pixels[(y * W + x) * 4];
            for (int c = 0; c < (alpha ? 4 : 3); ++c) {
                row.push_back(p[c]);
                if (bitDepth == 16)
                    row.push_back(p[c]); // v * 257, which scales back to v exactly
            }
            setPixel(expected, x, y, p[0], p[1], p[2], alpha ? p[3] : 255);
        }
        fixture.rows.push_back(row);
    }
}

// Builds its own ramp instead of using the reference picture, since the samples have to fit the
// bit depth. The expected picture repeats each grey level in red, green and blue.
void grey(PngFixture& fixture, RgbaImage& expected, int bitDepth, bool alpha)
{
    fixture.colorType = alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
    fixture.bitDepth = bitDepth;
    const unsigned maxValue = (1u << bitDepth) - 1;
    for (std::uint32_t y = 0; y < H; ++y) {
        std::vector<unsigned> samples;
        std::vector<std::uint8_t> row;
        for (std::uint32_t x = 0; x < W; ++x) {
            // The modulo keeps samples within the depth. At 8 bits it changes nothing, as the
            // largest sum is 6 * 3 + 4 * 5 = 38, but at 2 bits that 38 becomes 2.
            const unsigned v = (x * 3 + y * 5) % (maxValue + 1);
            // Stretches a low depth over the full 0 to 255 range: 2-bit samples become 0, 85, 170
            // and 255, and a 4-bit sample is multiplied by 17. At 8 bits the value stays as it is.
            const auto v8 = static_cast<std::uint8_t>(bitDepth == 16 ? v >> 8 : v * 255 / maxValue);
            const std::uint8_t a = alpha ? static_cast<std::uint8_t>(x * 40) : 255;
            setPixel(expected, x, y, v8, v8, v8, a);
            samples.push_back(v);
            if (bitDepth == 8) {
                row.push_back(static_cast<std::uint8_t>(v));
                if (alpha)
                    row.push_back(a);
            }
        }
        // Depths below 8 share bytes between pixels, so they go through pack(); 8-bit rows are
        // already whole bytes, with alpha after each grey value.
        fixture.rows.push_back(bitDepth < 8 ? pack(samples, bitDepth) : row);
    }
}

// Other tests pick cases by position, [0] for opaque RGB and [1] for plain RGBA, so new cases
// belong at the end. The interlaced cases change only the flag: rows are still given whole and in
// order.
const std::vector<PngCase>& pngCases()
{
    static const std::vector<PngCase> cases = {
        {"rgb8", [](PngFixture& s, RgbaImage& e) { truecolor(s, e, false, 8); }},
        {"rgba8", [](PngFixture& s, RgbaImage& e) { truecolor(s, e, true, 8); }},
        {"rgb16", [](PngFixture& s, RgbaImage& e) { truecolor(s, e, false, 16); }},
        {"rgba16", [](PngFixture& s, RgbaImage& e) { truecolor(s, e, true, 16); }},
        {"rgba8_interlaced", [](PngFixture& s, RgbaImage& e) { truecolor(s, e, true, 8), s.interlaced = true; }},
        {"rgb8_transparent_color",
         [](PngFixture& s, RgbaImage& e) {
             // Must run first, because it fills the whole expected picture with opaque pixels; the
             // one transparent pixel is then overwritten.
             truecolor(s, e, false, 8);
             s.transparentColor = {0, 60, 0}; // pixel (0, 1)
             // Only alpha drops to 0: the decoder has to keep the colour of a pixel made
             // transparent this way. No other pixel has red 0 and green 60.
             setPixel(e, 0, 1, 0, 60, 0, 0);
         }},
        {"grey1", [](PngFixture& s, RgbaImage& e) { grey(s, e, 1, false); }},
        {"grey2_interlaced", [](PngFixture& s, RgbaImage& e) { grey(s, e, 2, false), s.interlaced = true; }},
        {"grey4", [](PngFixture& s, RgbaImage& e) { grey(s, e, 4, false); }},
        {"grey8", [](PngFixture& s, RgbaImage& e) { grey(s, e, 8, false); }},
        {"grey_alpha8", [](PngFixture& s, RgbaImage& e) { grey(s, e, 8, true); }},
        {"grey8_transparent_value",
         [](PngFixture& s, RgbaImage& e) {
             grey(s, e, 8, false);
             // No other pixel gives 5: row 0 holds multiples of 3, and the rest of row 1 starts at
             // 8.
             s.transparentColor = {5}; // (x * 3 + y * 5) == 5 at (0, 1)
             setPixel(e, 0, 1, 5, 5, 5, 0);
         }},
        {"palette2_alpha",
         [](PngFixture& s, RgbaImage& e) {
             s.colorType = PNG_COLOR_TYPE_PALETTE;
             s.bitDepth = 2;
             s.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
             s.paletteAlpha = {255, 128, 0}; // the fourth entry stays opaque
             for (std::uint32_t y = 0; y < H; ++y) {
                 std::vector<unsigned> indices;
                 for (std::uint32_t x = 0; x < W; ++x) {
                     // Neighbouring pixels step through all four entries, so each row mixes the
                     // opaque, half transparent, fully transparent and unlisted alpha values.
                     const unsigned i = (x + y) % 4;
                     indices.push_back(i);
                     const std::uint8_t a = i < 3 ? s.paletteAlpha[i] : 255;
                     setPixel(e, x, y, s.palette[i * 3], s.palette[i * 3 + 1], s.palette[i * 3 + 2], a);
                 }
                 s.rows.push_back(pack(indices, 2));
             }
         }},
        {"palette8_interlaced",
         [](PngFixture& s, RgbaImage& e) {
             s.colorType = PNG_COLOR_TYPE_PALETTE;
             s.interlaced = true;
             // Fills all 256 entries, so no index byte can fall outside the palette. The bit depth
             // keeps its default of 8.
             for (int i = 0; i < 256; ++i)
                 s.palette.insert(s.palette.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                                    static_cast<std::uint8_t>(i / 2)});
             for (std::uint32_t y = 0; y < H; ++y) {
                 std::vector<std::uint8_t> row;
                 for (std::uint32_t x = 0; x < W; ++x) {
                     // The cast wraps at 256: (6, 4) gives 6 * 37 + 4 * 11 = 266, which is stored
                     // as index 10, while (6, 3) gives exactly 255.
                     const auto i = static_cast<std::uint8_t>(x * 37 + y * 11);
                     row.push_back(i);
                     setPixel(e, x, y, i, static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i / 2), 255);
                 }
                 s.rows.push_back(row);
             }
         }},
    };
    return cases;
}

// The case's function fills the fixture and the expected picture together, so the picture is built
// even when the caller passes null and wants only the file.
std::string pngFile(const PngCase& c, RgbaImage* expected = nullptr)
{
    PngFixture fixture;
    fixture.width = W;
    fixture.height = H;
    RgbaImage e(W, H);
    c.make(fixture, e);
    if (expected)
        *expected = e;
    return writePng(fixture);
}

TEST(PngDecode, EveryColourTypeDepthPaletteAndInterlacingGivesExactRgba)
{
    // The size checks are fatal and come before the pixel comparison, so a wrong size stops the
    // test with a short message.
    for (const PngCase& c : pngCases()) {
        SCOPED_TRACE(c.name);
        RgbaImage expected;
        const RgbaImage decoded = decode(pngFile(c, &expected));
        ASSERT_EQ(decoded.width, W);
        ASSERT_EQ(decoded.height, H);
        EXPECT_EQ(decoded.pixels, expected.pixels);
    }
}

// The IHDR of a w x h RGBA file with correct CRCs but no pixel data.
std::string pngHeaderOnly(std::uint32_t w, std::uint32_t h)
{
    // The explicit length matters for the literals here: the one closing the IHDR contains zero
    // bytes and would otherwise end at the first.
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&](const char* type, const std::string& data) {
        const std::uint32_t length = static_cast<std::uint32_t>(data.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>(length >> shift);
        // The CRC of a PNG chunk covers its type and data but not its length, hence the separate
        // body.
        std::string body = std::string(type, 4) + data;
        bytes += body;
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>(crc >> shift);
    };
    std::string ihdr;
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr += static_cast<char>(v >> shift);
    // Bit depth 8 and colour type 6, which is RGBA, then zeros for compression, filter and no
    // interlacing. With the two sizes that makes the 13 bytes of an IHDR.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    chunk("IHDR", ihdr);
    chunk("IEND", "");
    return bytes;
}

// Offset of the first byte of the first IDAT chunk's data.
std::size_t idatOffset(const std::string& png)
{
    return png.find("IDAT") + 4;
}

// Flips a byte inside the compressed data and repairs the chunk's CRC, so
// only the inflater can notice.
std::string corruptDeflateStream(std::string png)
{
    const std::size_t data = idatOffset(png);
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the length begins 8
    // bytes before the data.
    const std::size_t lengthAt = data - 8;
    const std::uint32_t length = static_cast<std::uint8_t>(png[lengthAt]) << 24 |
                                 static_cast<std::uint8_t>(png[lengthAt + 1]) << 16 |
                                 static_cast<std::uint8_t>(png[lengthAt + 2]) << 8 |
                                 static_cast<std::uint8_t>(png[lengthAt + 3]);
    // The first two bytes are the zlib header, so offset 2 is where the deflate data itself
    // starts.
    png[data + 2] = static_cast<char>(png[data + 2] ^ 0x5a);
    png[data + length / 2] = static_cast<char>(png[data + length / 2] ^ 0xff);
    // Starts 4 bytes before the data to include the chunk type. With a stale CRC the file would be
    // refused for its checksum and the inflater's error would go untested.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(png.data() + data - 4), static_cast<uInt>(length + 4)));
    for (int i = 0; i < 4; ++i)
        png[data + length + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

// The largest sample asked for is 31 * 3 + 23 * 3 + 2 * 40 = 242, in the 32 x 24 RGB picture, so
// the cast does not wrap. A wrap would make a sharp edge, which JPEG reproduces badly, and the
// tolerances would no longer hold.
std::vector<std::uint8_t> gradient(std::uint32_t w, std::uint32_t h, int components)
{
    std::vector<std::uint8_t> samples;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c)
                samples.push_back(static_cast<std::uint8_t>(x * 3 + y * 3 + c * 40)); // smooth, below 256
    return samples;
}

JpegFixture rgbJpeg(bool progressive)
{
    JpegFixture fixture;
    fixture.width = 32;
    fixture.height = 24;
    fixture.inputComponents = 3;
    fixture.inputColorSpace = JCS_RGB;
    fixture.fileColorSpace = JCS_YCbCr;
    fixture.progressive = progressive;
    fixture.samples = gradient(32, 24, 3);
    return fixture;
}

// The average is per colour sample, not per pixel, and alpha is skipped: i steps over 4 bytes
// while j steps over 3. The decoded picture must have at least as many pixels as the source, as
// indexes are not checked.
double meanAbsoluteError(const RgbaImage& decoded, const std::vector<std::uint8_t>& rgb)
{
    double sum = 0;
    for (std::size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3)
        for (int c = 0; c < 3; ++c)
            sum += std::abs(int(decoded.pixels[i + c]) - int(rgb[j + c]));
    return sum / rgb.size();
}

TEST(JpegDecode, BaselineProgressiveAndGreyComeOutAsOpaqueRgba)
{
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const JpegFixture fixture = rgbJpeg(progressive);
        const RgbaImage decoded = decode(writeJpeg(fixture));
        ASSERT_EQ(decoded.width, 32u);
        ASSERT_EQ(decoded.height, 24u);
        EXPECT_LT(meanAbsoluteError(decoded, fixture.samples), 3.0);
        // Starting at 3 and stepping by 4 visits just the alpha bytes. JPEG has no alpha, so each
        // one has to be filled in as 255.
        for (std::size_t i = 3; i < decoded.pixels.size(); i += 4)
            ASSERT_EQ(decoded.pixels[i], 255);
    }

    JpegFixture grey;
    grey.width = 16;
    grey.height = 8;
    grey.inputComponents = 1;
    grey.inputColorSpace = JCS_GRAYSCALE;
    grey.fileColorSpace = JCS_GRAYSCALE;
    grey.samples = gradient(16, 8, 1);
    const RgbaImage decoded = decode(writeJpeg(grey));
    ASSERT_EQ(decoded.pixels.size(), 16u * 8 * 4);
    for (std::size_t i = 0; i < grey.samples.size(); ++i) {
        EXPECT_NEAR(decoded.pixels[i * 4], grey.samples[i], 4);
        EXPECT_EQ(decoded.pixels[i * 4], decoded.pixels[i * 4 + 1]);
        EXPECT_EQ(decoded.pixels[i * 4], decoded.pixels[i * 4 + 2]);
    }
}

TEST(JpegDecode, AdobeCmykAndYcckBecomeRgb)
{
    // Adobe files store CMYK inverted (255 = no ink): red is C 0, M 255,
    // Y 255, K 0, stored as 255, 0, 0, 255; the right half is 50 % grey ink.
    std::vector<std::uint8_t> cmyk;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // With no cyan, magenta or yellow ink, the stored K of 127 alone sets the brightness,
            // so the right half should come out as 127 in all three channels.
            const std::vector<std::uint8_t> red = {255, 0, 0, 255}, grey = {255, 255, 255, 127};
            const auto& p = x < 8 ? red : grey;
            cmyk.insert(cmyk.end(), p.begin(), p.end());
        }
    for (int fileSpace : {JCS_CMYK, JCS_YCCK}) {
        SCOPED_TRACE(fileSpace == JCS_CMYK ? "CMYK" : "YCCK");
        JpegFixture fixture;
        fixture.width = fixture.height = 16;
        fixture.inputComponents = 4;
        fixture.inputColorSpace = JCS_CMYK;
        fixture.fileColorSpace = fileSpace;
        fixture.quality = 100;
        fixture.samples = cmyk;
        const RgbaImage decoded = decode(writeJpeg(fixture));
        // Row 4, columns 2 and 12: one pixel well inside each half, away from the edge at column 8
        // where compression blurs the colours.
        const std::uint8_t* red = &decoded.pixels[(4 * 16 + 2) * 4];
        const std::uint8_t* grey = &decoded.pixels[(4 * 16 + 12) * 4];
        EXPECT_NEAR(red[0], 255, 4);
        EXPECT_NEAR(red[1], 0, 4);
        EXPECT_NEAR(red[2], 0, 4);
        EXPECT_EQ(red[3], 255);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(grey[c], 127, 4);
    }
}

// Bytes come from a function, so each broken file is made only when its turn comes.
struct BadInput {
    const char* name;
    std::function<std::string()> bytes;
    const char* message; // part of the reason given
};

TEST(Decode, RefusesEveryBrokenFileWithAReason)
{
    const std::string png = pngFile(pngCases()[1]);
    const std::string jpeg = writeJpeg(rgbJpeg(false));
    const std::string progressive = writeJpeg(rgbJpeg(true));
    // The lambdas refer to the three good files above, which must outlive this table. The cuts
    // follow the formats: a PNG signature is 8 bytes, an empty IEND chunk is 12, and the JPEG end
    // marker is 2. The bomb header claims 10^10 pixels, more than 32 bits can count.
    const std::vector<BadInput> cases = {
        {"empty", [] { return std::string(); }, "file is empty"},
        {"text", [] { return std::string("hello, world\n"); }, "not a picture in a supported format"},
        {"gif header only", [] { return std::string("GIF89a\x01\x00\x01\x00", 10); }, "corrupt or truncated GIF"},
        {"png signature only", [&] { return png.substr(0, 8); }, "corrupt or truncated PNG"},
        {"png cut in the header", [&] { return png.substr(0, 20); }, "corrupt or truncated PNG"},
        {"png cut in the pixels", [&] { return png.substr(0, idatOffset(png) + 10); }, "corrupt or truncated PNG"},
        {"png without IEND", [&] { return png.substr(0, png.size() - 12); }, "corrupt or truncated PNG"},
        {"png with a bad CRC",
         [&] {
             std::string bad = png;
             // Unlike corruptDeflateStream(), this leaves the stored CRC alone, so the checksum no
             // longer matches the data.
             bad[idatOffset(png) + 3] ^= 0x10;
             return bad;
         },
         "corrupt or truncated PNG"},
        {"png with a bad deflate stream", [&] { return corruptDeflateStream(png); }, "corrupt or truncated PNG"},
        {"png bomb header", [] { return pngHeaderOnly(100000, 100000); }, "more than the limit of 1073741824"},
        {"png of zero width", [] { return pngHeaderOnly(0, 10); }, "corrupt or truncated PNG"},
        // A text chunk whose length claims 700 MB (once allocated whole; now
        // skipped unread, which the fuzz run checks with its memory limit).
        {"png with a forged text chunk length",
         [&] {
             // The first 33 bytes are the signature (8) and the whole IHDR chunk (25). The forged
             // length is 746990808, yet only 64 bytes follow.
             std::string bad = png.substr(0, 33) + std::string("\x2c\x86\x2c\xd8iTXt", 8) + std::string(64, 'x');
             return bad;
         },
         "corrupt or truncated PNG"},
        {"jpeg start marker only", [] { return std::string("\xff\xd8\xff", 3); }, "corrupt or truncated JPEG"},
        {"jpeg cut in the header", [&] { return jpeg.substr(0, 100); }, "corrupt or truncated JPEG"},
        {"jpeg cut in the scan", [&] { return jpeg.substr(0, jpeg.size() * 2 / 3); }, "corrupt or truncated JPEG"},
        {"jpeg without end marker", [&] { return jpeg.substr(0, jpeg.size() - 2); }, "corrupt or truncated JPEG"},
        {"progressive jpeg cut between scans",
         [&] { return progressive.substr(0, progressive.size() / 2); },
         "corrupt or truncated JPEG"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.bytes();
        // Only a DecodeError counts as a refusal. A file that decodes is recorded as a failure
        // without stopping the loop, so the remaining cases still run.
        try {
            decode(bytes);
            ADD_FAILURE() << "decoded";
        } catch (const DecodeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(Decode, PixelLimitIsCheckedFromTheHeader)
{
    const std::string png = pngFile(pngCases()[0]);
    const std::string jpeg = writeJpeg(rgbJpeg(false));
    // The limit is inclusive: 7 * 5 = 35 pixels pass with a limit of 35 and are refused with 34.
    EXPECT_EQ(decode(png, W * H).width, W); // exactly at the limit
    EXPECT_THROW(decode(png, W * H - 1), DecodeError);
    EXPECT_EQ(decode(jpeg, 32 * 24).width, 32u);
    try {
        decode(jpeg, 32 * 24 - 1);
        ADD_FAILURE() << "decoded";
    } catch (const DecodeError& e) {
        // Compares the whole message, so rewording it or renaming the option means changing this
        // test too.
        EXPECT_STREQ(e.what(), "picture is 32 x 24 pixels, more than the limit of 767 (see --max-pixels)");
    }
}

TEST(Encode, PngRoundTripsAndDropsAlphaOnlyWhenOpaque)
{
    RgbaImage translucent = reference();
    EXPECT_EQ(decode(encodePng(translucent)).pixels, translucent.pixels);

    RgbaImage opaque = reference();
    for (std::size_t i = 3; i < opaque.pixels.size(); i += 4)
        opaque.pixels[i] = 255;
    const std::string bytes = encodePng(opaque);
    // Byte 25 follows the signature (8), the chunk length and type (8), width and height (8) and
    // the bit depth (1).
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[25]), PNG_COLOR_TYPE_RGB); // IHDR colour type
    EXPECT_EQ(decode(bytes).pixels, opaque.pixels);
}

TEST(Encode, JpegDecodesCloseToTheSource)
{
    const JpegFixture fixture = rgbJpeg(false);
    RgbaImage image(fixture.width, fixture.height);
    for (std::size_t i = 0, j = 0; j < fixture.samples.size(); i += 4, j += 3) {
        std::memcpy(&image.pixels[i], &fixture.samples[j], 3);
        image.pixels[i + 3] = 255;
    }
    // Goes through the project's own decoder, so the bound covers the loss of encoding and
    // decoding together.
    const RgbaImage decoded = decode(encodeJpeg(image, 92));
    EXPECT_LT(meanAbsoluteError(decoded, fixture.samples), 3.0);
}

TEST(Resize, SizesFollowTheLongerSide)
{
    const auto fit = [](std::uint32_t w, std::uint32_t h, std::uint32_t side) {
        const Size s = fitLongerSide({w, h}, side);
        return std::make_pair(s.width, s.height);
    };
    // The shorter side keeps the proportion: 300 * 256 / 451 is about 170.3, giving 170. For 1000
    // x 3 it would be 0.3, which is raised to 1.
    EXPECT_EQ(fit(451, 300, 256), std::make_pair(256u, 170u));
    EXPECT_EQ(fit(300, 451, 256), std::make_pair(170u, 256u));
    EXPECT_EQ(fit(451, 300, 902), std::make_pair(902u, 600u));
    EXPECT_EQ(fit(1000, 3, 100), std::make_pair(100u, 1u)); // never 0
    EXPECT_EQ(fit(10, 10, 5), std::make_pair(5u, 5u));
}

TEST(Resize, KeepsUniformColoursCopiesSameSizeAndIgnoresTransparentColour)
{
    const RgbaImage ref = reference();
    // The reference is translucent, so this also shows that a same-size call does not change
    // colours by weighting them with alpha and back.
    EXPECT_EQ(resizeImage(ref, W, H).pixels, ref.pixels);

    // Weights sum to one, down and up.
    RgbaImage uniform(10, 6);
    uniform.bitmap().fill({200, 10, 77, 255});
    // Smaller, a single pixel, and larger than the 10 x 6 source. Weights that missed one would
    // brighten or darken the flat colour.
    for (const Size size : {Size{3, 2}, Size{1, 1}, Size{23, 9}}) {
        const RgbaImage resized = resizeImage(uniform, size.width, size.height);
        for (std::size_t i = 0; i < resized.pixels.size(); i += 4)
            ASSERT_EQ(std::vector<std::uint8_t>(resized.pixels.begin() + i, resized.pixels.begin() + i + 4),
                      (std::vector<std::uint8_t>{200, 10, 77, 255}));
    }

    // A transparent pixel adds no colour, only less alpha.
    RgbaImage pair(2, 1);
    setPixel(pair, 0, 0, 255, 0, 0, 255);
    setPixel(pair, 1, 0, 0, 255, 0, 0);
    // Colour is weighted by alpha, so the green of the transparent pixel counts for nothing and
    // red stays 255. Alpha is the plain mean, 127.5, rounded to 128.
    const RgbaImage one = resizeImage(pair, 1, 1);
    EXPECT_EQ(one.pixels, (std::vector<std::uint8_t>{255, 0, 0, 128}));
}

} // namespace
