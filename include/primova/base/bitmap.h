// SPDX-License-Identifier: MIT
// primova/base/bitmap.h - an RGBA image view.
//
// A Bitmap is width x height pixels, rows top first, each pixel the four
// bytes r, g, b, a. Copies share the pixel store.
//
// Bitmap(w, h, data) views a caller's store, which must outlive every copy;
// the bitmap never releases it. Bitmap(w, h, color) allocates its own store,
// shared by all copies and released with the last of them.
//
// Both constructors throw std::length_error when w * h * 4 does not fit in
// 32 bits, since every index is formed in 32-bit arithmetic.
//
// getPixel/setPixel do not check coordinates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <primova/base/rgba.h>
#include <primova/export.h>

namespace primova {

class PRIMOVA_API Bitmap {
public:
    Bitmap(std::uint32_t w, std::uint32_t h, std::uint8_t* data);
    Bitmap(std::uint32_t w, std::uint32_t h, rgba color);

    std::uint32_t getWidth() const { return m_width; }
    std::uint32_t getHeight() const { return m_height; }
    // Bytes in the store: width * height * 4.
    std::size_t size() const { return static_cast<std::uint32_t>(m_width * m_height * 4u); }
    // Number of pixels: width * height.
    std::size_t pixels() const { return static_cast<std::uint32_t>(m_width * m_height); }

    rgba getPixel(std::uint32_t x, std::uint32_t y) const
    {
        const std::uint8_t* p = m_data + (x + y * m_width) * 4u;
        return rgba{p[0], p[1], p[2], p[3]};
    }
    void setPixel(std::uint32_t x, std::uint32_t y, rgba color)
    {
        std::uint8_t* p = m_data + (x + y * m_width) * 4u;
        p[0] = color.r;
        p[1] = color.g;
        p[2] = color.b;
        p[3] = color.a;
    }
    void fill(rgba color);

    // First byte of the pixel store.
    std::uint8_t* data() const { return m_data; }

private:
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint8_t* m_data;
    std::shared_ptr<std::uint8_t[]> m_owner; // set only for stores the bitmap allocated
};

} // namespace primova
