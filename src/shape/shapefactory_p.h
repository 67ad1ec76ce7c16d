// SPDX-License-Identifier: MIT
// shapefactory_p.h - the kind draw that randomShapeOf makes, for the default
// creator and the search, which must draw exactly as it does.
#pragma once

#include <primova/shape/shapetypes.h>

namespace primova {
namespace detail {

// The kind randomShapeOf(types) creates, drawn with its single randomRange call.
ShapeTypes drawShapeKind(ShapeTypes types);

} // namespace detail
} // namespace primova
