// SPDX-License-Identifier: MIT
// Bitmaps, blending, copying and clipping of runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <primova/primova.h>

using namespace primova;

namespace {

// Checks how Bitmap stores and shares pixels, and how runs of pixels are blended, copied and
// clipped. The helper flattens colours into r, g, b, a bytes that a Bitmap can wrap without
// copying, so the returned vector has to outlive the bitmaps that view it. The run tests build
// small bitmaps, pass Scanline lists given as row, first column, last column (both ends included),
// and read single pixels back.
std::vector<std::uint8_t> store(std::initializer_list<rgba> pixels)
{
    std::vector<std::uint8_t> bytes;
    for (rgba p : pixels)
        bytes.insert(bytes.end(), {p.r, p.g, p.b, p.a});
    return bytes;
}

} // namespace

TEST(Bitmap, ColourConstructorFillsItsOwnStore)
{
    const rgba color{1, 2, 3, 4};
    Bitmap bitmap(2, 1, color);
    EXPECT_EQ(bitmap.size(), 8u);
    EXPECT_EQ(bitmap.pixels(), 2u);
    EXPECT_EQ(bitmap.getPixel(0, 0), color);
    EXPECT_EQ(bitmap.getPixel(1, 0), color);
}

TEST(Bitmap, CopiesShareTheStoreAndOutliveTheOriginal)
{
    std::vector<std::uint8_t> bytes = store({{1, 2, 3, 4}, {5, 6, 7, 8}});
    Bitmap view(2, 1, bytes.data());
    EXPECT_EQ(view.getPixel(1, 0), (rgba{5, 6, 7, 8}));
    Bitmap copy = view;
    // Writing through the copy must show up both in view and in the vector, which proves that
    // neither construction nor copying duplicated the bytes.
    copy.setPixel(0, 0, rgba{9, 9, 9, 9});
    EXPECT_EQ(view.getPixel(0, 0), (rgba{9, 9, 9, 9}));
    EXPECT_EQ(bytes[0], 9);

    // An owned store lives as long as its last copy.
    Bitmap* owned = new Bitmap(3, 3, rgba{7, 7, 7, 7});
    Bitmap survivor = *owned;
    delete owned;
    survivor.setPixel(2, 2, rgba{1, 1, 1, 1});
    EXPECT_EQ(survivor.getPixel(0, 0), (rgba{7, 7, 7, 7}));
    EXPECT_EQ(survivor.getPixel(2, 2), (rgba{1, 1, 1, 1}));
}

TEST(Bitmap, RefusesSizesWhoseByteCountDoesNotFit32Bits)
{
    // Four bytes stand in for stores of gigabytes, so the size check has to work from the
    // dimensions alone, without reading pixels.
    std::uint8_t dummy[4] = {};
    EXPECT_THROW(Bitmap(65536, 16384, dummy), std::length_error);   // exactly 2^32 bytes
    // The product is 40000000000 bytes; cut to 32 bits it would be 1345294336 and look acceptable,
    // so the check needs wider arithmetic.
    EXPECT_THROW(Bitmap(100000, 100000, rgba{0, 0, 0, 0}), std::length_error);
    EXPECT_NO_THROW(Bitmap(65535, 16384, dummy));                    // just below
}

TEST(Rgba, EqualityLooksAtEveryChannel)
{
    EXPECT_NE((rgba{1, 2, 3, 4}), (rgba{1, 2, 3, 5}));
    EXPECT_EQ((rgba{1, 2, 3, 4}), (rgba{1, 2, 3, 4}));
    EXPECT_NE(Scanline(1, 2, 3), Scanline(1, 2, 4));
    EXPECT_EQ(Scanline(1, 2, 3), Scanline(1, 2, 3));
}

struct BlendCase {
    rgba color, before, after;
};

TEST(DrawLines, BlendsInFixedPoint)
{
    // Exact results are pinned: 200 over 255 at alpha 128 is about 227.4 in real arithmetic, yet
    // 228 is expected, so a floating-point rewrite would fail. In the third case the old colour
    // still counts although its alpha is 0: 100.4 + 10 * 127 / 255 gives 105.
    const BlendCase cases[] = {
        {{200, 100, 50, 128}, {0, 0, 0, 255}, {100, 50, 25, 255}},
        {{200, 100, 50, 128}, {255, 255, 255, 255}, {228, 177, 152, 255}},
        {{200, 100, 50, 128}, {10, 20, 30, 0}, {105, 60, 40, 128}},
        {{255, 255, 255, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {{12, 34, 56, 0}, {9, 8, 7, 6}, {9, 8, 7, 6}},
        {{12, 34, 56, 255}, {9, 8, 7, 6}, {12, 34, 56, 255}},
    };
    for (const BlendCase& c : cases) {
        Bitmap bitmap(1, 1, c.before);
        drawLines(bitmap, c.color, {Scanline(0, 0, 0)});
        EXPECT_EQ(bitmap.getPixel(0, 0), c.after) << int(c.color.a);
    }
}

TEST(DrawLines, VisitsRunsInOrderAndBlendsRepeatsTwice)
{
    Bitmap bitmap(4, 2, rgba{0, 0, 0, 255});
    // Column 2 is covered by two runs, so red goes 0, 100, 150. The last run starts after it ends
    // and must draw nothing.
    drawLines(bitmap, rgba{200, 100, 50, 128}, {Scanline(0, 1, 2), Scanline(0, 2, 2), Scanline(1, 3, 1)});
    EXPECT_EQ(bitmap.getPixel(0, 0), (rgba{0, 0, 0, 255}));
    EXPECT_EQ(bitmap.getPixel(1, 0), (rgba{100, 50, 25, 255}));
    EXPECT_EQ(bitmap.getPixel(2, 0), (rgba{150, 75, 37, 255}));
    for (std::uint32_t x = 0; x < 4; ++x)
        EXPECT_EQ(bitmap.getPixel(x, 1), (rgba{0, 0, 0, 255}));
}

TEST(CopyLines, CopiesOnlyTheRuns)
{
    Bitmap source(3, 2, rgba{1, 2, 3, 4});
    Bitmap destination(3, 2, rgba{0, 0, 0, 0});
    // Runs may come in any row order, and the reversed run 2 to 1 on row 0 copies nothing.
    copyLines(destination, source, {Scanline(1, 1, 2), Scanline(0, 2, 1)});
    EXPECT_EQ(destination.getPixel(0, 1), (rgba{0, 0, 0, 0}));
    EXPECT_EQ(destination.getPixel(1, 1), (rgba{1, 2, 3, 4}));
    EXPECT_EQ(destination.getPixel(2, 1), (rgba{1, 2, 3, 4}));
    EXPECT_EQ(destination.getPixel(1, 0), (rgba{0, 0, 0, 0}));
    copyLines(destination, source, {});
    drawLines(destination, rgba{255, 255, 255, 255}, {});
    EXPECT_EQ(destination.getPixel(0, 0), (rgba{0, 0, 0, 0}));
}

TEST(TrimScanlines, ClipsClampsAndKeepsOrder)
{
    const std::vector<Scanline> input = {Scanline(5, -10, 3),  Scanline(100, 0, 5), Scanline(5, -10, -3),
                                         Scanline(-1, 0, 5),   Scanline(5, 7, 6),   Scanline(5, 120, 130),
                                         Scanline(99, 10, 20)};
    // Rows -1 and 100 are dropped, as is the reversed run 7 to 6. Runs wholly beside the image are
    // not dropped but collapse onto the nearest edge column: -10 to -3 becomes 0 to 0, and 120 to
    // 130 becomes 99 to 99.
    const std::vector<Scanline> expected = {Scanline(5, 0, 3), Scanline(5, 0, 0), Scanline(5, 99, 99),
                                            Scanline(99, 10, 20)};
    EXPECT_EQ(trimScanlines(input, 0, 0, 100, 100), expected);
    EXPECT_TRUE(trimScanlines({}, 0, 0, 100, 100).empty());
}
