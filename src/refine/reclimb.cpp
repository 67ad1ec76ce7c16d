// SPDX-License-Identifier: MIT
// reclimb.cpp - the geometry round: regions, the transmittance of the
// shapes above each one, and every shape's climb in a schedule.
#include "refine/reclimb_p.h"

#include <algorithm>
#include <memory>

#include <primova/commonutil.h>

#include "pixel/blend_p.h"
#include "pixel/plane_p.h"
#include "refine/climb_p.h"
#include "refine/climbplanes_p.h"
#include "refine/climbsums_p.h"
#include "refine/colorrefit_p.h"
#include "refine/kernelset_p.h"
#include "refine/region_p.h"
#include "refine/schedule_p.h"


namespace primova {
namespace refine {
namespace {

// The most mutations of one shape scored at once.
constexpr std::uint32_t maxBatch = 16;

std::size_t areaOf(const Box& b)
{
    return b.empty() ? 0 : std::size_t(b.x1 - b.x0) * std::size_t(b.y1 - b.y0);
}

// Every shape's transmittance over its region: the product, in the order
// of drawing from the last shape down, of the keep factor of each shape
// above it. One pass from the last shape to the first, in bands of rows.
struct Through {
    std::vector<std::size_t> offset; // n + 1
    std::unique_ptr<float[]> values;
};

Through throughOf(const Canvas& canvas, const std::vector<Layer>& layers, const std::vector<Region>& regions,
                  Team& team)
{
    Through through;
    through.offset.push_back(0);
    for (const Region& r : regions)
        through.offset.push_back(through.offset.back() + areaOf(r.pixels));
    // Every value is written below, band by band.
    through.values.reset(new float[through.offset.back() + 1]);
    const std::uint32_t w = canvas.width;
    std::unique_ptr<float[]> product(new float[canvas.pixels()]);
    const Bands bands = bandsOf(canvas.height, team);
    team.forEach(bands.count, [&](std::uint32_t band, std::uint32_t) {
        const std::int32_t y0 = bands.first(band), y1 = bands.last(band);
        std::fill(product.get() + std::size_t(y0) * w, product.get() + std::size_t(y1) * w, 1.0f);
        for (std::size_t i = layers.size(); i-- > 0;) {
            team.checkStop();
            const Box& r = regions[i].pixels;
            if (r.empty())
                continue;
            const std::int32_t from = std::max(r.y0, y0), to = std::min(r.y1, y1);
            float* out = through.values.get() + through.offset[i];
            for (std::int32_t y = from; y < to; ++y)
                std::copy_n(product.get() + std::size_t(y) * w + std::size_t(r.x0), std::size_t(r.x1 - r.x0),
                            out + std::size_t(y - r.y0) * std::size_t(r.x1 - r.x0));
            const Layer& layer = layers[i];
            const BlendWeights once = blendWeights(layer.color.a, 1);
            for (std::size_t j = firstOnRow(layer.pieces, y0); j < layer.pieces.size() && layer.pieces[j].y < y1;
                 ++j) {
                const Piece& p = layer.pieces[j];
                const float keep = p.times == 1 ? once.keep : blendWeights(layer.color.a, p.times).keep;
                float* t = product.get() + std::size_t(p.y) * w;
                for (std::int32_t x = p.x1; x <= p.x2; ++x)
                    t[x] = t[x] * keep;
            }
        }
    });
    return through;
}

// The round's shared images: the picture below the shape being climbed
// (exact) and the residual target - picture, per channel.
struct Planes {
    std::vector<std::uint8_t> below;
    std::vector<float> residual[4];
};

void planesOf(const Canvas& canvas, const Rendering& drawn, Team& team, Planes& planes)
{
    planes.below = canvas.start;
    const int channels = canvas.opaque ? 3 : 4;
    for (int k = 0; k < channels; ++k)
        planes.residual[k].resize(canvas.pixels());
    const Bands bands = bandsOf(canvas.height, team);
    team.forEach(bands.count, [&](std::uint32_t band, std::uint32_t) {
        const std::size_t from = std::size_t(bands.first(band)) * canvas.width;
        const std::size_t to = std::size_t(bands.last(band)) * canvas.width;
        for (int k = 0; k < channels; ++k)
            for (std::size_t i = from; i < to; ++i)
                planes.residual[k][i] = static_cast<float>(std::int32_t(canvas.target.data[i * 4 + k]) -
                                                           std::int32_t(drawn.picture[i * 4 + k]));
    });
}

// Takes the shape out of the residual (adds its exact change of the picture
// below, through the shapes above), or puts it in (subtracts it, and draws
// it into the picture below). `through` is its transmittance over region.
void moveLayer(const RoundPlanes& round, const Box& region, const float* through, const std::vector<Piece>& pieces,
               rgba color, bool putIn)
{
    const pixel::BlendTerms terms = pixel::makeBlendTerms(color);
    const int channels = round.alphaChannel ? 4 : 3;
    const std::size_t stride = std::size_t(region.x1 - region.x0);
    for (const Piece& p : pieces) {
        for (std::int32_t x = p.x1; x <= p.x2; ++x) {
            const std::size_t at = std::size_t(std::uint32_t(x) + std::uint32_t(p.y) * round.width);
            std::uint8_t* u = round.below + at * 4;
            std::uint8_t v[4] = {u[0], u[1], u[2], u[3]};
            for (std::uint32_t j = 0; j < p.times; ++j)
                for (int k = 0; k < 4; ++k)
                    v[k] = pixel::blendPlainChannel(v[k], terms.source[k], terms.aa);
            const float t = through[std::size_t(x - region.x0) + std::size_t(p.y - region.y0) * stride];
            for (int k = 0; k < channels; ++k) {
                const float change = t * static_cast<float>(std::int32_t(v[k]) - std::int32_t(u[k]));
                float& r = round.residual[k][at];
                r = putIn ? r - change : r + change;
            }
            if (putIn)
                for (int k = 0; k < 4; ++k)
                    u[k] = v[k];
        }
    }
}

void sortPieces(std::vector<Piece>& pieces)
{
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.y != b.y ? a.y < b.y : a.x1 < b.x1; });
}

} // namespace

std::uint32_t climbSeed(std::uint32_t seed, std::uint32_t round, std::uint32_t shape)
{
    // splitmix64 of the three, so neighbouring shapes and rounds get
    // unrelated generators.
    std::uint64_t z = (std::uint64_t(seed) << 32 | shape) + 0x9E3779B97F4A7C15ull * (std::uint64_t(round) + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return std::uint32_t(z >> 32);
}

void reclimbLayers(const Canvas& canvas, std::vector<Layer>& layers, const Rendering& drawn,
                   const ClimbSettings& settings, Team& team)
{
    const std::uint32_t n = std::uint32_t(layers.size());
    const std::uint32_t columns = cellsAcross(canvas.width);
    std::vector<Region> regions(n);
    std::vector<std::vector<std::uint32_t>> cells(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        regions[i] = regionOf(layers[i].pieces, canvas.width, canvas.height);
        regions[i].appendCells(columns, cells[i]);
    }
    const Through through = throughOf(canvas, layers, regions, team);
    Planes planes;
    planesOf(canvas, drawn, team, planes);
    const ClimbSumsKernel kernel = activeRefineKernels().climbSums;
    const Schedule schedule(cells, columns * cellsAcross(canvas.height));
    const RoundPlanes round{planes.below.data(),
                            {planes.residual[0].data(), planes.residual[1].data(), planes.residual[2].data(),
                             canvas.opaque ? nullptr : planes.residual[3].data()},
                            canvas.width,
                            !canvas.opaque};

    schedule.run(team, [&](std::uint32_t k, std::uint32_t thread, HelpBoard* board) {
        // Once stopped, the shapes still to come throw at once.
        team.checkStop();
        Layer& layer = layers[k];
        const Region& region = regions[k];
        if (region.empty())
            return;
        const float* t = through.values.get() + through.offset[k];
        moveLayer(round, region.pixels, t, layer.pieces, layer.color, false);
        thread_local ClimbPlanes climbPlanes;
        const ClimbView view = prepareClimb(round, region.pixels, t, layer.color, climbPlanes);
        commonutil::seedRandomGenerator(climbSeed(settings.seed, settings.round, k));
        const ClimbContext context{view,  region, canvas.height, kernel, settings.mutationLimit,
                                   board, thread, std::min(team.size(), maxBatch), batchPixels, team.stop()};
        ClimbState state = climbShape(context, {layer.shape, layer.pieces, layer.color});
        sortPieces(state.pieces);
        moveLayer(round, region.pixels, t, state.pieces, state.color, true);
        layer.shape = std::move(state.shape);
        layer.pieces = std::move(state.pieces);
        layer.color = state.color;
    });
}

} // namespace refine
} // namespace primova
