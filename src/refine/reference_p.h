// SPDX-License-Identifier: MIT
// reference_p.h - the refine pass's sums and colour refit written out
// plainly, pixel by pixel in double precision, for the tests to hold the
// fast forms against. Nothing in the library calls them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pixel/blend_p.h"
#include "refine/climbsums_p.h"
#include "refine/pieces_p.h"

namespace primova {
namespace reference {

// One shape as drawLines draws it: its runs, in order, and its colour.
struct DrawnShape {
    std::vector<Scanline> runs;
    rgba color;
};

// The picture: the start, then every shape's runs blended in order.
inline std::vector<std::uint8_t> drawShapes(const std::vector<std::uint8_t>& start, std::uint32_t width,
                                            const std::vector<DrawnShape>& shapes)
{
    std::vector<std::uint8_t> picture = start;
    for (const DrawnShape& shape : shapes) {
        const pixel::BlendTerms terms = pixel::makeBlendTerms(shape.color);
        for (const Scanline& run : shape.runs)
            for (std::int32_t x = run.x1; x <= run.x2; ++x)
                for (int k = 0; k < 4; ++k) {
                    std::uint8_t& v = picture[(std::size_t(run.y) * width + std::size_t(x)) * 4 + std::size_t(k)];
                    v = pixel::blendPlainChannel(v, terms.source[k], terms.aa);
                }
    }
    return picture;
}

// Every colour (and, for a flat start, the start colour within 0 .. its
// alpha) refit by projected Gauss-Seidel on the linear model of the blend,
// start first, each sweep over every pixel of the picture in double.
inline void refitColors(const std::vector<std::uint8_t>& target, std::vector<std::uint8_t> start, bool flatStart,
                        std::uint32_t width, std::uint32_t height, std::vector<DrawnShape>& shapes,
                        std::uint32_t sweeps)
{
    const std::size_t pixels = std::size_t(width) * height;
    const std::size_t n = shapes.size();
    // How often each shape lists each pixel.
    std::vector<std::vector<std::uint32_t>> times(n, std::vector<std::uint32_t>(pixels, 0));
    for (std::size_t i = 0; i < n; ++i)
        for (const Scanline& run : shapes[i].runs)
            for (std::int32_t x = run.x1; x <= run.x2; ++x)
                ++times[i][std::size_t(run.y) * width + std::size_t(x)];
    // weight[i][p]: the gain of shape i's colour on pixel p; startWeight[p]
    // the start's.
    std::vector<std::vector<double>> weight(n, std::vector<double>(pixels, 0.0));
    std::vector<double> startWeight(pixels, 1.0);
    for (std::size_t p = 0; p < pixels; ++p) {
        double through = 1.0;
        for (std::size_t i = n; i-- > 0;) {
            const double a = shapes[i].color.a;
            const double keep = 257.0 * (255.0 - a) / (256.0 * 255.0);
            const double gain = 257.0 * a / (256.0 * 255.0);
            for (std::uint32_t j = 0; j < times[i][p]; ++j) {
                weight[i][p] += gain * through;
                through *= keep;
            }
        }
        startWeight[p] = through;
    }
    std::vector<std::uint8_t> picture = drawShapes(start, width, shapes);
    std::vector<double> residual[3];
    for (int k = 0; k < 3; ++k) {
        residual[k].resize(pixels);
        for (std::size_t p = 0; p < pixels; ++p)
            residual[k][p] = double(target[p * 4 + std::size_t(k)]) - double(picture[p * 4 + std::size_t(k)]);
    }
    const auto step = [&](const std::vector<double>& w, std::uint8_t* channel, double limit) {
        double squares = 0.0;
        for (std::size_t p = 0; p < pixels; ++p)
            squares += w[p] * w[p];
        if (!(squares > 0.0))
            return;
        for (int k = 0; k < 3; ++k) {
            double sum = 0.0;
            for (std::size_t p = 0; p < pixels; ++p)
                sum += w[p] * residual[k][p];
            const double best = std::min(limit, std::max(0.0, std::floor(channel[k] + sum / squares + 0.5)));
            const double change = best - channel[k];
            channel[k] = static_cast<std::uint8_t>(best);
            for (std::size_t p = 0; p < pixels; ++p)
                residual[k][p] -= w[p] * change;
        }
    };
    for (std::uint32_t sweep = 0; sweep < sweeps; ++sweep) {
        if (flatStart) {
            std::uint8_t channel[3] = {start[0], start[1], start[2]};
            step(startWeight, channel, start[3]);
            for (std::size_t p = 0; p < pixels; ++p)
                for (int k = 0; k < 3; ++k)
                    start[p * 4 + std::size_t(k)] = channel[k];
        }
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t channel[3] = {shapes[i].color.r, shapes[i].color.g, shapes[i].color.b};
            step(weight[i], channel, 255.0);
            shapes[i].color.r = channel[0];
            shapes[i].color.g = channel[1];
            shapes[i].color.b = channel[2];
        }
    }
}

// The climb's sums for pieces drawn in c0 over the picture below (RGBA,
// width a row) with transmittance t and residual planes, from their
// definition: per pixel and channel E = R - t (V(U, c0) - U) with V the
// blend done `times` times, q = t g (1 + keep + ... + keep^(times - 1)).
// `size` gets the sum of the magnitudes of the terms of each sum, the scale
// of what rounding can do to it.
inline refine::ClimbSums climbSums(const std::vector<std::uint8_t>& below, const std::vector<double>* residual,
                                   const std::vector<double>& through, std::uint32_t width, bool alphaChannel,
                                   rgba c0, const std::vector<refine::Piece>& pieces, refine::ClimbSums& size)
{
    refine::ClimbSums out{};
    size = refine::ClimbSums{};
    const pixel::BlendTerms terms = pixel::makeBlendTerms(c0);
    const double gain = 257.0 * c0.a / (256.0 * 255.0);
    const double keep = 257.0 * (255.0 - c0.a) / (256.0 * 255.0);
    const int channels = alphaChannel ? 4 : 3;
    for (const refine::Piece& piece : pieces) {
        double series = 0.0, power = 1.0;
        for (std::uint32_t j = 0; j < piece.times; ++j) {
            series += power;
            power *= keep;
        }
        for (std::int32_t x = piece.x1; x <= piece.x2; ++x) {
            const std::size_t p = std::size_t(piece.y) * width + std::size_t(x);
            const double t = through[p];
            const double q = t * gain * series;
            out.sum[refine::SumQQ] += q * q;
            size.sum[refine::SumQQ] += q * q;
            for (int k = 0; k < channels; ++k) {
                std::uint8_t v = below[p * 4 + std::size_t(k)];
                for (std::uint32_t j = 0; j < piece.times; ++j)
                    v = pixel::blendPlainChannel(v, terms.source[k], terms.aa);
                const double r = residual[k][p];
                const double e = r - t * (double(v) - double(below[p * 4 + std::size_t(k)]));
                out.sum[refine::SumEE] += e * e - r * r;
                size.sum[refine::SumEE] += e * e + r * r;
                if (k < 3) {
                    out.sum[refine::SumQE + k] += q * e;
                    size.sum[refine::SumQE + k] += std::fabs(q * e);
                }
            }
        }
    }
    return out;
}

} // namespace reference
} // namespace primova
