// SPDX-License-Identifier: MIT
// fatal.cpp - reporting a failed precondition and aborting.
#include "fatal_p.h"

#include <cstdio>
#include <cstdlib>

namespace primova {
namespace detail {

void fatalCheckFailed(const char* expression, const char* file, int line) noexcept
{
    std::fprintf(stderr, "primova: %s:%d: assertion failed: %s\n", file, line, expression);
    std::fflush(stderr);
    std::abort();
}

} // namespace detail
} // namespace primova
