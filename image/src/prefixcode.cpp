// SPDX-License-Identifier: MIT
// prefixcode.cpp - Huffman code lengths held to a limit, and canonical codes.
#include "prefixcode_p.h"

#include <algorithm>
#include <cstddef>

namespace primova::image::detail {
namespace {

// Huffman's lengths of the used symbols (counts all positive), unlimited:
// the two lightest of the leaves (sorted) and the merged nodes (made in
// order of weight, so a queue) joined until one is left; ties go to the
// leaf, then the lower symbol, so the lengths are the same every time.
std::vector<int> huffmanDepths(const std::vector<std::uint64_t>& counts)
{
    const std::size_t n = counts.size();
    // Sorted by insertion (at most a few hundred symbols; a library sort
    // weighs more in the WebAssembly module than it saves).
    std::vector<std::size_t> leaves(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t j = i;
        for (; j > 0 && counts[leaves[j - 1]] > counts[i]; --j)
            leaves[j] = leaves[j - 1];
        leaves[j] = i;
    }
    std::vector<std::uint64_t> weight(counts);
    weight.resize(2 * n - 1);
    std::vector<std::size_t> parent(2 * n - 1, 0);
    std::size_t leaf = 0, merged = n, next = n;
    const auto lightest = [&]() {
        if (leaf < n && (merged == next || weight[leaves[leaf]] <= weight[merged]))
            return leaves[leaf++];
        return merged++;
    };
    for (; next < 2 * n - 1; ++next) {
        const std::size_t a = lightest(), b = lightest();
        weight[next] = weight[a] + weight[b];
        parent[a] = parent[b] = next;
    }
    std::vector<int> depths(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t at = i; at != 2 * n - 2; at = parent[at])
            ++depths[i];
    return depths;
}

} // namespace

std::vector<std::uint8_t> prefixLengths(const std::vector<std::uint32_t>& counts, int maxLength)
{
    std::vector<std::uint8_t> lengths(counts.size(), 0);
    std::vector<std::size_t> used;
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 0)
            used.push_back(i);
    if (used.size() == 1)
        lengths[used[0]] = 1;
    if (used.size() < 2)
        return lengths;
    std::vector<std::uint64_t> weights(used.size());
    for (std::size_t i = 0; i < used.size(); ++i)
        weights[i] = counts[used[i]];
    // Too deep: flatten the counts and build again (halving keeps every
    // used symbol at 1 or more, and after enough rounds all are equal).
    for (;;) {
        const std::vector<int> depths = huffmanDepths(weights);
        if (*std::max_element(depths.begin(), depths.end()) <= maxLength) {
            for (std::size_t i = 0; i < used.size(); ++i)
                lengths[used[i]] = static_cast<std::uint8_t>(depths[i]);
            return lengths;
        }
        for (std::uint64_t& w : weights)
            w = (w + 1) / 2;
    }
}

std::vector<std::uint16_t> prefixCodes(const std::vector<std::uint8_t>& lengths)
{
    int longest = 0;
    for (const std::uint8_t length : lengths)
        longest = std::max<int>(longest, length);
    std::vector<std::uint32_t> perLength(static_cast<std::size_t>(longest) + 1, 0);
    for (const std::uint8_t length : lengths)
        if (length > 0)
            ++perLength[length];
    std::vector<std::uint32_t> next(static_cast<std::size_t>(longest) + 1, 0);
    std::uint32_t code = 0;
    for (int length = 1; length <= longest; ++length) {
        code = (code + perLength[static_cast<std::size_t>(length) - 1]) << 1;
        next[static_cast<std::size_t>(length)] = code;
    }
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        const int length = lengths[symbol];
        if (length == 0)
            continue;
        std::uint32_t value = next[static_cast<std::size_t>(length)]++;
        std::uint32_t reversed = 0;
        for (int bit = 0; bit < length; ++bit, value >>= 1)
            reversed = (reversed << 1) | (value & 1u);
        codes[symbol] = static_cast<std::uint16_t>(reversed);
    }
    return codes;
}

} // namespace primova::image::detail
