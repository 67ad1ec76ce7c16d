// SPDX-License-Identifier: MIT
// canvas_p.h - a finished run as the refine pass holds it: the target, the
// start picture and every shape as pieces with its colour.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <primova/base/bitmap.h>
#include <primova/base/rgba.h>
#include <primova/model/model.h>
#include <primova/shape/shape.h>

#include "pixel/plane_p.h"
#include "refine/pieces_p.h"

namespace primova {
namespace refine {

struct Canvas {
    pixel::Plane target;
    std::uint32_t width;
    std::uint32_t height;
    // The start picture, width x height RGBA.
    std::vector<std::uint8_t> start;
    // A flat start (every pixel startColor) may have its colour refit.
    bool flatStart;
    rgba startColor;
    // Every target and start pixel has alpha 255: shapes then never change
    // the alpha channel, and its error stays 0.
    bool opaque;

    // Each pixel's weight (one byte a pixel, 1 to maxPixelWeight) and its
    // square root: a weighted pass scales every residual and every
    // shape's share of a pixel by the root, so its least squares and its
    // error changes are the weighted ones, and weighs the exact totals.
    // Empty: every pixel counts once.
    std::vector<std::uint8_t> weights;
    std::vector<float> root;
    std::uint64_t weightTotal = 0;

    std::size_t pixels() const { return std::size_t(width) * height; }
    void fillStart(rgba color);
    // Sets the weights (and root and weightTotal).
    void setWeights(std::vector<std::uint8_t> each);
    // The score of an exact total: weighted with weights, else as
    // core::differenceFull computes it.
    double scoreOf(std::uint64_t total) const;
};

// One shape: its own geometry (with the input's slots), its pixels and its
// colour, whose a is the alpha it is drawn with.
struct Layer {
    std::shared_ptr<Shape> shape;
    std::vector<Piece> pieces;
    rgba color;
};

// True when every pixel of the store has alpha 255.
bool allOpaque(const std::uint8_t* pixels, std::size_t count);

// A result's shape, cloned, with its pieces sorted by row (its rasterize
// slot clips them) and its colour.
Layer layerOf(const ShapeResult& result, std::uint32_t height);

} // namespace refine
} // namespace primova
