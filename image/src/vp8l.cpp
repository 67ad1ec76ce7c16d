// SPDX-License-Identifier: MIT
// vp8l.cpp - the lossless WebP bitstream of one picture: literals and copies
// from the left or the row above, under Huffman codes.
#include "vp8l_p.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

#include "prefixcode_p.h"

namespace primova::image::detail {
namespace {

// Bits into bytes, each value's low bit first.
class BitWriter {
public:
    void put(std::uint32_t value, int bits)
    {
        m_pending |= std::uint64_t(value) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_bytes.push_back(static_cast<std::uint8_t>(m_pending));
            m_pending >>= 8;
            m_count -= 8;
        }
    }
    std::vector<std::uint8_t> finish()
    {
        if (m_count > 0)
            m_bytes.push_back(static_cast<std::uint8_t>(m_pending));
        m_pending = 0;
        m_count = 0;
        return std::move(m_bytes);
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_pending = 0;
    int m_count = 0;
};

constexpr int literalSymbols = 256;
constexpr int lengthSymbols = 24;
constexpr int distanceSymbols = 40;
constexpr std::uint32_t longestCopy = 4096;
// A copy shorter than this costs more than its literals.
constexpr std::uint32_t shortestCopy = 3;
// The distance codes of the pixel above (1) and of the pixel to the left (2).
constexpr std::uint32_t aboveCode = 1, leftCode = 2;

// A value from 1 up as its prefix symbol and extra bits (lengths and
// distance codes alike).
struct Prefixed {
    std::uint32_t symbol, extraBits, extra;
};

Prefixed prefixed(std::uint32_t value)
{
    const std::uint32_t v = value - 1;
    if (v < 4)
        return {v, 0, 0};
    int highest = 31;
    while (!(v >> highest))
        --highest;
    const std::uint32_t second = (v >> (highest - 1)) & 1u;
    const std::uint32_t extraBits = static_cast<std::uint32_t>(highest) - 1;
    return {2u * static_cast<std::uint32_t>(highest) + second, extraBits, v & ((1u << extraBits) - 1u)};
}

// One token of the pixel stream: a literal ARGB pixel, or a copy.
struct Token {
    std::uint32_t argb;   // the literal (copies: 0)
    std::uint32_t length; // 0 for a literal
    std::uint32_t distanceCode;
};

std::uint32_t argbAt(const std::uint8_t* p)
{
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

std::vector<Token> tokens(const std::vector<std::uint32_t>& argb, std::uint32_t width)
{
    std::vector<Token> out;
    const std::size_t count = argb.size();
    std::size_t i = 0;
    while (i < count) {
        auto run = [&](std::size_t distance) {
            std::uint32_t n = 0;
            if (i < distance)
                return n;
            while (i + n < count && n < longestCopy && argb[i + n] == argb[i + n - distance])
                ++n;
            return n;
        };
        const std::uint32_t left = run(1), above = run(width);
        const std::uint32_t best = std::max(left, above);
        if (best >= shortestCopy) {
            out.push_back({0, best, above >= left ? aboveCode : leftCode});
            i += best;
        } else {
            out.push_back({argb[i], 0, 0});
            ++i;
        }
    }
    return out;
}

// Writes the code of the lengths: each length a symbol of a second code
// (0 to 15, no repeats), that code's lengths in their fixed order first.
void writeLengths(BitWriter& bits, const std::vector<std::uint8_t>& lengths)
{
    static constexpr std::array<int, 19> order = {17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::vector<std::uint32_t> counts(19, 0);
    for (const std::uint8_t length : lengths)
        ++counts[length];
    const std::vector<std::uint8_t> lengthLengths = prefixLengths(counts, 7);
    const std::vector<std::uint16_t> lengthCodes = prefixCodes(lengthLengths);
    int written = 19;
    while (written > 4 && lengthLengths[static_cast<std::size_t>(order[static_cast<std::size_t>(written) - 1])] == 0)
        --written;
    bits.put(0, 1); // a normal code
    bits.put(static_cast<std::uint32_t>(written - 4), 4);
    for (int i = 0; i < written; ++i)
        bits.put(lengthLengths[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])], 3);
    bits.put(0, 1); // every symbol's length follows
    const bool single = std::count(counts.begin(), counts.end(), 0u) == 18;
    for (const std::uint8_t length : lengths)
        if (!single)
            bits.put(lengthCodes[length], lengthLengths[length]);
}

// One of the five codes: written, and returned as {lengths, codes}, with
// no bits for a symbol of a code that has only one.
struct Code {
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint16_t> codes;
    bool single = false;

    void put(BitWriter& bits, std::uint32_t symbol) const
    {
        if (!single)
            bits.put(codes[symbol], lengths[symbol]);
    }
};

Code writeCode(BitWriter& bits, const std::vector<std::uint32_t>& counts)
{
    Code code;
    std::vector<std::uint32_t> used;
    for (std::uint32_t s = 0; s < counts.size(); ++s)
        if (counts[s] > 0)
            used.push_back(s);
    code.single = used.size() <= 1;
    if (used.empty() || (used.size() == 1 && used[0] < 256)) {
        // The simple code of one symbol (symbol 0 when none is used).
        const std::uint32_t symbol = used.empty() ? 0 : used[0];
        bits.put(1, 1);
        bits.put(0, 1);
        if (symbol < 2) {
            bits.put(0, 1);
            bits.put(symbol, 1);
        } else {
            bits.put(1, 1);
            bits.put(symbol, 8);
        }
        return code;
    }
    code.lengths = prefixLengths(counts, 15);
    code.codes = prefixCodes(code.lengths);
    writeLengths(bits, code.lengths);
    return code;
}

} // namespace

std::vector<std::uint8_t> encodeVp8l(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t stride)
{
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw std::invalid_argument("a lossless WebP picture has sides from 1 to 16384 pixels");
    std::vector<std::uint32_t> argb(std::size_t{width} * height);
    bool alpha = false;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = pixels + (std::size_t{y} * stride + x) * 4;
            argb[std::size_t{y} * width + x] = argbAt(p);
            alpha = alpha || p[3] != 255;
        }
    const std::vector<Token> stream = tokens(argb, width);

    std::vector<std::uint32_t> green(literalSymbols + lengthSymbols, 0), red(256, 0), blue(256, 0), alphas(256, 0),
        distance(distanceSymbols, 0);
    for (const Token& t : stream) {
        if (t.length == 0) {
            ++green[(t.argb >> 8) & 255];
            ++red[(t.argb >> 16) & 255];
            ++blue[t.argb & 255];
            ++alphas[t.argb >> 24];
        } else {
            ++green[literalSymbols + prefixed(t.length).symbol];
            ++distance[prefixed(t.distanceCode).symbol];
        }
    }

    BitWriter bits;
    bits.put(0x2f, 8);
    bits.put(width - 1, 14);
    bits.put(height - 1, 14);
    bits.put(alpha ? 1 : 0, 1);
    bits.put(0, 3); // version
    bits.put(0, 1); // no transform
    bits.put(0, 1); // no colour cache
    bits.put(0, 1); // one set of codes for the whole picture
    const Code greenCode = writeCode(bits, green), redCode = writeCode(bits, red), blueCode = writeCode(bits, blue),
               alphaCode = writeCode(bits, alphas), distanceCode = writeCode(bits, distance);
    for (const Token& t : stream) {
        if (t.length == 0) {
            greenCode.put(bits, (t.argb >> 8) & 255);
            redCode.put(bits, (t.argb >> 16) & 255);
            blueCode.put(bits, t.argb & 255);
            alphaCode.put(bits, t.argb >> 24);
            continue;
        }
        const Prefixed length = prefixed(t.length), where = prefixed(t.distanceCode);
        greenCode.put(bits, literalSymbols + length.symbol);
        bits.put(length.extra, static_cast<int>(length.extraBits));
        distanceCode.put(bits, where.symbol);
        bits.put(where.extra, static_cast<int>(where.extraBits));
    }
    return bits.finish();
}

} // namespace primova::image::detail
