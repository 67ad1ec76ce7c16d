// SPDX-License-Identifier: MIT
// primova/image/quantize.h - a palette of at most 256 colours for a set of
// pixels (median cut), and the mapping of any colour onto it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace primova::image {

// Colours are 0xRRGGBB.
constexpr std::uint32_t packRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

class Palette {
public:
    // sample holds one colour per pixel (a repeated colour weighs more).
    // With at most maxColours distinct colours (1 to 256) they are the
    // palette, each kept exactly. Otherwise median cut: the box of colours
    // with the largest squared error is split at the weighted median of its
    // channel of largest spread, until there are maxColours boxes; each
    // box's colour is its rounded mean. Integer work in a fixed order: the
    // same sample gives the same palette on every machine.
    Palette(std::vector<std::uint32_t> sample, std::size_t maxColours);

    std::size_t size() const { return m_colours.size(); }
    std::uint32_t colour(std::size_t index) const { return m_colours[index]; }
    // True when every colour of the sample is in the palette as it was.
    bool exact() const { return m_exact; }
    // The palette entry for any colour: its own when the palette is exact
    // and holds it, else that of the median-cut box it falls in (for an
    // exact palette, the nearest entry).
    std::size_t indexOf(std::uint32_t colour) const;

private:
    // A split of the tree: colours whose channel is below threshold go
    // left. A child below 0 is the palette entry -1 - child.
    struct Split {
        int channel;
        int threshold;
        std::int32_t left, right;
    };
    std::size_t nearest(std::uint32_t colour) const;
    void medianCut(const std::vector<std::uint32_t>& distinct, const std::vector<std::uint32_t>& counts,
                   std::size_t maxColours);

    std::vector<std::uint32_t> m_colours;
    std::vector<Split> m_splits;
    std::int32_t m_root = -1;
    bool m_exact = false;
};

} // namespace primova::image
