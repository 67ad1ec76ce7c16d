// SPDX-License-Identifier: MIT
// quantize_test.cpp - the median-cut palette: exact colours when they fit,
// the requested size and a bounded error when they do not, and the same
// palette for the same pixels in any order on any machine.
#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <primova/image/quantize.h>

using namespace primova::image;

namespace {

int channel(std::uint32_t colour, int c)
{
    return static_cast<int>(colour >> (16 - 8 * c) & 0xffu);
}

int worstError(const Palette& palette, const std::vector<std::uint32_t>& colours)
{
    int worst = 0;
    for (std::uint32_t colour : colours) {
        const std::uint32_t mapped = palette.colour(palette.indexOf(colour));
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(channel(mapped, c) - channel(colour, c)));
    }
    return worst;
}

// Every 17th level of each channel: 4096 colours, evenly spread.
std::vector<std::uint32_t> cube()
{
    std::vector<std::uint32_t> colours;
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17)
                colours.push_back(packRgb(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)));
    return colours;
}

std::uint64_t fnv1a(const Palette& palette)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < palette.size(); ++i)
        for (int shift : {16, 8, 0}) {
            hash ^= palette.colour(i) >> shift & 0xffu;
            hash *= 1099511628211ull;
        }
    return hash;
}

TEST(Palette, KeepsEveryColourExactlyWhenTheyFit)
{
    struct Case {
        const char* name;
        std::size_t colours, maxColours;
    };
    for (const Case& c : {Case{"one colour", 1, 1}, Case{"ten of ten", 10, 10}, Case{"ten of 255", 10, 255},
                          Case{"256 of 256", 256, 256}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> distinct, sample;
        for (std::size_t i = 0; i < c.colours; ++i)
            distinct.push_back(std::uint32_t(i * 0x010307u * 37u) & 0xffffffu);
        // Each repeated a different number of times, in no order.
        for (std::size_t i = 0; i < c.colours; ++i)
            sample.insert(sample.end(), 1 + i % 5, distinct[(i * 7) % c.colours]);
        const Palette palette(sample, c.maxColours);
        EXPECT_TRUE(palette.exact());
        ASSERT_EQ(palette.size(), c.colours);
        for (std::uint32_t colour : distinct)
            EXPECT_EQ(palette.colour(palette.indexOf(colour)), colour);
    }
}

TEST(Palette, MedianCutGivesTheSizeAskedForWithABoundedError)
{
    struct Case {
        std::size_t maxColours;
        // Half the side of the boxes an even cut makes, and no more: 8 boxes
        // of 8 levels a side (7 steps of 17, half of it rounded), 64 of 4,
        // and 256 of 2 x 2 x 4.
        int worst;
    };
    const std::vector<std::uint32_t> colours = cube();
    for (const Case& c : {Case{8, 60}, Case{64, 26}, Case{255, 26}, Case{256, 26}}) {
        SCOPED_TRACE(c.maxColours);
        const Palette palette(colours, c.maxColours);
        EXPECT_FALSE(palette.exact());
        EXPECT_EQ(palette.size(), c.maxColours);
        for (std::uint32_t colour : colours)
            EXPECT_LT(palette.indexOf(colour), palette.size());
        EXPECT_LE(worstError(palette, colours), c.worst);
    }
}

TEST(Palette, HeavierColoursGetTheirOwnEntries)
{
    // A grey ramp, with three colours making up most of the pixels: those
    // three are kept exactly even in a palette of eight.
    std::vector<std::uint32_t> sample;
    for (int v = 0; v < 256; ++v)
        sample.push_back(packRgb(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)));
    const std::vector<std::uint32_t> heavy = {packRgb(200, 10, 10), packRgb(10, 200, 10), packRgb(10, 10, 200)};
    for (std::uint32_t colour : heavy)
        sample.insert(sample.end(), 5000, colour);
    const Palette palette(sample, 8);
    for (std::uint32_t colour : heavy)
        EXPECT_EQ(palette.colour(palette.indexOf(colour)), colour);
}

TEST(Palette, TheSamePixelsInAnyOrderGiveTheSamePalette)
{
    std::vector<std::uint32_t> sample;
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i)
        sample.push_back(random() & 0xffffffu);
    const Palette first(sample, 255);
    std::shuffle(sample.begin(), sample.end(), random);
    const Palette second(sample, 255);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first.colour(i), second.colour(i));
    for (std::size_t i = 0; i < sample.size(); i += 97)
        EXPECT_EQ(first.indexOf(sample[i]), second.indexOf(sample[i]));
    // Pinned, so that a change of the cut shows here rather than as other
    // GIF bytes.
    EXPECT_EQ(fnv1a(Palette(cube(), 100)), 3994359000115494541u);
}

TEST(Palette, RefusesSizesAGifCannotHold)
{
    EXPECT_THROW(Palette({1, 2, 3}, 0), std::invalid_argument);
    EXPECT_THROW(Palette({1, 2, 3}, 257), std::invalid_argument);
}

} // namespace
