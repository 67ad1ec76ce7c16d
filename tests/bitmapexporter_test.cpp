// SPDX-License-Identifier: MIT
// Raw RGBA bytes and 24-bit BMP file images.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <primova/exporter/bitmapexporter.h>

using namespace primova;

namespace {

// Checks the raw RGBA export and the 24-bit BMP export against hand-written bytes and a
// pixel-by-pixel walk. The two readers assemble little-endian fields from single bytes, so the
// checks do not depend on the host's byte order. The header helper covers the fields that padding
// does not affect, and leaves the file size at offset 2 and the image size at offset 34 to each
// test. Tests assert the total length before calling it, because a failed ASSERT inside the helper
// returns only from the helper.
std::uint32_t read32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // Starts at the most significant byte: 56 bf 02 00 is read as 02, then 02bf, then 02bf56,
    // which is 180054.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

std::uint16_t read16(const std::string& bytes, std::size_t at)
{
    // The casts matter where char is signed: a byte of 0x80 or more would otherwise sign-extend
    // and set the upper bits of the result.
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

// Every header field but the sizes, which the caller checks.
void expectFixedHeader(const std::string& bmp, std::uint32_t width, std::uint32_t height)
{
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // The same two letters as one little-endian number: 0x4d * 256 + 0x42 = 19778.
    EXPECT_EQ(read16(bmp, 0), 19778);
    EXPECT_EQ(read32(bmp, 6), 0u);
    // Pixels start right after the 14-byte file header and the 40-byte info header.
    EXPECT_EQ(read32(bmp, 10), 54u);
    EXPECT_EQ(read32(bmp, 14), 40u);
    EXPECT_EQ(read32(bmp, 18), width);
    EXPECT_EQ(read32(bmp, 22), height);
    EXPECT_EQ(read16(bmp, 26), 1);
    EXPECT_EQ(read16(bmp, 28), 24);
    EXPECT_EQ(read32(bmp, 30), 0u);
    for (std::size_t at = 38; at < 54; at += 4)
        EXPECT_EQ(read32(bmp, at), 0u) << "at offset " << at;
}

} // namespace

TEST(BitmapExporter, OnePixel)
{
    std::uint8_t store[] = {10, 20, 30, 40};
    const Bitmap bitmap(1, 1, store);
    EXPECT_EQ(exporter::exportBitmapData(bitmap), std::string("\x0a\x14\x1e\x28", 4));
    const std::string bmp = exporter::exportBMP(bitmap);
    // One row holds 3 colour bytes and 1 padding byte, so the file is 54 + 4 bytes.
    ASSERT_EQ(bmp.size(), 58u);
    expectFixedHeader(bmp, 1, 1);
    EXPECT_EQ(read32(bmp, 2), 58u);
    EXPECT_EQ(read32(bmp, 34), 4u);
    // Red and blue trade places and alpha 40 is dropped; the last byte is padding. The explicit
    // length keeps that zero byte, which would otherwise end the literal.
    EXPECT_EQ(bmp.substr(54), std::string("\x1e\x14\x0a\x00", 4));
}

TEST(BitmapExporter, RowsBottomUpAndRawDataTopDown)
{
    // 2 x 2: top row red, green; bottom row blue, white-ish.
    std::uint8_t store[] = {255, 0, 0, 1, 0, 255, 0, 2, 0, 0, 255, 3, 7, 8, 9, 4};
    const Bitmap bitmap(2, 2, store);
    EXPECT_EQ(exporter::exportBitmapData(bitmap), std::string(reinterpret_cast<char*>(store), sizeof store));
    const std::string bmp = exporter::exportBMP(bitmap);
    ASSERT_EQ(bmp.size(), 70u);
    expectFixedHeader(bmp, 2, 2);
    EXPECT_EQ(read32(bmp, 2), 70u);
    EXPECT_EQ(read32(bmp, 34), 16u);
    const std::string rows("\xff\x00\x00\x09\x08\x07\x00\x00"  // bottom row first, b g r, 2 bytes padding
                           "\x00\x00\xff\x00\xff\x00\x00\x00", // then the top row
                           16);
    EXPECT_EQ(bmp.substr(54), rows);
}

TEST(BitmapExporter, RowPaddingBySize)
{
    struct Case {
        std::uint32_t width, height, padding;
    };
    // The padding equals width modulo 4, since 3 * w + w % 4 is a multiple of 4: width 5 gives 15
    // + 1 = 16.
    const Case cases[] = {{1, 3, 1}, {2, 3, 2}, {3, 3, 3}, {4, 3, 0}, {5, 3, 1}, {30000, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        std::vector<std::uint8_t> store(std::size_t(c.width) * c.height * 4);
        // The factor 7 is odd, so any 256 consecutive bytes differ from one another and a swapped
        // channel cannot go unnoticed.
        for (std::size_t i = 0; i < store.size(); ++i)
            store[i] = static_cast<std::uint8_t>(i * 7 + 1);
        const Bitmap bitmap(c.width, c.height, store.data());
        const std::string bmp = exporter::exportBMP(bitmap);
        const std::uint32_t rowSize = 3 * c.width + c.padding;
        ASSERT_EQ(bmp.size(), 54u + rowSize * c.height);
        EXPECT_EQ(read32(bmp, 2), bmp.size());
        EXPECT_EQ(read32(bmp, 34), rowSize * c.height);
        for (std::uint32_t row = 0; row < c.height; ++row) {
            const std::size_t at = 54 + std::size_t(row) * rowSize;
            // File rows run from the bottom up: with height 3, file row 0 holds image row 2.
            const std::uint32_t y = c.height - 1 - row;
            for (std::uint32_t x = 0; x < c.width; ++x) {
                const rgba p = bitmap.getPixel(x, y);
                ASSERT_EQ(static_cast<std::uint8_t>(bmp[at + 3 * x]), p.b);
                ASSERT_EQ(static_cast<std::uint8_t>(bmp[at + 3 * x + 1]), p.g);
                ASSERT_EQ(static_cast<std::uint8_t>(bmp[at + 3 * x + 2]), p.r);
            }
            EXPECT_EQ(bmp.substr(at + 3 * c.width, c.padding), std::string(c.padding, '\0'));
        }
    }
    // The documented wide case.
    std::vector<std::uint8_t> wide(30000 * 2 * 4);
    const std::string bmp = exporter::exportBMP(Bitmap(30000, 2, wide.data()));
    EXPECT_EQ(read32(bmp, 2), 180054u);
    EXPECT_EQ(read32(bmp, 34), 180000u);
}

TEST(BitmapExporter, EmptyBitmapsGiveTheHeaderAlone)
{
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{0, 0}, {5, 0}, {0, 7}, {4294967295u, 0}};
    for (const auto& size : sizes) {
        // With a zero dimension there are no pixels to read, so a null store is enough. The header
        // must still record the other dimension unchanged, even 4294967295.
        const Bitmap bitmap(size.first, size.second, nullptr);
        EXPECT_EQ(exporter::exportBitmapData(bitmap), "");
        const std::string bmp = exporter::exportBMP(bitmap);
        ASSERT_EQ(bmp.size(), 54u);
        expectFixedHeader(bmp, size.first, size.second);
        EXPECT_EQ(read32(bmp, 2), 54u);
        EXPECT_EQ(read32(bmp, 34), 0u);
    }
}

TEST(BitmapExporter, AlphaNeverChangesTheBmp)
{
    std::uint8_t opaque[] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255};
    std::uint8_t clear[] = {1, 2, 3, 0, 4, 5, 6, 17, 7, 8, 9, 128};
    // The same colours with different alpha: the BMP files must be identical, while the raw
    // exports keep the fourth byte and differ.
    EXPECT_EQ(exporter::exportBMP(Bitmap(3, 1, opaque)), exporter::exportBMP(Bitmap(3, 1, clear)));
    EXPECT_NE(exporter::exportBitmapData(Bitmap(3, 1, opaque)), exporter::exportBitmapData(Bitmap(3, 1, clear)));
}

// Bitmaps whose store fits 32 bits but whose padded BMP does not: narrow
// images gain up to 3 padding bytes per row, more than the dropped alpha saves.
// The store is never read, so a dummy one does.
TEST(BitmapExporter, RefusesFilesBeyondTheThirtyTwoBitSizeFields)
{
    std::uint8_t dummy[4] = {};
    const std::pair<std::uint32_t, std::uint32_t> tooLarge[] = {
        {1, 1073741811u}, // 54 + 4 * h = 4294967298
        {1, 1073741823u}, // the tallest 1-wide bitmap
        {2, 536870911u},  // rowSize 8
        {3, 357913941u},  // rowSize 12
    };
    for (const auto& size : tooLarge) {
        // Built outside EXPECT_THROW because the bitmap itself must be accepted: 2 x 536870911
        // needs 4294967288 bytes, just within 32 bits. Only the export, 54 bytes longer, may
        // throw.
        const Bitmap bitmap(size.first, size.second, dummy);
        EXPECT_THROW(exporter::exportBMP(bitmap), std::length_error) << size.first << " x " << size.second;
    }
}
