// SPDX-License-Identifier: MIT
// bitmap.cpp - the RGBA image view and its own stores.
#include <primova/base/bitmap.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace primova {
namespace {

// Every index is formed in 32-bit arithmetic, so the byte count must fit.
void checkSize(std::uint32_t w, std::uint32_t h)
{
    if (std::uint64_t(w) * h * 4u > UINT32_MAX)
        throw std::length_error("primova::Bitmap: " + std::to_string(w) + " x " + std::to_string(h) +
                                " pixels need more than 4294967295 bytes");
}

} // namespace

Bitmap::Bitmap(std::uint32_t w, std::uint32_t h, std::uint8_t* data) : m_width(w), m_height(h), m_data(data)
{
    checkSize(w, h);
}

Bitmap::Bitmap(std::uint32_t w, std::uint32_t h, rgba color) : m_width(w), m_height(h), m_data(nullptr)
{
    checkSize(w, h);
    m_owner.reset(new std::uint8_t[std::size_t(w) * h * 4u]);
    m_data = m_owner.get();
    fill(color);
}

void Bitmap::fill(rgba color)
{
    const std::uint32_t n = static_cast<std::uint32_t>(size());
    for (std::uint32_t i = 0; i < n; i += 4) {
        m_data[i] = color.r;
        m_data[i + 1] = color.g;
        m_data[i + 2] = color.b;
        m_data[i + 3] = color.a;
    }
}

} // namespace primova
