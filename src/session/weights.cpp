// SPDX-License-Identifier: MIT
// weights.cpp - masks and focus to the weights of a run.
#include <primova/session/weights.h>

#include <cmath>

namespace primova::session {
namespace {

// floor(sqrt(v)), exactly.
std::uint64_t integerRoot(std::uint64_t v)
{
    // The floating-point root can be slightly off for large values; the two loops move it down or
    // up to the exact one.
    std::uint64_t r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

// floor(1024 |2v + 1 - size| / size): a pixel centre's distance from the
// middle, in 1/1024 of the half side, truncated.
std::uint64_t axisDistance(std::uint32_t v, std::uint32_t size)
{
    // Doubling keeps pixel centres whole. For size 4, v = 0 gives -3 and a distance of 768, v = 1
    // gives -1 and 256.
    const std::int64_t d = 2 * std::int64_t(v) + 1 - std::int64_t(size);
    return std::uint64_t(1024 * (d < 0 ? -d : d)) / size;
}

std::uint8_t centreGrey(std::uint64_t u, std::uint64_t v)
{
    const std::uint64_t q = integerRoot(u * u + v * v);
    // Full grey up to half the way out, none from the edge on. The early returns also keep 1024 -
    // q from wrapping below.
    if (q <= 512)
        return 255;
    if (q >= 1024)
        return 0;
    // A rounded straight fall from 255 to 0: q = 768 gives 65536 / 512 = 128.
    return static_cast<std::uint8_t>((255 * (1024 - q) + 256) / 512);
}

} // namespace

std::vector<std::uint8_t> focusMask(Focus focus, std::uint32_t width, std::uint32_t height)
{
    if (focus == Focus::None)
        return {};
    std::vector<std::uint8_t> grey(std::size_t(width) * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            grey[std::size_t(y) * width + x] = centreGrey(axisDistance(x, width), axisDistance(y, height));
    return grey;
}

std::vector<std::uint8_t> maskWeights(const std::vector<std::uint8_t>& grey, std::uint32_t scale)
{
    std::vector<std::uint8_t> weights(grey.size());
    for (std::size_t i = 0; i < grey.size(); ++i)
        weights[i] = static_cast<std::uint8_t>(1 + ((scale - 1) * grey[i] + 127) / 255);
    return weights;
}

std::vector<std::uint8_t> runMask(const RunOptions& options, std::uint32_t width, std::uint32_t height)
{
    // A mask of the user's own goes before the focus; with neither, the result is empty and the
    // run is unweighted.
    if (options.weights.empty())
        return focusMask(options.focus, width, height);
    if (options.weights.size() != std::size_t(width) * height)
        throw OptionError("weights", std::to_string(options.weights.size()) + " greys are not a " +
                                         std::to_string(width) + " x " + std::to_string(height) +
                                         " mask of the working picture");
    return options.weights;
}

std::vector<std::uint8_t> runWeights(const RunOptions& options, std::uint32_t width, std::uint32_t height)
{
    const std::vector<std::uint8_t> grey = runMask(options, width, height);
    return grey.empty() ? grey : maskWeights(grey, options.weightsScale);
}

std::string maskHash(const std::vector<std::uint8_t>& grey)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint8_t b : grey) {
        // Xor before multiply, as in 64-bit FNV-1a, so the order of the greys counts. Width and
        // height are not hashed.
        h ^= b;
        h *= 1099511628211ull;
    }
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Filled from the last digit back, four bits at a time, which keeps leading zeros and a fixed
    // length of 16.
    for (int i = 15; i >= 0; --i, h >>= 4)
        text[std::size_t(i)] = digits[h & 15];
    return text;
}

const char* focusText(Focus focus)
{
    return focus == Focus::Centre ? "centre" : "none";
}

Focus focusOfText(const std::string& text)
{
    if (text == "none")
        return Focus::None;
    // Both spellings are read, but focusText writes only "centre".
    if (text == "centre" || text == "center")
        return Focus::Centre;
    throw OptionError("focus", "'" + text + "' is not a focus: give centre or none");
}

} // namespace primova::session
