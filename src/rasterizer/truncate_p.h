// SPDX-License-Identifier: MIT
// truncate_p.h - float coordinates to pixels without leaving 32 bits.
//
// A coordinate truncates toward zero; one beyond the 32-bit range is held
// at its end before the conversion, which would otherwise be undefined.
// Every pixel of the bounds lies inside that range, so a held value still
// lies on the same side of them. A shape with a NaN or infinite field (or
// outline point) covers nothing.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace primova {
namespace detail {

inline std::int32_t truncHeld(float value)
{
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

inline bool allFinite(std::initializer_list<float> values)
{
    for (const float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

inline bool allFinite(const std::pair<float, float>* points, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(points[i].first) || !std::isfinite(points[i].second))
            return false;
    return true;
}

} // namespace detail
} // namespace primova
