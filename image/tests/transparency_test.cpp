// SPDX-License-Identifier: MIT
// transparency_test.cpp - premultiplying for the search, and back.
#include <gtest/gtest.h>

#include <cstdint>

#include <primova/image/transparency.h>

using primova::image::RgbaImage;

// Builds a picture whose row is the alpha and whose column is the red value, so each pair of the
// two occurs once, then takes it through premultiplyAlpha, unpremultiplyAlpha and premultiplyAlpha
// again. Red and alpha are checked against the formula, green and blue only through the final
// comparison. The last lines cover an empty picture and the two ends of the alpha range.
TEST(Transparency, PremultipliesAndComesBackExactly)
{
    // Every colour value at every alpha.
    RgbaImage image(256, 256);
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t c = 0; c < 256; ++c) {
            std::uint8_t* p = &image.pixels[(std::size_t{a} * 256 + c) * 4];
            p[0] = std::uint8_t(c), p[1] = std::uint8_t(255 - c), p[2] = std::uint8_t(c / 2), p[3] = std::uint8_t(a);
        }
    EXPECT_TRUE(primova::image::hasTransparency(image));
    RgbaImage premultiplied = image;
    primova::image::premultiplyAlpha(premultiplied);
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t c = 0; c < 256; ++c) {
            const std::uint8_t* p = &premultiplied.pixels[(std::size_t{a} * 256 + c) * 4];
            // Adding 127 before dividing rounds to the nearest value: 5 at alpha 77 gives (385 +
            // 127) / 255 = 2, where plain truncation would give 1.
            ASSERT_EQ(p[0], (c * a + 127) / 255) << c << " at alpha " << a;
            ASSERT_EQ(p[3], a);
            if (a == 255) {
                ASSERT_EQ(p[0], c); // opaque pictures are unchanged
            }
        }
    // Straight again, then premultiplied again: the same search picture.
    RgbaImage straight = premultiplied;
    primova::image::unpremultiplyAlpha(straight);
    RgbaImage again = straight;
    primova::image::premultiplyAlpha(again);
    // The original colours cannot be compared here, since low alphas merge them: at alpha 1, red 0
    // to 127 becomes 0 and 128 to 255 becomes 1.
    EXPECT_EQ(again.pixels, premultiplied.pixels);

    EXPECT_FALSE(primova::image::hasTransparency(RgbaImage(0, 0)));
    EXPECT_EQ(primova::image::premultiplied({200, 100, 50, 0}), (primova::rgba{0, 0, 0, 0}));
    EXPECT_EQ(primova::image::premultiplied({200, 100, 50, 255}), (primova::rgba{200, 100, 50, 255}));
}
