// SPDX-License-Identifier: MIT
// defaultcreator_p.h - the slots the default shape creator fills.
//
// The library's own search (core/hillclimb.cpp) works on plain shape values
// and gives its result the slots the default creator would have given it.
//
// It lives with the rasterizer, above the shapes, because the slots it fills
// include rasterize: the shapes themselves know nothing of scan conversion.
#pragma once

#include <cstdint>

#include <primova/shape/shape.h>

namespace primova {
namespace detail {

// Fills the three slots of a shape of one of the nine kinds as the default
// creator does, bound to the given bounds.
void bindDefaultSlots(Shape& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);

} // namespace detail
} // namespace primova
