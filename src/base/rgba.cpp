// SPDX-License-Identifier: MIT
// rgba.cpp - colour comparison.
#include <primova/base/rgba.h>

namespace primova {

bool operator==(rgba first, rgba second)
{
    return first.r == second.r && first.g == second.g && first.b == second.b && first.a == second.a;
}

bool operator!=(rgba first, rgba second)
{
    return !(first == second);
}

} // namespace primova
