// SPDX-License-Identifier: MIT
// defaultcreator_p.h - the default shape creator as a named type.
//
// createDefaultShapeCreator wraps a DefaultShapeCreator, so the search can
// recognise it (std::function::target) and work on plain shape values with
// exactly the same random draws: the kind (drawShapeKind, the one draw of
// randomShapeOf), then the kind's setup and mutate draws.
//
// It lives with the rasterizer, above the shapes, because the slots it fills
// include rasterize: the shapes themselves know nothing of scan conversion.
#pragma once

#include <cstdint>
#include <memory>

#include <primova/shape/shape.h>
#include <primova/shape/shapetypes.h>

#include "base/clipbounds_p.h"
#include "shape/shapefactory_p.h"

namespace primova {
namespace detail {

struct DefaultShapeCreator {
    ShapeTypes types;
    std::int32_t xMin;
    std::int32_t yMin;
    std::int32_t xMax;
    std::int32_t yMax;

    std::shared_ptr<Shape> operator()() const;
    ClipBounds bounds() const { return {xMin, yMin, xMax, yMax}; }
};

// Fills the three slots of a shape of one of the nine kinds as the default
// creator does, bound to the given bounds.
void bindDefaultSlots(Shape& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax);

} // namespace detail
} // namespace primova
