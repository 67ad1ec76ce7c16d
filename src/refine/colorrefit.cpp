// SPDX-License-Identifier: MIT
// colorrefit.cpp - the weights of every shape's pixels and projected
// Gauss-Seidel over the colours.
//
// Each piece's weights are stored padded with zeros to a whole number of
// groups of eight, and the residual planes (three planes of one channel
// each, faster here than pixels of four channels) have room for a group
// past their last pixel, so every sum runs over whole groups (sweep_p.h).
// The start colour's moves are held apart from the residual: each shape's
// sum takes them off through its cross term (the sum of its weights times
// the start's), so a sweep over the shapes never has to touch the whole
// picture.
#include "refine/colorrefit_p.h"

#include <algorithm>
#include <cmath>

#include "pixel/plane_p.h"
#include "refine/kernelset_p.h"
#include "refine/sweep_p.h"

namespace primova {
namespace refine {
namespace {

constexpr std::size_t group = 8;

// Where each layer's and each piece's weights start in the flat list: the
// pixels of a layer, piece after piece, each piece padded.
struct Entries {
    std::vector<std::size_t> layer;      // n + 1
    std::vector<std::size_t> piece;      // every piece's first entry, layer after layer
    std::vector<std::size_t> firstPiece; // n + 1: index into piece
};

Entries entriesOf(const std::vector<Layer>& layers)
{
    Entries e;
    e.layer.push_back(0);
    e.firstPiece.push_back(0);
    std::size_t entry = 0;
    for (const Layer& layer : layers) {
        for (const Piece& p : layer.pieces) {
            e.piece.push_back(entry);
            entry += paddedLength(p);
        }
        e.layer.push_back(entry);
        e.firstPiece.push_back(e.piece.size());
    }
    return e;
}

// A piece's weights: the gain times what shows through from above, which
// then keeps only its share.
void weighPiece(float* __restrict through, float* __restrict out, std::size_t n, BlendWeights bw)
{
    for (std::size_t x = 0; x < n; ++x) {
        out[x] = through[x] * bw.gain;
        through[x] = through[x] * bw.keep;
    }
}

// Weights of every entry and of the start, one pass from the last layer to
// the first in bands of rows (a pixel's weights depend on its own column of
// layers only).
void computeWeights(const Canvas& canvas, const std::vector<Layer>& layers, const Entries& entries, Team& team,
                    std::vector<float>& weights, std::vector<float>& startWeights)
{
    const std::uint32_t w = canvas.width;
    weights.assign(entries.layer.back(), 0.0f);
    startWeights.assign(canvas.pixels() + group, 0.0f);
    const Bands bands = bandsOf(canvas.height, team);
    team.forEach(bands.count, [&](std::uint32_t band, std::uint32_t) {
        const std::int32_t y0 = bands.first(band), y1 = bands.last(band);
        float* through = startWeights.data();
        std::fill(through + std::size_t(y0) * w, through + std::size_t(y1) * w, 1.0f);
        for (std::size_t i = layers.size(); i-- > 0;) {
            team.checkStop();
            const Layer& layer = layers[i];
            const BlendWeights once = blendWeights(layer.color.a, 1);
            const std::size_t base = entries.firstPiece[i];
            for (std::size_t j = firstOnRow(layer.pieces, y0); j < layer.pieces.size() && layer.pieces[j].y < y1;
                 ++j) {
                const Piece& p = layer.pieces[j];
                const BlendWeights bw = p.times == 1 ? once : blendWeights(layer.color.a, p.times);
                weighPiece(through + std::size_t(p.y) * w + std::size_t(p.x1),
                           weights.data() + entries.piece[base + j], pieceLength(p), bw);
            }
        }
    });
}

struct Residual {
    std::vector<float> plane[3];
};

void residualOf(const Canvas& canvas, const Rendering& drawn, Team& team, Residual& r)
{
    for (auto& p : r.plane)
        p.assign(canvas.pixels() + group, 0.0f);
    const Bands bands = bandsOf(canvas.height, team);
    team.forEach(bands.count, [&](std::uint32_t band, std::uint32_t) {
        const std::size_t from = std::size_t(bands.first(band)) * canvas.width;
        const std::size_t to = std::size_t(bands.last(band)) * canvas.width;
        for (int k = 0; k < 3; ++k)
            for (std::size_t i = from; i < to; ++i)
                r.plane[k][i] = static_cast<float>(std::int32_t(canvas.target.data[i * 4 + k]) -
                                                   std::int32_t(drawn.picture[i * 4 + k]));
    });
}

// A weighted fit: every residual and every share of a pixel times the
// root of its weight, which makes the least squares the weighted ones.
void weigh(const Canvas& canvas, const std::vector<Layer>& layers, const Entries& entries, std::vector<float>& weights,
           std::vector<float>& startWeights, Residual& residual)
{
    const std::size_t pixels = canvas.pixels();
    for (std::size_t i = 0; i < pixels; ++i) {
        startWeights[i] = startWeights[i] * canvas.root[i];
        for (auto& plane : residual.plane)
            plane[i] = plane[i] * canvas.root[i];
    }
    for (std::size_t i = 0; i < layers.size(); ++i) {
        for (std::size_t j = 0; j < layers[i].pieces.size(); ++j) {
            const Piece& p = layers[i].pieces[j];
            float* w = weights.data() + entries.piece[entries.firstPiece[i] + j];
            const float* root = canvas.root.data() + pixelOf(p, canvas.width);
            for (std::size_t x = 0; x < pieceLength(p); ++x)
                w[x] = w[x] * root[x];
        }
    }
}

// The sums of weight x residual over one layer's entries, per channel.
void layerSums(const Canvas& canvas, const Layer& layer, const float* weights, const Residual& residual,
               const SweepKernels& kernels, double* out)
{
    SweepLanes lanes{};
    const float* planes[3] = {residual.plane[0].data(), residual.plane[1].data(), residual.plane[2].data()};
    kernels.sums(layer.pieces.data(), layer.pieces.size(), canvas.width, weights, planes, lanes);
    for (int k = 0; k < 3; ++k)
        out[k] = laneTotal(lanes.lane[k]);
}

// The sum of weight x plane over one layer's entries.
double layerCross(const Canvas& canvas, const Layer& layer, const float* weights, const float* plane)
{
    float lane[group] = {};
    const float* w = weights;
    for (const Piece& p : layer.pieces) {
        const float* q = plane + pixelOf(p, canvas.width);
        const std::size_t n = paddedLength(p);
        for (std::size_t x = 0; x < n; x += group)
            for (std::size_t j = 0; j < group; ++j)
                lane[j] += w[x + j] * q[x + j];
        w += n;
    }
    return laneTotal(lane);
}

double planeProducts(const float* a, const float* b, std::size_t n)
{
    float lane[group] = {};
    std::size_t i = 0;
    for (; i + group <= n; i += group)
        for (std::size_t j = 0; j < group; ++j)
            lane[j] += a[i + j] * b[i + j];
    for (std::size_t j = 0; i + j < n; ++j)
        lane[j] += a[i + j] * b[i + j];
    return laneTotal(lane);
}

// sum of a[i] * b[i] over two whole planes, in blocks of a fixed size added
// up in order (so that the float lanes stay short).
double wholeSum(const float* a, const float* b, std::size_t size)
{
    constexpr std::size_t block = 16384;
    double sum = 0.0;
    for (std::size_t from = 0; from < size; from += block)
        sum += planeProducts(a + from, b + from, std::min(block, size - from));
    return sum;
}

// The start weights times the residual's channels over the whole picture,
// in blocks of a fixed size added up in order.
void startSums(const std::vector<float>& weights, const Residual& residual, std::size_t pixels, double* out)
{
    for (int k = 0; k < 3; ++k)
        out[k] = wholeSum(weights.data(), residual.plane[k].data(), pixels);
}

} // namespace

BlendWeights blendWeights(std::uint8_t alpha, std::uint32_t times)
{
    const float keep = static_cast<float>(257.0 * (255 - alpha) / (256.0 * 255.0));
    const float gain = static_cast<float>(257.0 * alpha / (256.0 * 255.0));
    float series = 0.0f, power = 1.0f;
    for (std::uint32_t j = 0; j < times; ++j) {
        series += power;
        power *= keep;
    }
    return {power, gain * series};
}

std::uint8_t bestChannel(std::uint8_t value, double weightedResidual, double squaredWeights, std::uint8_t limit)
{
    if (!(squaredWeights > 0.0))
        return value;
    const double best = std::floor(double(value) + weightedResidual / squaredWeights + 0.5);
    return static_cast<std::uint8_t>(std::min(double(limit), std::max(0.0, best)));
}

double colorMoveChange(rgba from, rgba to, const double* weightedResidual, double squaredWeights)
{
    const std::uint8_t a[3] = {from.r, from.g, from.b}, b[3] = {to.r, to.g, to.b};
    double change = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double x = double(std::int32_t(b[k]) - std::int32_t(a[k]));
        change += x * x * squaredWeights - 2.0 * x * weightedResidual[k];
    }
    return change;
}

rgba bestPaletteColor(rgba from, const double* weightedResidual, double squaredWeights,
                      const std::vector<rgba>& palette)
{
    const auto sameRgb = [](rgba a, rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    rgba best{palette[0].r, palette[0].g, palette[0].b, from.a};
    double lowest = colorMoveChange(from, best, weightedResidual, squaredWeights);
    for (std::size_t i = 1; i < palette.size(); ++i) {
        const rgba entry{palette[i].r, palette[i].g, palette[i].b, from.a};
        const double change = colorMoveChange(from, entry, weightedResidual, squaredWeights);
        // A tie keeps the colour the shape has, so that nothing moves for nothing.
        if (change < lowest || (change == lowest && sameRgb(entry, from) && !sameRgb(best, from))) {
            best = entry;
            lowest = change;
        }
    }
    return best;
}

ColorFit refitColors(const Canvas& canvas, const std::vector<Layer>& layers, const Rendering& drawn,
                     std::uint32_t sweeps, bool refitStart, const std::vector<rgba>& palette, Team& team)
{
    ColorFit fit;
    fit.startColor = canvas.startColor;
    for (const Layer& layer : layers)
        fit.colors.push_back(layer.color);
    const std::uint32_t n = std::uint32_t(layers.size());
    const Entries entries = entriesOf(layers);
    std::vector<float> weights, startWeights;
    computeWeights(canvas, layers, entries, team, weights, startWeights);
    Residual residual;
    residualOf(canvas, drawn, team, residual);
    if (!canvas.root.empty())
        weigh(canvas, layers, entries, weights, startWeights, residual);

    const bool start = refitStart && canvas.flatStart;
    std::vector<double> squares(n), cross(n, 0.0);
    for (std::uint32_t i = 0; i < n; ++i) {
        team.checkStop();
        const float* w = weights.data() + entries.layer[i];
        squares[i] = planeProducts(w, w, entries.layer[i + 1] - entries.layer[i]);
        if (start)
            cross[i] = layerCross(canvas, layers[i], w, startWeights.data());
    }
    const std::size_t pixels = canvas.pixels();
    const double startSquares = start ? wholeSum(startWeights.data(), startWeights.data(), pixels) : 0.0;
    // The start's moves so far, which the residual leaves out.
    double startMoved[3] = {0.0, 0.0, 0.0};
    const SweepKernels& kernels = activeRefineKernels().sweep;

    for (std::uint32_t sweep = 0; sweep < sweeps; ++sweep) {
        team.checkStop();
        if (start) {
            double sums[3];
            startSums(startWeights, residual, pixels, sums);
            std::uint8_t* channel[3] = {&fit.startColor.r, &fit.startColor.g, &fit.startColor.b};
            for (int k = 0; k < 3; ++k) {
                const double sum = sums[k] - startMoved[k] * startSquares;
                const std::uint8_t next = bestChannel(*channel[k], sum, startSquares, fit.startColor.a);
                startMoved[k] += double(std::int32_t(next) - std::int32_t(*channel[k]));
                *channel[k] = next;
            }
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            team.checkStop();
            const float* w = weights.data() + entries.layer[i];
            double sums[3];
            layerSums(canvas, layers[i], w, residual, kernels, sums);
            rgba& color = fit.colors[i];
            for (int k = 0; k < 3; ++k)
                sums[k] -= cross[i] * startMoved[k];
            rgba next = color;
            if (palette.empty()) {
                next.r = bestChannel(color.r, sums[0], squares[i], 255);
                next.g = bestChannel(color.g, sums[1], squares[i], 255);
                next.b = bestChannel(color.b, sums[2], squares[i], 255);
            } else {
                next = bestPaletteColor(color, sums, squares[i], palette);
            }
            const float change[3] = {static_cast<float>(std::int32_t(next.r) - std::int32_t(color.r)),
                                     static_cast<float>(std::int32_t(next.g) - std::int32_t(color.g)),
                                     static_cast<float>(std::int32_t(next.b) - std::int32_t(color.b))};
            const bool moved = !(next == color);
            color = next;
            for (int k = 0; k < 3 && moved; ++k)
                if (change[k] != 0.0f)
                    kernels.move(layers[i].pieces.data(), layers[i].pieces.size(), canvas.width, w, change[k],
                                 residual.plane[k].data());
        }
    }
    return fit;
}

} // namespace refine
} // namespace primova
