// SPDX-License-Identifier: MIT
// pixelset_p.h - a set of pixels for one path or run list at a time.
//
// The scan converter uses it to emit each pixel of a path once, the scorer
// to tell whether a list of one-pixel runs repeats a pixel. Open addressing
// over packed (x, y) keys, slots picked by the top bits of a Fibonacci hash;
// a slot belongs to the current set only if its stamp matches, so starting
// a new set clears nothing. The table only ever grows, so after warming up
// neither start nor insert allocates. Not shared: each thread or search
// keeps its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace primova {
namespace pixel {

class PixelSet {
public:
    // Empties the set, ready for at most `pixels` distinct pixels.
    void start(std::size_t pixels)
    {
        std::size_t capacity = 64;
        int bits = 6;
        while (capacity < pixels * 2) {
            capacity *= 2;
            ++bits;
        }
        if (capacity > m_keys.size()) {
            m_keys.assign(capacity, 0);
            m_stamps.assign(capacity, 0);
            m_stamp = 0;
            m_shift = 64 - bits;
        }
        if (++m_stamp == 0) {
            std::fill(m_stamps.begin(), m_stamps.end(), 0);
            m_stamp = 1;
        }
        m_mask = m_keys.size() - 1;
    }

    // True the first time (x, y) is inserted since start.
    bool insert(std::int32_t x, std::int32_t y)
    {
        const std::uint64_t key = (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y);
        std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift);
        while (m_stamps[slot] == m_stamp) {
            if (m_keys[slot] == key)
                return false;
            slot = (slot + 1) & m_mask;
        }
        m_stamps[slot] = m_stamp;
        m_keys[slot] = key;
        return true;
    }

private:
    std::vector<std::uint64_t> m_keys;
    std::vector<std::uint32_t> m_stamps;
    std::uint32_t m_stamp = 0;
    std::size_t m_mask = 0;
    int m_shift = 58;
};

} // namespace pixel
} // namespace primova
