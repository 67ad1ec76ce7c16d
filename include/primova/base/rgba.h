// SPDX-License-Identifier: MIT
// primova/base/rgba.h - a colour of four 8-bit channels, straight alpha.
#pragma once

#include <cstdint>

#include <primova/export.h>

namespace primova {

struct rgba {
    std::uint8_t r, g, b, a;
};

PRIMOVA_API bool operator==(rgba first, rgba second);
PRIMOVA_API bool operator!=(rgba first, rgba second);

} // namespace primova
