// SPDX-License-Identifier: MIT
// A program that uses the installed library through the umbrella header.
#include <cstdio>
#include <cstring>

#include <primova/primova.h>

// The exit code tells the caller the outcome: 1 if the header and library versions differ, the
// seeded draw is not 8, or two different images score no difference.
int main()
{
    primova::Bitmap target(8, 8, primova::rgba{200, 100, 50, 255});
    primova::Bitmap current(8, 8, primova::rgba{0, 0, 0, 255});
    const double score = primova::core::differenceFull(target, current);
    primova::commonutil::seedRandomGenerator(5489);
    // The expected 8 holds for the first draw after this seed.
    const int draw = primova::commonutil::randomRange(0, 9);
    if (std::strcmp(primova::versionString(), PRIMOVA_VERSION_STRING) != 0 || draw != 8 || !(score > 0.0)) {
        std::fprintf(stderr, "consumer: unexpected results\n");
        return 1;
    }
    std::printf("consumer: primova %s, score %.6f\n", primova::versionString(), score);
    return 0;
}
