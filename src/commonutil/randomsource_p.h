// SPDX-License-Identifier: MIT
// randomsource_p.h - access to the calling thread's generator inside the library.
#pragma once

#include <cstdint>
#include <random>

namespace primova {
namespace commonutil {

// The calling thread's MT19937, seeded on first use.
std::mt19937& threadGenerator();

// Makes the calling thread's generator a copy of `generator` (never read
// from the device afterwards).
void setThreadGenerator(const std::mt19937& generator);

// Lemire's method on a given generator; min <= max is the caller's duty.
inline std::int32_t randomRangeWith(std::mt19937& generator, std::int32_t min, std::int32_t max)
{
    const std::uint64_t n = std::uint64_t(std::int64_t(max) - std::int64_t(min) + 1);
    if (n == (std::uint64_t(1) << 32))
        return static_cast<std::int32_t>(std::uint32_t(min) + std::uint32_t(generator()));
    std::uint64_t m = std::uint64_t(std::uint32_t(generator())) * n;
    std::uint32_t l = static_cast<std::uint32_t>(m);
    if (l < n) {
        const std::uint32_t t = static_cast<std::uint32_t>((std::uint64_t(1) << 32) - n) % static_cast<std::uint32_t>(n);
        while (l < t) {
            m = std::uint64_t(std::uint32_t(generator())) * n;
            l = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<std::int32_t>(std::int64_t(min) + std::int64_t(m >> 32));
}

} // namespace commonutil
} // namespace primova
