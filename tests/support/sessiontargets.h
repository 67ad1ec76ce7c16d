// SPDX-License-Identifier: MIT
// sessiontargets.h - a session's small random picture and quick options,
// for the tests of the run options the session applies.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include <primova/session/options.h>
#include <primova/session/session.h>

namespace primova_test {

// Opaque random pixels from `seed`, as a session's target.
inline primova::session::Target randomTarget(std::uint32_t w, std::uint32_t h, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4, 255);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (i % 4 != 3)
            pixels[i] = static_cast<std::uint8_t>(random() % 256);
    return primova::session::targetOf(w, h, std::move(pixels));
}

// Few candidates and mutations: steps of a few milliseconds.
inline primova::session::RunOptions quickOptions(std::uint32_t workers)
{
    primova::session::RunOptions o;
    o.candidates = 8;
    o.mutations = 10;
    o.workers = workers;
    return o;
}

} // namespace primova_test
