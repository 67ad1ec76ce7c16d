// SPDX-License-Identifier: MIT
// random.cpp - the per-thread random source.
//
// One MT19937 per thread, seeded lazily from std::random_device unless the
// thread seeds it. randomRange maps draws with Lemire's nearly divisionless
// method; the mapping is part of the reproducibility contract, so it must
// not be replaced by a modulo or std::uniform_int_distribution.
#include <primova/commonutil.h>

#include <cstdint>
#include <random>

#include "commonutil/randomsource_p.h"
#include "fatal_p.h"

namespace primova {
namespace commonutil {

namespace {

struct Source {
    bool seeded = false;
    std::mt19937 generator;
};

Source& threadSource()
{
    thread_local Source source;
    return source;
}

} // namespace

std::mt19937& threadGenerator()
{
    Source& source = threadSource();
    if (!source.seeded) {
        // The default token: libc++ accepts no other name and aborts on
        // "default", which libstdc++ takes as its own default.
        std::random_device device;
        source.generator.seed(device());
        source.seeded = true;
    }
    return source.generator;
}

void seedRandomGenerator(std::uint32_t seed)
{
    // An explicit seed overwrites whatever the device would have given, so
    // the device need not be read first: the draws that follow are the same.
    Source& source = threadSource();
    source.generator.seed(seed);
    source.seeded = true;
}

void setThreadGenerator(const std::mt19937& generator)
{
    Source& source = threadSource();
    source.generator = generator;
    source.seeded = true;
}

std::int32_t randomRange(std::int32_t min, std::int32_t max)
{
    PRIMOVA_CHECK(min <= max);
    return randomRangeWith(threadGenerator(), min, max);
}

} // namespace commonutil
} // namespace primova
