// SPDX-License-Identifier: MIT
// resize.cpp - separable tent-filter resampling on alpha-weighted colours.
#include <primova/image/resize.h>

#include <primova/session/session.h>

#include "resample_p.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace primova::image {

// Picks output sizes and resamples pictures one axis at a time. computeTaps works out which source
// pixels feed each output pixel, resampleRow applies that across a row on colours multiplied by
// alpha, and finishRow divides the alpha out again. resizeImage stores all horizontally resampled
// rows before summing downwards, while RowResizer, after start, sums as addRow receives rows. Both
// must add the same products in the same order, or their bytes may differ.
Size fitLongerSide(Size size, std::uint32_t longerSide)
{
    // The size rule of every front end's render.
    Size fitted{0, 0};
    primova::session::fittedSize(size.width, size.height, longerSide, fitted.width, fitted.height);
    return fitted;
}

namespace {

// Halves round away from zero, so 127.5 becomes 128. The clamp comes before the cast because
// converting a double outside the byte's range is undefined.
std::uint8_t toByte(double v)
{
    return static_cast<std::uint8_t>(std::min(255.0, std::max(0.0, std::round(v))));
}

} // namespace

std::vector<Taps> computeTaps(std::uint32_t inSize, std::uint32_t outSize)
{
    const double scale = static_cast<double>(inSize) / outSize;
    // Shrinking widens the tent so that no source pixel is skipped; enlarging keeps it at one
    // source pixel either side, which is linear interpolation.
    const double support = std::max(1.0, scale);
    std::vector<Taps> taps(outSize);
    for (std::uint32_t i = 0; i < outSize; ++i) {
        const double center = (i + 0.5) * scale;
        const auto lo = static_cast<std::int64_t>(std::floor(center - support));
        const auto hi = static_cast<std::int64_t>(std::ceil(center + support));
        // Taps beyond the edges are dropped, and the division by total makes up for their share.
        // Neither limit decreases as i grows, which RowResizer relies on.
        const std::int64_t first = std::max<std::int64_t>(lo, 0);
        const std::int64_t last = std::min<std::int64_t>(hi, static_cast<std::int64_t>(inSize) - 1);
        Taps& t = taps[i];
        t.first = static_cast<std::uint32_t>(first);
        double total = 0.0;
        for (std::int64_t x = first; x <= last; ++x) {
            const double w = std::max(0.0, 1.0 - std::fabs((x + 0.5 - center) / support));
            t.weights.push_back(w);
            total += w;
        }
        if (total <= 0.0) { // cannot happen with support >= 1, but stay safe
            t.weights.assign(1, 1.0);
            t.first = static_cast<std::uint32_t>(std::min<std::int64_t>(std::max<std::int64_t>(
                static_cast<std::int64_t>(center), 0), static_cast<std::int64_t>(inSize) - 1));
            total = 1.0;
        }
        for (double& w : t.weights)
            w /= total;
    }
    return taps;
}

void resampleRow(const std::uint8_t* in, const std::vector<Taps>& across, double* out, std::uint32_t outWidth)
{
    for (std::uint32_t x = 0; x < outWidth; ++x) {
        const Taps& t = across[x];
        double r = 0, g = 0, b = 0, a = 0;
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
            const std::uint8_t* p = in + (std::size_t{t.first} + k) * 4;
            // Weighting by alpha keeps the colour hidden in a transparent pixel out of the result.
            const double wa = t.weights[k] * p[3];
            r += wa * p[0];
            g += wa * p[1];
            b += wa * p[2];
            a += wa;
        }
        out[x * 4 + 0] = r;
        out[x * 4 + 1] = g;
        out[x * 4 + 2] = b;
        out[x * 4 + 3] = a;
    }
}

void finishRow(const double* sums, std::uint32_t width, std::uint8_t* out)
{
    for (std::uint32_t x = 0; x < width; ++x) {
        const double r = sums[x * 4 + 0], g = sums[x * 4 + 1], b = sums[x * 4 + 2], a = sums[x * 4 + 3];
        // Equal parts of opaque red and full transparency give r = 32512.5 and a = 127.5, so red
        // comes back as 255, not darkened. With no alpha there is nothing to divide by.
        if (a > 0.0) {
            out[x * 4 + 0] = toByte(r / a);
            out[x * 4 + 1] = toByte(g / a);
            out[x * 4 + 2] = toByte(b / a);
        } else {
            out[x * 4 + 0] = out[x * 4 + 1] = out[x * 4 + 2] = 0;
        }
        out[x * 4 + 3] = toByte(a);
    }
}

RgbaImage resizeImage(const RgbaImage& image, std::uint32_t width, std::uint32_t height)
{
    // Resampling at equal sizes would give each pixel weight 1, but finishRow would still zero the
    // colours under zero alpha; returning early keeps them.
    if (width == image.width && height == image.height)
        return image;

    // Horizontal pass into alpha-weighted channels (r*a, g*a, b*a, a).
    const std::vector<Taps> across = computeTaps(image.width, width);
    std::vector<double> rows(std::size_t{width} * image.height * 4);
    for (std::uint32_t y = 0; y < image.height; ++y)
        resampleRow(image.pixels.data() + std::size_t{y} * image.width * 4, across,
                    rows.data() + std::size_t{y} * width * 4, width);

    // Vertical pass, then back to straight alpha.
    const std::vector<Taps> down = computeTaps(image.height, height);
    RgbaImage result(width, height);
    std::vector<double> sums(std::size_t{width} * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        const Taps& t = down[y];
        for (std::uint32_t x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const double* p = rows.data() + ((std::size_t{t.first} + k) * width + x) * 4;
                const double w = t.weights[k];
                r += w * p[0];
                g += w * p[1];
                b += w * p[2];
                a += w * p[3];
            }
            sums[x * 4 + 0] = r;
            sums[x * 4 + 1] = g;
            sums[x * 4 + 2] = b;
            sums[x * 4 + 3] = a;
        }
        finishRow(sums.data(), width, result.pixels.data() + std::size_t{y} * width * 4);
    }
    return result;
}

void RowResizer::start(std::uint32_t inWidth, std::uint32_t inHeight, std::uint32_t outWidth, std::uint32_t outHeight)
{
    m_copy = inWidth == outWidth && inHeight == outHeight;
    m_inWidth = inWidth;
    m_outWidth = outWidth;
    m_outHeight = outHeight;
    m_row = 0;
    m_nextOpen = 0;
    m_open.clear();
    m_result = RgbaImage(outWidth, outHeight);
    if (m_copy)
        return;
    m_across = computeTaps(inWidth, outWidth);
    m_down = computeTaps(inHeight, outHeight);
    m_line.assign(std::size_t{outWidth} * 4, 0.0);
}

void RowResizer::addRow(const std::uint8_t* rgba)
{
    // The row number comes only from this counter, so rows must arrive top first, once each.
    const std::uint32_t y = m_row++;
    if (m_copy) {
        std::copy(rgba, rgba + std::size_t{m_inWidth} * 4, m_result.pixels.data() + std::size_t{y} * m_inWidth * 4);
        return;
    }
    resampleRow(rgba, m_across, m_line.data(), m_outWidth);
    // Output rows open in order as their first source row arrives; their
    // source ranges only move down, so they also finish in order.
    while (m_nextOpen < m_outHeight && m_down[m_nextOpen].first <= y) {
        m_open.push_back({m_nextOpen, std::vector<double>(std::size_t{m_outWidth} * 4, 0.0)});
        ++m_nextOpen;
    }
    for (OpenRow& open : m_open) {
        const Taps& t = m_down[open.y];
        // Cannot wrap below zero, since a row opens only once its first tap is at or above y.
        const std::size_t k = y - t.first;
        if (k >= t.weights.size())
            continue;
        const double w = t.weights[k];
        double* s = open.sums.data();
        for (std::size_t i = 0, n = open.sums.size(); i < n; ++i)
            s[i] += w * m_line[i];
    }
    // A row is done when y is its last tap, even one of weight 0. When enlarging, several output
    // rows can end on the same source row, hence the loop.
    while (!m_open.empty() && m_down[m_open.front().y].first + m_down[m_open.front().y].weights.size() == std::size_t{y} + 1) {
        finishRow(m_open.front().sums.data(), m_outWidth,
                  m_result.pixels.data() + std::size_t{m_open.front().y} * m_outWidth * 4);
        m_open.pop_front();
    }
}

} // namespace primova::image
