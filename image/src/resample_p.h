// SPDX-License-Identifier: MIT
// resample_p.h - the pieces of resizeImage, shared with the decoders that
// resize a picture row by row as they decode it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include <primova/image/image.h>

namespace primova::image {

// The source pixels and normalised weights that make one output pixel along
// one axis.
struct Taps {
    std::uint32_t first = 0;
    std::vector<double> weights;
};

std::vector<Taps> computeTaps(std::uint32_t inSize, std::uint32_t outSize);

// One row through the horizontal pass, into alpha-weighted channels
// (r*a, g*a, b*a, a), out.size() / 4 pixels.
void resampleRow(const std::uint8_t* in, const std::vector<Taps>& across, double* out, std::uint32_t outWidth);

// One output row from its finished vertical sums, back to straight alpha.
void finishRow(const double* sums, std::uint32_t width, std::uint8_t* out);

// resizeImage fed one source row at a time, top first, holding only the
// vertical sums of the few output rows a source row reaches. Every sum is
// made with the same operations in the same order as resizeImage, so the
// result is exactly the same bytes.
class RowResizer {
public:
    RowResizer() = default;
    void start(std::uint32_t inWidth, std::uint32_t inHeight, std::uint32_t outWidth, std::uint32_t outHeight);
    void addRow(const std::uint8_t* rgba);
    // All inHeight rows must have been added.
    RgbaImage take() { return std::move(m_result); }

private:
    struct OpenRow {
        std::uint32_t y;
        std::vector<double> sums;
    };
    bool m_copy = false;
    std::uint32_t m_inWidth = 0, m_outWidth = 0, m_outHeight = 0;
    std::uint32_t m_row = 0;     // the next source row
    std::uint32_t m_nextOpen = 0; // the next output row to open
    std::vector<Taps> m_across, m_down;
    std::vector<double> m_line;
    std::deque<OpenRow> m_open;
    RgbaImage m_result;
};

} // namespace primova::image
