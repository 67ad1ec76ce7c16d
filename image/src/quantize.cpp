// SPDX-License-Identifier: MIT
// quantize.cpp - median cut over the distinct colours of a sample, and a
// tree of its splits that maps any colour to its box.
#include <primova/image/quantize.h>

#include <algorithm>
#include <stdexcept>

namespace primova::image {
namespace {

// Reduces a sample of 24-bit colours to a small palette and maps colours to palette indices. The
// constructor keeps the distinct colours as they are when they fit; otherwise medianCut repeatedly
// splits the box with the largest squared error and records the cuts as a binary tree. indexOf
// then uses a binary search for the exact palette, or walks that tree. Palette order matters to
// both: sorted in the exact case, box order in the other.
int channelOf(std::uint32_t colour, int channel)
{
    return static_cast<int>(colour >> (16 - 8 * channel) & 0xffu);
}

// A distinct colour of the sample and how often it occurs, which is its weight in the statistics.
struct Entry {
    std::uint32_t colour;
    std::uint32_t count;
};

// Entries begin to end of the work list, their weight, sums and squared
// error per channel, and where the tree refers to them.
struct Box {
    // Half-open range; the boxes' ranges together cover the work list without overlapping, so
    // sorting inside one leaves the others intact.
    std::size_t begin, end;
    std::uint64_t count = 0;
    std::uint64_t sum[3] = {0, 0, 0};
    double error[3] = {0.0, 0.0, 0.0};
    double total = 0.0;
    // The split node that points at this box, and below, which of its two links does; medianCut
    // needs both to replace that link when the box is cut.
    std::int32_t split = -1; // -1: the root
    bool left = false;
};

// Recomputes the statistics from the box's range, so it must run again whenever begin or end
// moves. The range must not be empty, since the error is divided by the count.
void measure(Box& box, const std::vector<Entry>& entries)
{
    box.count = 0;
    std::uint64_t squares[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c)
        box.sum[c] = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        box.count += entries[i].count;
        for (int c = 0; c < 3; ++c) {
            const std::uint64_t v = static_cast<std::uint64_t>(channelOf(entries[i].colour, c));
            box.sum[c] += v * entries[i].count;
            squares[c] += v * v * entries[i].count;
        }
    }
    box.total = 0.0;
    for (int c = 0; c < 3; ++c) {
        // n * sum of squares - sum^2 is exact in 128 bits; the error is it / n.
        const unsigned __int128 spread =
            static_cast<unsigned __int128>(box.count) * squares[c] - static_cast<unsigned __int128>(box.sum[c]) * box.sum[c];
        // With values 10 and 20 once each, n is 2, the squares add to 500 and the sum is 30: (2 *
        // 500 - 30 * 30) / 2 = 50, the same as 25 + 25 around the mean of 15.
        box.error[c] = static_cast<double>(spread) / static_cast<double>(box.count);
        box.total += box.error[c];
    }
}

} // namespace

Palette::Palette(std::vector<std::uint32_t> sample, std::size_t maxColours)
{
    if (maxColours < 1 || maxColours > 256)
        throw std::invalid_argument("a palette holds 1 to 256 colours");
    // The top byte is cleared before sorting, so colours that differ only there become equal
    // neighbours and are counted as one.
    for (std::uint32_t& colour : sample)
        colour &= 0xffffffu;
    std::sort(sample.begin(), sample.end());
    std::vector<std::uint32_t> distinct, counts;
    for (std::size_t i = 0; i < sample.size();) {
        std::size_t j = i;
        while (j < sample.size() && sample[j] == sample[i])
            ++j;
        distinct.push_back(sample[i]);
        counts.push_back(static_cast<std::uint32_t>(std::min<std::size_t>(j - i, 0xffffffffu)));
        i = j;
    }
    // The distinct colours are still in ascending order here, which indexOf's binary search relies
    // on. An empty sample also ends here, with an empty palette.
    if (distinct.size() <= maxColours) {
        m_colours = distinct;
        m_exact = true;
        return;
    }
    medianCut(distinct, counts, maxColours);
}

// Expects more distinct colours than maxColours, as the constructor ensures. Boxes start as one
// covering everything, and each round cuts one in two.
void Palette::medianCut(const std::vector<std::uint32_t>& distinct, const std::vector<std::uint32_t>& counts,
                        std::size_t maxColours)
{
    std::vector<Entry> entries(distinct.size());
    for (std::size_t i = 0; i < distinct.size(); ++i)
        entries[i] = {distinct[i], counts[i]};
    std::vector<Box> boxes(1);
    boxes[0].begin = 0;
    boxes[0].end = entries.size();
    measure(boxes[0], entries);
    // Tree links share one integer type: zero and up index m_splits, negatives name a box. Box 0
    // becomes -1 and box 3 becomes -4; indexOf undoes this with -1 - node.
    const auto leaf = [](std::size_t box) { return -1 - static_cast<std::int32_t>(box); };
    m_root = leaf(0);

    while (boxes.size() < maxColours) {
        // The box of largest error (the first of equals); one colour alone has none.
        std::size_t chosen = 0;
        for (std::size_t b = 1; b < boxes.size(); ++b)
            if (boxes[b].total > boxes[chosen].total)
                chosen = b;
        if (!(boxes[chosen].total > 0.0))
            break;
        // This reference into the vector is invalidated by the push_back that ends the round, so
        // everything done through it has to come before.
        Box& box = boxes[chosen];
        int channel = 0;
        for (int c = 1; c < 3; ++c)
            if (box.error[c] > box.error[channel])
                channel = c;
        // Equal channel values are ordered by the whole colour, so the arrangement does not depend
        // on how std::sort treats ties.
        std::sort(entries.begin() + static_cast<std::ptrdiff_t>(box.begin),
                  entries.begin() + static_cast<std::ptrdiff_t>(box.end), [channel](const Entry& a, const Entry& b) {
                      const int va = channelOf(a.colour, channel), vb = channelOf(b.colour, channel);
                      return va != vb ? va < vb : a.colour < b.colour;
                  });
        // The weighted median's value, then the cut just below or just
        // above it, whichever halves the weight better and leaves both
        // sides something (the channel spreads, so one of them does).
        std::uint64_t weight = 0;
        std::size_t median = box.begin;
        for (; median < box.end; ++median) {
            weight += entries[median].count;
            if (2 * weight >= box.count)
                break;
        }
        const int value = channelOf(entries[median].colour, channel);
        // The cut may not separate entries sharing the median's value, because the tree compares
        // just this channel and could not tell them apart.
        std::size_t below = median, above = median;
        while (below > box.begin && channelOf(entries[below - 1].colour, channel) == value)
            --below;
        while (above < box.end && channelOf(entries[above].colour, channel) == value)
            ++above;
        const auto weightBefore = [&](std::size_t end) {
            std::uint64_t w = 0;
            for (std::size_t i = box.begin; i < end; ++i)
                w += entries[i].count;
            return w;
        };
        // Distance from an even split, doubled to stay in integers: with a count of 10 and 4
        // before the cut, it is 10 - 8 = 2.
        const auto imbalance = [&](std::size_t end) {
            const std::uint64_t w = 2 * weightBefore(end);
            return w > box.count ? w - box.count : box.count - w;
        };
        // If value 10 has weight 3 and value 20 weight 1, the median is 10 and nothing lies below
        // it, so the cut goes above and the threshold becomes 11.
        const bool belowFits = below > box.begin, aboveFits = above < box.end;
        const bool cutBelow = belowFits && (!aboveFits || imbalance(below) <= imbalance(above));
        const std::size_t cut = cutBelow ? below : above;

        Box right;
        right.begin = cut;
        right.end = box.end;
        box.end = cut;
        measure(box, entries);
        measure(right, entries);
        const std::int32_t split = static_cast<std::int32_t>(m_splits.size());
        // Values under the threshold go left. The left half keeps the chosen box's number, and the
        // right half is given the number it will get from push_back.
        m_splits.push_back({channel, cutBelow ? value : value + 1, leaf(chosen), leaf(boxes.size())});
        // The link that named the old box as a leaf now has to lead to the new split, or lookups
        // would never reach the right half.
        if (box.split < 0)
            m_root = split;
        else if (box.left)
            m_splits[static_cast<std::size_t>(box.split)].left = split;
        else
            m_splits[static_cast<std::size_t>(box.split)].right = split;
        box.split = split;
        box.left = true;
        right.split = split;
        right.left = false;
        boxes.push_back(right);
    }

    // Colours are appended in box order, so a leaf's box number is also its palette index. Adding
    // half the count rounds the mean: a sum of 31 over 2 gives (31 + 1) / 2 = 16.
    for (const Box& box : boxes) {
        std::uint32_t mean[3];
        for (int c = 0; c < 3; ++c)
            mean[c] = static_cast<std::uint32_t>((box.sum[c] + box.count / 2) / box.count);
        m_colours.push_back(mean[0] << 16 | mean[1] << 8 | mean[2]);
    }
}

// Linear search by squared RGB distance. Ties go to the lowest index, and an empty palette yields
// 0. The largest distance, 3 * 255 * 255 = 195075, fits easily in an int.
std::size_t Palette::nearest(std::uint32_t colour) const
{
    std::size_t best = 0;
    int bestDistance = -1;
    for (std::size_t i = 0; i < m_colours.size(); ++i) {
        int distance = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = channelOf(m_colours[i], c) - channelOf(colour, c);
            distance += d * d;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Ignores the top byte, as the constructor does. In an exact palette, a colour outside the sample
// falls back to nearest.
std::size_t Palette::indexOf(std::uint32_t colour) const
{
    colour &= 0xffffffu;
    if (m_exact) {
        const auto at = std::lower_bound(m_colours.begin(), m_colours.end(), colour);
        if (at != m_colours.end() && *at == colour)
            return static_cast<std::size_t>(at - m_colours.begin());
        return nearest(colour);
    }
    // The walk ends at the box whose region contains the colour. That box's mean need not be the
    // closest palette entry, so this can differ from nearest.
    std::int32_t node = m_root;
    while (node >= 0) {
        const Split& split = m_splits[static_cast<std::size_t>(node)];
        node = channelOf(colour, split.channel) < split.threshold ? split.left : split.right;
    }
    return static_cast<std::size_t>(-1 - node);
}

} // namespace primova::image
