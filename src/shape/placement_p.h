// SPDX-License-Identifier: MIT
// placement_p.h - how the library places its own shapes, as a plain value.
//
// The kinds a new shape may be (drawn as randomShapeOf draws) and the bounds
// its setup, mutate and rasterize slots are bound to: all a search needs to
// make, on plain shape values, the shapes the default creator would make,
// with the same random draws. The runner makes one per step from its
// options; a caller's creator comes without one and is only ever called.
#pragma once

#include <primova/shape/shapetypes.h>

#include "base/clipbounds_p.h"

namespace primova {
namespace detail {

struct Placement {
    ShapeTypes kinds;
    ClipBounds bounds;
};

} // namespace detail
} // namespace primova
