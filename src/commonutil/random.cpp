// random.cpp - the per-thread random source.
//
// One MT19937 per thread, seeded lazily from std::random_device unless the
// thread seeds it. randomRange maps draws with Lemire's nearly divisionless
// method; the mapping is part of the reproducibility contract, so it must
// not be replaced by a modulo or std::uniform_int_distribution.
#include <primova/commonutil.h>

#include <cstdint>
#include <random>

#include "commonutil/randomsource.h"
#include "fatal.h"

namespace primova {
namespace commonutil {

std::mt19937& threadGenerator()
{
    struct Source {
        bool seeded = false;
        std::mt19937 generator;
    };
    thread_local Source source;
    if (!source.seeded) {
        std::random_device device("default");
        source.generator.seed(device());
        source.seeded = true;
    }
    return source.generator;
}

void seedRandomGenerator(std::uint32_t seed)
{
    threadGenerator().seed(seed);
}

std::int32_t randomRange(std::int32_t min, std::int32_t max)
{
    PRIMOVA_CHECK(min <= max);
    return randomRangeWith(threadGenerator(), min, max);
}

} // namespace commonutil
} // namespace primova
