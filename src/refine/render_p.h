// SPDX-License-Identifier: MIT
// render_p.h - a refined run drawn anew with the library's blend, and its
// exact score after every shape.
//
// The picture is split into bands of rows drawn on their own: a pixel sees
// its shapes in run order either way, so the picture and the integer totals
// are the same for any split.
#pragma once

#include <cstdint>
#include <vector>

#include "refine/canvas_p.h"
#include "refine/team_p.h"

namespace primova {
namespace refine {

struct Rendering {
    std::vector<std::uint8_t> picture;
    // Sum of the squared channel differences to the target: of the start,
    // and after each layer.
    std::uint64_t startTotal = 0;
    std::vector<std::uint64_t> totals;

    std::uint64_t total() const { return totals.empty() ? startTotal : totals.back(); }
};

void render(const Canvas& canvas, const std::vector<Layer>& layers, Team& team, Rendering& out);

// The score of a total, as core::differenceFull computes it.
double scoreOfTotal(std::uint64_t total, std::uint32_t width, std::uint32_t height);

// Blends one layer's pieces in rows y0 .. y1 - 1 of `picture` (in place)
// and returns the change of the squared difference to the target.
std::uint64_t drawPieces(const Canvas& canvas, std::uint8_t* picture, const std::vector<Piece>& pieces, rgba color,
                         std::int32_t y0, std::int32_t y1);

} // namespace refine
} // namespace primova
