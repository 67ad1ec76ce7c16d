// SPDX-License-Identifier: MIT
// The pixel set shared by the scan converter and the overlap checks, against
// an ordered set.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>

#include "pixel/pixelset_p.h"

using primova::pixel::PixelSet;

TEST(PixelSet, InsertAnswersAsAnOrderedSetDoesAcrossStartsAndGrowth)
{
    std::mt19937 random(99);
    PixelSet set;
    // Small and large sets in turn, so the table grows and is then reused
    // by smaller ones; each start must begin empty. A narrow range makes
    // repeats common; negative coordinates and swapped (x, y) pairs must
    // stay distinct keys.
    for (std::size_t size : {1u, 10u, 70u, 3u, 5000u, 40u, 20000u, 2u}) {
        set.start(2 * size);
        std::set<std::pair<std::int32_t, std::int32_t>> expected;
        for (std::size_t i = 0; i < size; ++i) {
            const std::int32_t span = std::int32_t(size) / 2 + 2;
            const std::int32_t x = std::int32_t(random() % std::uint32_t(2 * span)) - span;
            const std::int32_t y = std::int32_t(random() % std::uint32_t(2 * span)) - span;
            ASSERT_EQ(set.insert(x, y), expected.emplace(x, y).second) << size << ": " << x << ", " << y;
            ASSERT_EQ(set.insert(y, x), expected.emplace(y, x).second) << size << ": " << y << ", " << x;
        }
    }
}
