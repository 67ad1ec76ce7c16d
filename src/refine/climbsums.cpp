// SPDX-License-Identifier: MIT
// climbsums.cpp - the plain candidate pass and the lane bookkeeping every
// tier shares.
#include "refine/climbsums_p.h"

namespace primova {
namespace refine {
namespace {

// Adds up the five sums for a candidate from its pieces, pixel by pixel. Float lanes collect the
// terms, flush moves them into the double lanes, and finishLanes folds those into the result. A
// piece listed once reads the planes laid out over the region, while any other count goes through
// addRepeatedPiece, which works its terms out afresh. Both kinds of lanes must be cleared before
// the first piece, since every later step only adds.
struct FloatLanes {
    float lane[SumCount][8];
};

void clearFloats(FloatLanes& f)
{
    for (auto& sum : f.lane)
        for (float& v : sum)
            v = 0.0f;
}

void flush(FloatLanes& f, ClimbLanes& lanes)
{
    for (int s = 0; s < SumCount; ++s)
        for (int i = 0; i < 8; ++i)
            lanes.lane[s][i] += static_cast<double>(f.lane[s][i]);
    clearFloats(f);
}

// One pixel's terms into lane `lane`: its transmittance, its E per channel
// and its sum of squared residuals.
inline void addPixel(float t, float gain, const float* e, float squares, bool alpha, int lane, FloatLanes& f)
{
    const float q = t * gain;
    f.lane[SumQQ][lane] += q * q;
    f.lane[SumQE][lane] += q * e[0];
    f.lane[SumQE + 1][lane] += q * e[1];
    f.lane[SumQE + 2][lane] += q * e[2];
    // Keep this grouping: float addition is not associative, so another order could change the
    // last bits and break the match with the vector passes.
    float ee = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    if (alpha)
        ee = ee + e[3] * e[3];
    // With the colour left at c0 this sum alone is the change of the error, negative where the
    // shape helps.
    f.lane[SumEE][lane] += ee - squares;
}

} // namespace

void clearLanes(ClimbLanes& lanes)
{
    for (auto& sum : lanes.lane)
        for (double& v : sum)
            v = 0.0;
}

void finishLanes(const ClimbLanes& lanes, ClimbSums& out)
{
    for (int s = 0; s < SumCount; ++s) {
        const double* l = lanes.lane[s];
        out.sum[s] = ((l[0] + l[4]) + (l[1] + l[5])) + ((l[2] + l[6]) + (l[3] + l[7]));
    }
}

void addRepeatedPiece(const ClimbView& view, const Piece& piece, ClimbLanes& lanes)
{
    // k blends in a row: V(U, c0) is blended k times and the gain of the
    // colour is g (1 + keep + ... + keep^(k-1)).
    float series = 0.0f, power = 1.0f;
    // For times = 3 and keep = 0.5 the series is 1 + 0.5 + 0.25 = 1.75.
    for (std::uint32_t j = 0; j < piece.times; ++j) {
        series += power;
        power *= view.keep;
    }
    const float gain = view.gain * series;
    const int channels = view.alphaChannel ? 4 : 3;
    FloatLanes f;
    clearFloats(f);
    for (std::int32_t x = piece.x1; x <= piece.x2; ++x) {
        // Two layouts meet here: below and residual count from the picture's corner, through from
        // the region's.
        const std::size_t at = std::size_t(std::uint32_t(x) + std::uint32_t(piece.y) * view.width);
        const std::uint8_t* u = view.below + at * 4;
        std::uint8_t v[4] = {u[0], u[1], u[2], u[3]};
        // Each blend starts from the byte the last one gave, so its rounding carries on into the
        // next.
        for (std::uint32_t j = 0; j < piece.times; ++j)
            for (int k = 0; k < 4; ++k)
                v[k] = pixel::blendPlainChannel(v[k], view.blend.source[k], view.blend.aa);
        const float t = view.through[regionOffset(view, x, piece.y)];
        float e[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float squares = 0.0f;
        // Without the alpha channel e[3] stays 0 and residual[3] is not read.
        for (int k = 0; k < channels; ++k) {
            const float r = view.residual[k][at];
            e[k] = r - t * static_cast<float>(std::int32_t(v[k]) - std::int32_t(u[k]));
            squares = squares + r * r;
        }
        addPixel(t, gain, e, squares, view.alphaChannel, (x - piece.x1) & 7, f);
    }
    flush(f, lanes);
}

void climbSumsPlain(const ClimbView& view, const Piece* pieces, std::size_t count, ClimbSums& out)
{
    ClimbLanes lanes;
    clearLanes(lanes);
    FloatLanes f;
    clearFloats(f);
    std::int64_t pending = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Piece& piece = pieces[i];
        // The error planes hold E for a single blend, so they cannot serve any other count.
        if (piece.times != 1) {
            addRepeatedPiece(view, piece, lanes);
            continue;
        }
        const std::size_t at = regionOffset(view, piece.x1, piece.y);
        for (std::int32_t x = 0; x <= piece.x2 - piece.x1; ++x) {
            const std::size_t p = at + std::size_t(x);
            const float e[4] = {view.error[0][p], view.error[1][p], view.error[2][p],
                                view.alphaChannel ? view.error[3][p] : 0.0f};
            addPixel(view.through[p], view.gain, e, view.residualSquares[p], view.alphaChannel, x & 7, f);
        }
        pending += std::int64_t(piece.x2) - piece.x1 + 1;
        // Tested between pieces only: pieces of 200 and 100 pixels flush together at 300, and one
        // of 1000 stays in float to its end.
        if (pending >= flushPixels) {
            flush(f, lanes);
            pending = 0;
        }
    }
    // Takes the pixels still pending; with no pieces at all, every sum comes out 0.
    flush(f, lanes);
    finishLanes(lanes, out);
}

} // namespace refine
} // namespace primova
