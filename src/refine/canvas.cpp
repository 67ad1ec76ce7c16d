// SPDX-License-Identifier: MIT
// canvas.cpp - a finished run turned into the refine pass's canvas and
// layers.
#include "refine/canvas_p.h"

#include <algorithm>
#include <cmath>

#include "refine/render_p.h"

namespace primova {
namespace refine {

// Width and height must be set first, since they size the buffer. flatStart and opaque are left as
// they were, so the caller keeps them in step with the colour.
void Canvas::fillStart(rgba color)
{
    startColor = color;
    start.resize(pixels() * 4);
    for (std::size_t i = 0; i < start.size(); i += 4) {
        start[i] = color.r;
        start[i + 1] = color.g;
        start[i + 2] = color.b;
        start[i + 3] = color.a;
    }
}

void Canvas::setWeights(std::vector<std::uint8_t> each)
{
    weights = std::move(each);
    root.resize(weights.size());
    // Reset so that a second call replaces the total; weights 4 and 9 give roots 2 and 3 and a
    // total of 13.
    weightTotal = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        root[i] = std::sqrt(static_cast<float>(weights[i]));
        weightTotal += weights[i];
    }
}

double Canvas::scoreOf(std::uint64_t total) const
{
    if (weights.empty())
        return scoreOfTotal(total, width, height);
    // The total must already be weighted. Four channels per pixel, each off by 255, score 1.
    return std::sqrt(static_cast<double>(total) / (static_cast<double>(weightTotal) * 4.0)) / 255.0;
}

// The count is in pixels, not bytes; zero pixels count as opaque.
bool allOpaque(const std::uint8_t* pixels, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (pixels[i * 4 + 3] != 255)
            return false;
    return true;
}

Layer layerOf(const ShapeResult& result, std::uint32_t height)
{
    Layer layer;
    layer.shape = result.shape->clone();
    layer.color = result.color;
    piecesOf(layer.shape->rasterize(*layer.shape), height, layer.pieces);
    // Pieces with equal row and x1 may end up in either order.
    std::sort(layer.pieces.begin(), layer.pieces.end(),
              [](const Piece& a, const Piece& b) { return a.y != b.y ? a.y < b.y : a.x1 < b.x1; });
    return layer;
}

} // namespace refine
} // namespace primova
