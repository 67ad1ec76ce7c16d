// SPDX-License-Identifier: MIT
// rowwalk_p.h - a line walk restricted to a band of rows, in time bounded by
// the band.
//
// walkRowsBetween visits the rows lo..hi of the same walk as walkBresenham,
// but finds the first pixel of each row in closed form instead of stepping
// to it, so a segment billions of pixels long costs only the rows it
// crosses inside the band. After k steps along the major axis (length a,
// minor length b), the walk has taken floor((2kb + a - t) / 2a) minor steps,
// t being 0 when the major step is positive and 1 otherwise (the tie rule).
// The arithmetic is 64-bit, so any two 32-bit end points walk exactly,
// including those whose doubled deltas overflow 32 bits.
#pragma once

#include <algorithm>
#include <cstdint>

namespace primova {
namespace detail {

// floor((2 * k * b + a - t) / (2 * a)) for 0 <= k <= a, 0 <= b <= a, a >= 1,
// t in {0, 1}: the minor steps after k major steps. k * b fits 64 bits.
inline std::uint64_t minorSteps(std::uint64_t k, std::uint64_t a, std::uint64_t b, std::uint64_t t)
{
    const std::uint64_t product = k * b;
    const std::uint64_t quotient = product / a;
    const std::uint64_t remainder = product % a;
    return quotient + (2 * remainder + a - t >= 2 * a ? 1 : 0);
}

// The first major step k at which minorSteps(k) reaches j, for 1 <= j <= b:
// ceil(((2j - 1) a + t) / 2b).
inline std::uint64_t firstStepOfMinor(std::uint64_t j, std::uint64_t a, std::uint64_t b, std::uint64_t t)
{
    const std::uint64_t product = j * a;
    const std::uint64_t quotient = product / b;
    const std::int64_t rest = 2 * static_cast<std::int64_t>(product % b) - static_cast<std::int64_t>(a) +
                              static_cast<std::int64_t>(t);
    const std::int64_t divisor = 2 * static_cast<std::int64_t>(b);
    // Ceiling division of a signed numerator by a positive divisor.
    const std::int64_t up = rest >= 0 ? (rest + divisor - 1) / divisor : -((-rest) / divisor);
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(quotient) + up);
}

// firstStepOfMinor(j) for j, j + 1, ... without a division after the first:
// step = ceil(N / 2b) with N = (2j - 1) a + t, and gap = step * 2b - N, in
// 0..2b-1. Going to j + 1 adds 2a = a / b * 2b + 2 (a % b) to N. Wrapping
// arithmetic gives gap exactly, though N itself may not fit 64 bits. With
// b = 0 there is no minor step to find and step stays 0.
struct MinorStart {
    MinorStart(std::uint64_t j, std::uint64_t a, std::uint64_t b, std::uint64_t t)
    {
        if (b == 0)
            return;
        whole = a / b;
        const std::uint64_t rest = a - whole * b;
        part = 2 * rest;
        divisor = 2 * b;
        // The first row's step from the same quotient: a + t = whole * b +
        // rest + t with rest + t <= b.
        step = j == 1 ? whole / 2 + ((whole & 1) != 0 || rest + t > 0 ? 1 : 0) : firstStepOfMinor(j, a, b, t);
        gap = step * divisor - ((2 * j - 1) * a + t);
    }
    // Without a branch: whether a row is one pixel longer is not predictable.
    void advance()
    {
        const std::uint64_t longer = part > gap ? 1 : 0;
        step += whole + longer;
        gap += (divisor & (0 - longer)) - part;
    }
    std::uint64_t step = 0, gap = 0, divisor = 0, whole = 0, part = 0;
};

// Calls span(y, first, last) for each row y in lo..hi that
// walkBresenham(x1, y1, x2, y2) visits, in walk order, first and last being
// the x of its first and last pixel on that row (one pixel per row along a
// y-major segment).
template <typename Span>
inline void walkRowsBetween(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int64_t lo,
                            std::int64_t hi, Span&& span)
{
    const std::int64_t dx = std::int64_t(x2) - x1;
    const std::int64_t dy = std::int64_t(y2) - y1;
    const std::uint64_t ax = static_cast<std::uint64_t>(dx < 0 ? -dx : dx);
    const std::uint64_t ay = static_cast<std::uint64_t>(dy < 0 ? -dy : dy);
    const std::int64_t ix = (dx > 0) - (dx < 0);
    const std::int64_t iy = (dy > 0) - (dy < 0);
    // Steps j of the row coordinate that land in lo..hi.
    auto rowSteps = [&](std::uint64_t count, std::int64_t& first, std::int64_t& last) {
        if (iy >= 0) {
            first = std::max<std::int64_t>(lo - y1, 0);
            last = std::min<std::int64_t>(hi - y1, static_cast<std::int64_t>(count));
        } else {
            first = std::max<std::int64_t>(std::int64_t(y1) - hi, 0);
            last = std::min<std::int64_t>(std::int64_t(y1) - lo, static_cast<std::int64_t>(count));
        }
        if (iy == 0 && (y1 < lo || y1 > hi))
            last = -1;
    };
    if (ax >= ay) {
        if (ax == 0) {
            if (y1 >= lo && y1 <= hi)
                span(y1, x1, x1);
            return;
        }
        const std::uint64_t t = ix > 0 ? 0 : 1;
        std::int64_t first = 0, last = 0;
        rowSteps(ay, first, last);
        if (iy == 0)
            last = std::min<std::int64_t>(last, 0);
        if (first > last)
            return;
        // One row's last step is the next row's first minus one, so each
        // first step is found once, and after the band's first row by
        // stepping: a row adds 2a to the numerator of firstStepOfMinor.
        std::uint64_t from = first == 0 ? 0 : firstStepOfMinor(std::uint64_t(first), ax, ay, t);
        MinorStart next(std::uint64_t(first) + 1, ax, ay, t);
        for (std::int64_t j = first; j <= last; ++j) {
            const std::uint64_t to = std::uint64_t(j) == ay ? ax : next.step - 1;
            span(static_cast<std::int32_t>(y1 + iy * j), static_cast<std::int32_t>(x1 + ix * std::int64_t(from)),
                 static_cast<std::int32_t>(x1 + ix * std::int64_t(to)));
            from = next.step;
            next.advance();
        }
        return;
    }
    // y-major: one pixel per row; the error term is found once, at the first
    // row in the band, and stepped from there.
    const std::int64_t t = iy > 0 ? 0 : 1;
    std::int64_t first = 0, last = 0;
    rowSteps(ay, first, last);
    if (first > last)
        return;
    const std::uint64_t m = first == 0 ? 0 : minorSteps(std::uint64_t(first), ay, ax, std::uint64_t(t));
    std::int64_t x = x1 + ix * std::int64_t(m);
    std::int64_t y = y1 + iy * first;
    // 2 * (first * ax - m * ay) is small; wrapping arithmetic gives it exactly.
    const std::uint64_t offset = std::uint64_t(first) * ax - m * ay;
    std::int64_t err = static_cast<std::int64_t>(2 * ax) - static_cast<std::int64_t>(ay) +
                       2 * static_cast<std::int64_t>(offset);
    const std::int64_t ddx = static_cast<std::int64_t>(2 * ax);
    const std::int64_t ddy = static_cast<std::int64_t>(2 * ay);
    span(static_cast<std::int32_t>(y), static_cast<std::int32_t>(x), static_cast<std::int32_t>(x));
    for (std::int64_t k = first; k < last; ++k) {
        // All ones when the walk steps across: a mask rather than a branch.
        const std::int64_t across = -static_cast<std::int64_t>(err >= t);
        x += ix & across;
        err -= ddy & across;
        err += ddx;
        y += iy;
        span(static_cast<std::int32_t>(y), static_cast<std::int32_t>(x), static_cast<std::int32_t>(x));
    }
}

} // namespace detail
} // namespace primova
