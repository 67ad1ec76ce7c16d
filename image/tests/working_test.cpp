// SPDX-License-Identifier: MIT
// working_test.cpp - decoding straight to the working size: the same bytes as
// the whole picture resized for PNG, close to it for JPEG, refusals over the
// memory budget, and EXIF orientation.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <primova/image/decode.h>
#include <primova/image/encode.h>
#include <primova/image/orientation.h>
#include <primova/image/transparency.h>
#include <primova/image/working.h>

#include "formatfixtures.h"
#include "imagewriters.h"

using namespace primova::image;
using primova_tool_test::JpegFixture;
using primova_tool_test::PngFixture;

namespace {

// Holds decodeWorkingPicture against a slow reference, wholeThenResized, which decodes everything
// and only then premultiplies and resizes. The input files are made in memory from arithmetic
// patterns, so a failure repeats with the same bytes. PNG results must equal the reference
// exactly, while shrunk JPEG results may differ within fixed bounds. The remaining tests pin the
// refusal messages for a small budget and the sizes after an EXIF turn.
constexpr std::uint64_t noLimit = std::uint64_t{1} << 30;

// The pointer borrows the string's storage, so the string must outlive its use and stay
// unmodified. The length has to come from size(), as the files contain zero bytes.
const std::uint8_t* bytesOf(const std::string& s)
{
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// What the tool did before: the whole picture, premultiplied when
// transparent, resized.
WorkingPicture wholeThenResized(const std::string& file, std::uint32_t longerSide)
{
    RgbaImage whole = decodeImage(bytesOf(file), file.size(), noLimit);
    WorkingPicture expected;
    expected.fullSize = {whole.width, whole.height};
    expected.transparent = hasTransparency(whole);
    // Premultiplying has to come before the resize: averaging straight colours would let the
    // hidden colour of fully transparent pixels bleed into their neighbours.
    if (expected.transparent)
        premultiplyAlpha(whole);
    // The size changes only when the longer side exceeds the limit, so small pictures are never
    // enlarged, and a limit of 0 keeps the full size.
    Size work = expected.fullSize;
    if (longerSide > 0 && std::max(work.width, work.height) > longerSide)
        work = fitLongerSide(work, longerSide);
    expected.image = resizeImage(whole, work.width, work.height);
    return expected;
}

// The default budget lets the comparison tests ignore memory limits; the refusal test passes its
// own small one.
WorkingPicture working(const std::string& file, std::uint32_t longerSide, std::size_t budget = defaultDecodeBudget)
{
    return decodeWorkingPicture(bytesOf(file), file.size(), noLimit, longerSide, budget);
}

// Samples of a busy pattern, packed as PNG stores them.
std::vector<std::uint8_t> packedRow(std::uint32_t width, std::uint32_t y, int channels, int bitDepth)
{
    std::vector<std::uint8_t> row;
    unsigned bits = 0, used = 0;
    for (std::uint32_t x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c) {
            // The unsigned arithmetic wraps modulo 2^32, which is well defined, and the shift
            // applies to the whole product. Each depth below then takes the low bits of v that it
            // needs.
            const unsigned v = (x * 37u + y * 91u + c * 53u + (x * y) % 17u) * 2654435761u >> 7;
            if (bitDepth == 16) {
                // PNG stores 16-bit samples with the high byte first.
                row.push_back(static_cast<std::uint8_t>(v >> 8));
                row.push_back(static_cast<std::uint8_t>(v));
            } else if (bitDepth == 8) {
                row.push_back(static_cast<std::uint8_t>(v));
            } else {
                // Earlier samples move toward the high bits, as PNG packs the leftmost pixel
                // highest. Depths 1, 2 and 4 divide 8, so used reaches exactly 8 and no sample
                // straddles two bytes.
                bits = bits << bitDepth | (v & ((1u << bitDepth) - 1));
                used += bitDepth;
                if (used == 8) {
                    row.push_back(static_cast<std::uint8_t>(bits));
                    bits = used = 0;
                }
            }
        }
    // A row ends on a whole byte, with its last samples moved to the top. 97 pixels of 2 bits make
    // 194 bits: 24 full bytes and 2 bits left, which are shifted up by 6.
    if (used)
        row.push_back(static_cast<std::uint8_t>(bits << (8 - used)));
    return row;
}

// One PNG pixel format to test. colorType takes libpng's PNG_COLOR_TYPE values, paletteAlpha
// matters only for palette pictures, and transparentColour marks black as see-through without an
// alpha channel.
struct PngKind {
    const char* name;
    int colorType;
    int bitDepth;
    bool paletteAlpha;
    bool transparentColour;
};

std::string patternPng(const PngKind& kind, std::uint32_t w, std::uint32_t h, bool interlaced = false)
{
    PngFixture f;
    f.width = w;
    f.height = h;
    f.colorType = kind.colorType;
    f.bitDepth = kind.bitDepth;
    f.interlaced = interlaced;
    const int channels = kind.colorType == PNG_COLOR_TYPE_RGB        ? 3
                         : kind.colorType == PNG_COLOR_TYPE_RGBA     ? 4
                         : kind.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                     : 1;
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
        // The palette has an entry for every index the bit depth can express, so any sample from
        // packedRow is a valid index: 16 entries at 4 bits, 256 at 8.
        const unsigned entries = 1u << kind.bitDepth;
        for (unsigned i = 0; i < entries; ++i)
            f.palette.insert(f.palette.end(), {static_cast<std::uint8_t>(i * 67), static_cast<std::uint8_t>(255 - i * 13),
                                               static_cast<std::uint8_t>(i * 5)});
        if (kind.paletteAlpha)
            for (unsigned i = 0; i < entries; ++i)
                f.paletteAlpha.push_back(static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i * 40));
    }
    // The transparent colour needs one sample per channel, one for grey and three for RGB. Kinds
    // with an alpha channel must leave the flag off.
    if (kind.transparentColour)
        f.transparentColor = channels == 1 ? std::vector<std::uint16_t>{0} : std::vector<std::uint16_t>{0, 0, 0};
    for (std::uint32_t y = 0; y < h; ++y)
        f.rows.push_back(packedRow(w, y, channels, kind.bitDepth));
    return primova_tool_test::writePng(f);
}

TEST(WorkingPicture, StreamedPngIsExactlyTheWholePictureResized)
{
    const std::vector<PngKind> kinds = {
        {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
        {"rgba8", PNG_COLOR_TYPE_RGBA, 8, false, false},
        {"rgba16", PNG_COLOR_TYPE_RGBA, 16, false, false},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, false, false},
        {"grey2", PNG_COLOR_TYPE_GRAY, 2, false, false},
        {"grey_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
        {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false},
        {"palette4_trns", PNG_COLOR_TYPE_PALETTE, 4, true, false},
        {"rgb8_trns_colour", PNG_COLOR_TYPE_RGB, 8, false, true},
    };
    struct Case {
        std::uint32_t w, h, longerSide;
    };
    // Chosen for awkward ratios: 200 x 3 to 64 scales the height to 0.96 of a row, and 300 to 299
    // barely shrinks. 33 to 33 and a limit of 0 must leave the size alone.
    const std::vector<Case> cases = {{97, 61, 40}, {61, 97, 25}, {50, 50, 7}, {200, 3, 64},
                                     {129, 128, 128}, {33, 20, 33}, {40, 30, 0}, {300, 17, 299}};
    for (const PngKind& kind : kinds)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " to " +
                         std::to_string(c.longerSide));
            const std::string file = patternPng(kind, c.w, c.h);
            const WorkingPicture expected = wholeThenResized(file, c.longerSide);
            const WorkingPicture got = working(file, c.longerSide);
            EXPECT_EQ(got.fullSize.width, c.w);
            EXPECT_EQ(got.fullSize.height, c.h);
            EXPECT_EQ(got.transparent, expected.transparent);
            // The sizes are asserted, ending the test on a mismatch, since comparing pixels of
            // differently sized pictures would say nothing useful.
            ASSERT_EQ(got.image.width, expected.image.width);
            ASSERT_EQ(got.image.height, expected.image.height);
            EXPECT_EQ(got.image.pixels, expected.image.pixels);
        }
}

std::vector<std::uint8_t> smoothSamples(std::uint32_t w, std::uint32_t h)
{
    std::vector<std::uint8_t> s;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // The wave stays between 28 and 228, so the conversion to a byte never overflows. The
            // two ramps below stay under 255, as x < w and y < h: 639 * 255 / 640 is 254.
            s.push_back(static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.03)));
            s.push_back(static_cast<std::uint8_t>(x * 255 / w));
            s.push_back(static_cast<std::uint8_t>(y * 255 / h));
        }
    return s;
}

std::string patternJpeg(std::uint32_t w, std::uint32_t h, bool progressive)
{
    JpegFixture f;
    f.width = w;
    f.height = h;
    f.progressive = progressive;
    f.quality = 90;
    f.samples = smoothSamples(w, h);
    return primova_tool_test::writeJpeg(f);
}

// Both pictures must have the same size, as b is read at a's indices; an empty one gives NaN,
// which fails the callers' comparison. Alpha counts too: colours off by 2 with equal alpha average
// 6 / 4 = 1.5.
double meanDifference(const RgbaImage& a, const RgbaImage& b, int* largest)
{
    double total = 0;
    *largest = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const int d = std::abs(int{a.pixels[i]} - int{b.pixels[i]});
        total += d;
        *largest = std::max(*largest, d);
    }
    return total / static_cast<double>(a.pixels.size());
}

TEST(WorkingPicture, DctScaledJpegIsCloseToTheWholePictureResized)
{
    const std::string file = patternJpeg(640, 480, false);
    // 1/8, 2/8, 3/8 and 5/8 of the size, and no scaling at all.
    for (std::uint32_t longerSide : {64u, 100u, 230u, 400u, 639u}) {
        SCOPED_TRACE(longerSide);
        const WorkingPicture expected = wholeThenResized(file, longerSide);
        // The fractions listed above are the smallest eighths that still cover the working size:
        // for 100, 640 / 8 = 80 is too small, so 2/8 gives 160; for 400, 5/8 fits exactly.
        const WorkingPicture got = working(file, longerSide);
        EXPECT_EQ(got.fullSize.width, 640u);
        EXPECT_EQ(got.fullSize.height, 480u);
        EXPECT_FALSE(got.transparent);
        ASSERT_EQ(got.image.width, expected.image.width);
        ASSERT_EQ(got.image.height, expected.image.height);
        int largest = 0;
        // This call also fills largest, so it must run before the check below, which catches a few
        // badly wrong pixels that the mean would hide.
        EXPECT_LT(meanDifference(got.image, expected.image, &largest), 1.5);
        EXPECT_LE(largest, 24);
    }
    // No resizing: exactly decodeImage.
    EXPECT_EQ(working(file, 0).image.pixels, wholeThenResized(file, 0).image.pixels);
    // A limit equal to the longer side is not exceeded, so it must behave like no limit.
    EXPECT_EQ(working(file, 640).image.pixels, wholeThenResized(file, 0).image.pixels);
}

TEST(WorkingPicture, WholePictureBuffersOverTheBudgetAreRefused)
{
    const std::size_t budget = std::size_t{1} << 20;
    const struct {
        const char* name;
        std::string file;
        const char* message;
    } cases[] = {
        {"progressive JPEG", patternJpeg(1024, 1024, true),
         "progressive JPEG of 1024 x 1024 pixels needs 3 MiB to decode, more than the budget of 1 MiB"},
        {"interlaced PNG", patternPng({"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false}, 1024, 1024, true),
         "interlaced PNG of 1024 x 1024 pixels needs 4 MiB to decode, more than the budget of 1 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            working(c.file, 100, budget);
            // Reached only when nothing was thrown. The failure is recorded without throwing, so
            // the remaining cases still run.
            ADD_FAILURE() << "not refused";
        } catch (const DecodeError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Within the budget the same file is read.
        const WorkingPicture got = working(c.file, 100);
        EXPECT_EQ(got.image.width, 100u);
        EXPECT_EQ(got.fullSize.width, 1024u);
    }
    // Formats decoded whole are held to the budget from their headers, before
    // anything is decoded: a GIF and a BMP claiming 2048 x 1024 pixels.
    std::string gif = std::string("GIF89a") + std::string("\x00\x08\x00\x04", 4) + std::string(16, '\0');
    std::string bmp(54, '\0');
    // The BMP fields are little-endian: 0x08 in the second byte of the width is 2048, and 0x04 in
    // that of the height is 1024.
    bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40, bmp[19] = 0x08, bmp[23] = 0x04, bmp[26] = 1, bmp[28] = 24;
    for (const auto& c : {std::make_pair(std::string("GIF"), gif), std::make_pair(std::string("BMP"), bmp)}) {
        SCOPED_TRACE(c.first);
        try {
            working(c.second, 100, budget);
            ADD_FAILURE() << "not refused";
        } catch (const DecodeError& e) {
            // Neither file holds the pixels it claims, so this message can only come from a check
            // on the header. 2048 x 1024 pixels at 4 bytes each are the 8 MiB.
            EXPECT_EQ(std::string(e.what()),
                      c.first + " of 2048 x 1024 pixels needs 8 MiB to decode, more than the budget of 1 MiB");
        }
    }
    // A baseline JPEG and a plain PNG of that size stream within the small budget.
    EXPECT_EQ(working(patternJpeg(1024, 1024, false), 100, budget).image.width, 100u);
    // The same kind and size as the refused PNG, so interlacing alone decides between refusal and
    // success.
    EXPECT_EQ(working(patternPng({"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false}, 1024, 1024), 100, budget).image.width,
              100u);
}

TEST(WorkingPicture, OrientationTurnsThePictureAndTheWorkingSize)
{
    namespace fx = primova_image_test;
    const std::string jpeg = patternJpeg(160, 80, false);
    const std::string png = patternPng({"rgba8", PNG_COLOR_TYPE_RGBA, 8, false, false}, 160, 80);
    for (int orientation : {1, 3, 6, 8}) {
        SCOPED_TRACE(orientation);
        // EXIF orientations 5 to 8 include a quarter turn and so exchange width and height: 160 x
        // 80 becomes 80 x 160, and the working size 20 x 40.
        const bool swap = orientation >= 5;
        const std::string turnedJpeg = fx::withJpegExif(jpeg, fx::exifBlock(orientation));
        const std::string turnedPng = fx::withPngExif(png, fx::exifBlock(orientation, false, false));
        for (const std::string* file : {&turnedJpeg, &turnedPng}) {
            // The reference does no turning itself, so it relies on decodeImage returning the
            // picture already upright.
            const WorkingPicture expected = wholeThenResized(*file, 40);
            const WorkingPicture got = working(*file, 40);
            EXPECT_EQ(got.fullSize.width, swap ? 80u : 160u);
            EXPECT_EQ(got.fullSize.height, swap ? 160u : 80u);
            ASSERT_EQ(got.image.width, swap ? 20u : 40u);
            ASSERT_EQ(got.image.height, swap ? 40u : 20u);
            int largest = 0;
            // The address tells the PNG from the JPEG, which is why the loop goes over pointers
            // and not copies.
            if (file == &turnedPng)
                EXPECT_EQ(got.image.pixels, expected.image.pixels); // decoded whole when turned
            else
                EXPECT_LT(meanDifference(got.image, expected.image, &largest), 1.5);
        }
    }
}

} // namespace
