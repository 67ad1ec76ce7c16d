// SPDX-License-Identifier: MIT
// reclimb.cpp - the geometry round: regions, the transmittance of the
// shapes above each one, and every shape's climb and accept in a schedule.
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
            for (std::int32_t y = from; y < to; ++y) {
                const std::size_t at = std::size_t(y) * w + std::size_t(r.x0);
                float* row = out + std::size_t(y - r.y0) * std::size_t(r.x1 - r.x0);
                std::copy_n(product.get() + at, std::size_t(r.x1 - r.x0), row);
                // Weighted: what a shape changes counts times the root of
                // the weight, as the residual does.
                if (!canvas.root.empty())
                    for (std::size_t x = 0; x < std::size_t(r.x1 - r.x0); ++x)
                        row[x] = row[x] * canvas.root[at + x];
            }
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
        if (!canvas.root.empty())
            for (int k = 0; k < channels; ++k)
                for (std::size_t i = from; i < to; ++i)
                    planes.residual[k][i] = planes.residual[k][i] * canvas.root[i];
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

// Shapes climbed at once against the picture as the waves before left it.
// A crowded picture's shapes overlap in chains hundreds long, which
// climbing each against the picture its predecessors left runs one after
// another. From 16 to 64 the refined scores of the sample photos stay
// within 0.5 % of that order's; 32 keeps 15 threads busy on them.
constexpr std::uint32_t waveShapes = 32;

// One thread's copy of the picture below the shape it climbs and of the
// residual with that shape taken out. Picture sized, so that a climb reads
// them where it would read the round's own; only the box of the shape being
// climbed is filled in.
struct Snapshot {
    std::vector<std::uint8_t> below;
    std::vector<float> residual[4];
    // Per cell of the grid, 1 + the shape whose cells were last marked.
    std::vector<std::uint32_t> marked;
};

// What every task of a round reads.
struct Shared {
    const Canvas& canvas;
    std::vector<Layer>& layers;
    const std::vector<Region>& regions;
    const std::vector<std::vector<std::uint32_t>>& cells;
    std::uint32_t gridCells;
    const Through& through;
    const RoundPlanes& round;
    const ClimbSettings& settings;
    Team& team;
    ClimbSumsKernel kernel;

    const float* throughOf(std::uint32_t k) const { return through.values.get() + through.offset[k]; }
};

// The wave's shapes, largest region first (ties in shape order), so that
// the long climbs start early and the short ones fill the gaps at the end.
std::vector<std::uint32_t> longestFirst(const std::vector<Region>& regions, std::uint32_t first,
                                        std::uint32_t count)
{
    std::vector<std::uint32_t> order(count);
    for (std::uint32_t i = 0; i < count; ++i)
        order[i] = first + i;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return areaOf(regions[a].pixels) > areaOf(regions[b].pixels);
    });
    return order;
}

// Draws piece p, clipped to the columns x0 .. x1 - 1, into the picture.
void drawPiece(std::uint8_t* picture, std::uint32_t width, const Piece& p, const pixel::BlendTerms& terms,
               std::int32_t x0, std::int32_t x1)
{
    for (std::int32_t x = std::max(p.x1, x0); x <= std::min(p.x2, x1 - 1); ++x) {
        std::uint8_t* u = picture + (std::size_t(std::uint32_t(x)) + std::size_t(p.y) * width) * 4;
        for (std::uint32_t j = 0; j < p.times; ++j)
            for (int c = 0; c < 4; ++c)
                u[c] = pixel::blendPlainChannel(u[c], terms.source[c], terms.aa);
    }
}

// The picture below shape k over its box: the round's, which holds the
// earlier waves, with the shapes of k's own wave before it drawn in as they
// were when the round began. Only those whose cells meet k's are read: the
// others may be accepted meanwhile, and cover none of the pixels k can.
std::uint8_t* belowInWave(const Shared& shared, std::uint32_t k, Snapshot& snapshot)
{
    const RoundPlanes& round = shared.round;
    const Box& box = shared.regions[k].pixels;
    snapshot.below.resize(shared.canvas.pixels() * 4);
    snapshot.marked.resize(shared.gridCells);
    const std::size_t stride = std::size_t(box.x1 - box.x0);
    for (std::int32_t y = box.y0; y < box.y1; ++y) {
        const std::size_t at = (std::size_t(box.x0) + std::size_t(y) * round.width) * 4;
        std::copy_n(round.below + at, stride * 4, snapshot.below.data() + at);
    }
    for (const std::uint32_t cell : shared.cells[k])
        snapshot.marked[cell] = k + 1;
    for (std::uint32_t j = k - k % waveShapes; j < k; ++j) {
        const std::vector<std::uint32_t>& cells = shared.cells[j];
        if (std::none_of(cells.begin(), cells.end(), [&](std::uint32_t c) { return snapshot.marked[c] == k + 1; }))
            continue;
        const Layer& layer = shared.layers[j];
        const pixel::BlendTerms terms = pixel::makeBlendTerms(layer.color);
        for (std::size_t i = firstOnRow(layer.pieces, box.y0); i < layer.pieces.size() && layer.pieces[i].y < box.y1;
             ++i)
            drawPiece(snapshot.below.data(), round.width, layer.pieces[i], terms, box.x0, box.x1);
    }
    return snapshot.below.data();
}

// Shape k's climb against the round's planes, which no accept writes over
// its region meanwhile.
ClimbState climbAgainstWave(const Shared& shared, std::uint32_t k, std::uint32_t thread, HelpBoard* board,
                            Snapshot& snapshot)
{
    // Once stopped, the shapes still to come throw at once.
    shared.team.checkStop();
    const Layer& layer = shared.layers[k];
    const Box& box = shared.regions[k].pixels;
    if (box.empty())
        return {layer.shape, layer.pieces, layer.color};
    const RoundPlanes& round = shared.round;
    const int channels = round.alphaChannel ? 4 : 3;
    RoundPlanes own = round;
    const std::size_t stride = std::size_t(box.x1 - box.x0);
    own.below = belowInWave(shared, k, snapshot);
    for (int c = 0; c < channels; ++c) {
        std::vector<float>& copy = snapshot.residual[c];
        copy.resize(shared.canvas.pixels());
        for (std::int32_t y = box.y0; y < box.y1; ++y) {
            const std::size_t at = std::size_t(box.x0) + std::size_t(y) * round.width;
            std::copy_n(round.residual[c] + at, stride, copy.data() + at);
        }
        own.residual[c] = copy.data();
    }
    const float* t = shared.throughOf(k);
    moveLayer(own, box, t, layer.pieces, layer.color, false);
    thread_local ClimbPlanes climbPlanes;
    const ClimbSettings& settings = shared.settings;
    ClimbView view = prepareClimb(own, box, t, layer.color, climbPlanes);
    view.palette = settings.palette;
    commonutil::seedRandomGenerator(climbSeed(settings.seed, settings.round, k));
    const ClimbContext context{view,   shared.regions[k], shared.canvas.height, shared.kernel, settings.mutationLimit,
                               board,  thread,  std::min(shared.team.size(), maxBatch), batchPixels,
                               shared.team.stop()};
    return climbShape(context, {layer.shape, layer.pieces, layer.color});
}

// Takes shape k out of the round's planes, keeps the climbed geometry only
// when, at its best colour, it lowers the error more than the shape's own
// geometry at its best colour does against the picture as it is now, and
// puts the shape back.
void acceptClimb(const Shared& shared, std::uint32_t k, ClimbState& climbed)
{
    shared.team.checkStop();
    Layer& layer = shared.layers[k];
    const Box& box = shared.regions[k].pixels;
    if (box.empty())
        return;
    const float* t = shared.throughOf(k);
    moveLayer(shared.round, box, t, layer.pieces, layer.color, false);
    thread_local ClimbPlanes climbPlanes;
    ClimbView view = prepareClimb(shared.round, box, t, layer.color, climbPlanes);
    view.palette = shared.settings.palette;
    Outcome kept = evaluatePieces(view, layer.pieces, shared.kernel);
    if (climbed.shape != layer.shape) {
        const Outcome moved = evaluatePieces(view, climbed.pieces, shared.kernel);
        if (moved.change < kept.change) {
            kept = moved;
            sortPieces(climbed.pieces);
            layer.shape = std::move(climbed.shape);
            layer.pieces = std::move(climbed.pieces);
        }
    }
    layer.color = kept.color;
    moveLayer(shared.round, box, t, layer.pieces, layer.color, true);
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
    const std::uint32_t gridCells = columns * cellsAcross(canvas.height);
    std::vector<Region> regions(n);
    std::vector<std::vector<std::uint32_t>> cells(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        regions[i] = regionOf(layers[i].pieces, canvas.width, canvas.height);
        regions[i].appendCells(columns, cells[i]);
    }
    const Through through = throughOf(canvas, layers, regions, team);
    Planes planes;
    planesOf(canvas, drawn, team, planes);
    const RoundPlanes round{planes.below.data(),
                            {planes.residual[0].data(), planes.residual[1].data(), planes.residual[2].data(),
                             canvas.opaque ? nullptr : planes.residual[3].data()},
                            canvas.width,
                            !canvas.opaque};
    const Shared shared{canvas,   layers, regions, cells, gridCells, through,
                        round,    settings, team,  activeRefineKernels().climbSums};

    // Per wave, its climbs (readers of their regions), then its accepts in
    // shape order (writers): a climb waits only for the accepts of earlier
    // waves over its region, an accept for the climbs over its region of its
    // own wave and for the earlier accepts there, so the waves overlap where
    // they do not meet.
    std::vector<std::uint32_t> shapeOf;
    std::vector<std::uint8_t> climbs;
    std::vector<std::vector<std::uint32_t>> taskCells;
    shapeOf.reserve(2 * std::size_t(n));
    for (std::uint32_t first = 0; first < n; first += waveShapes) {
        const std::uint32_t count = std::min(waveShapes, n - first);
        for (const std::uint32_t k : longestFirst(regions, first, count)) {
            shapeOf.push_back(k);
            climbs.push_back(1);
        }
        for (std::uint32_t k = first; k < first + count; ++k) {
            shapeOf.push_back(k);
            climbs.push_back(0);
        }
    }
    taskCells.reserve(shapeOf.size());
    for (const std::uint32_t k : shapeOf)
        taskCells.push_back(cells[k]);
    const Schedule schedule(taskCells, gridCells, climbs);
    std::vector<Snapshot> snapshots(team.size());
    std::vector<ClimbState> climbed(n);
    schedule.run(team, [&](std::uint32_t task, std::uint32_t thread, HelpBoard* board) {
        const std::uint32_t k = shapeOf[task];
        if (climbs[task])
            climbed[k] = climbAgainstWave(shared, k, thread, board, snapshots[thread]);
        else
            acceptClimb(shared, k, climbed[k]);
    });
}

} // namespace refine
} // namespace primova
