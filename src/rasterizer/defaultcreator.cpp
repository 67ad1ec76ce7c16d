// SPDX-License-Identifier: MIT
// defaultcreator.cpp - the default shape creator: shapes of the chosen kinds
// with their setup, mutate and rasterize slots bound to the bounds.
//
// createDefaultShapeCreator is declared with the other creators in
// <primova/shape/shapefactory.h>; it is made here, above the shapes, since
// one of the slots it fills is the rasterizer's.
#include <primova/shape/shapefactory.h>

#include <cstdint>
#include <memory>
#include <type_traits>

#include <primova/rasterizer/rasterizer.h>
#include <primova/shape/shapemutator.h>
#include <primova/shape/shapes.h>

#include "fatal_p.h"
#include "rasterizer/defaultcreator_p.h"
#include "shape/kindtable_p.h"

namespace primova {
namespace {

// Fills the three slots with the per-kind functions of T, each carrying the
// bounds by value and nothing else, so clones may be used on any thread.
template <typename T>
void bindSlots(Shape& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    shape.setup = [xMin, yMin, xMax, yMax](Shape& s) { primova::setup(static_cast<T&>(s), xMin, yMin, xMax, yMax); };
    shape.mutate = [xMin, yMin, xMax, yMax](Shape& s) {
        primova::mutate(static_cast<T&>(s), xMin, yMin, xMax, yMax);
    };
    shape.rasterize = [xMin, yMin, xMax, yMax](const Shape& s) {
        return primova::rasterize(static_cast<const T&>(s), xMin, yMin, xMax, yMax);
    };
}

} // namespace

namespace detail {

void bindDefaultSlots(Shape& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    const bool known = visitShape(shape, [&](auto& s) {
        bindSlots<std::remove_reference_t<decltype(s)>>(shape, xMin, yMin, xMax, yMax);
    });
    if (!known)
        PRIMOVA_CHECK(0 && "Bad shape type");
}

} // namespace detail

ShapeCreator createDefaultShapeCreator(ShapeTypes types, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax,
                                       std::int32_t yMax)
{
    // Values only, so that copies may be called on several threads at once.
    return [types, xMin, yMin, xMax, yMax] {
        std::shared_ptr<Shape> shape = randomShapeOf(types);
        detail::bindDefaultSlots(*shape, xMin, yMin, xMax, yMax);
        return shape;
    };
}

} // namespace primova
