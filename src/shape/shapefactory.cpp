// SPDX-License-Identifier: MIT
// shapefactory.cpp - bare shapes, random kinds and the default shape creator.
#include <primova/shape/shapefactory.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include <primova/commonutil.h>
#include <primova/rasterizer/rasterizer.h>
#include <primova/shape/shapemutator.h>
#include <primova/shape/shapes.h>

#include "fatal_p.h"
#include "shape/defaultcreator_p.h"
#include "shape/kindtable_p.h"

namespace primova {
namespace {

// One of the nine kinds, as randomShape() draws it.
ShapeTypes drawAnyKind()
{
    return allShapes[static_cast<std::size_t>(
        commonutil::randomRange(0, static_cast<std::int32_t>(allShapes.size()) - 1))];
}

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

std::shared_ptr<Shape> create(ShapeTypes type)
{
    if (!detail::isKind(type))
        PRIMOVA_CHECK(0 && "Bad shape type specified");
    return detail::withKind(type, [](auto* kind) -> std::shared_ptr<Shape> {
        return std::make_shared<std::remove_pointer_t<decltype(kind)>>();
    });
}

namespace detail {

ShapeTypes drawShapeKind(ShapeTypes types)
{
    // Candidates in ascending kind value, whatever order the caller combined
    // the flags in; bits that name no kind are ignored. None at all: any of
    // the nine, as randomShape() draws.
    ShapeTypes candidates[9];
    std::int32_t count = 0;
    for (const ShapeTypes kind : allShapes) {
        if ((kind & ~static_cast<std::uint32_t>(types)) == 0)
            candidates[count++] = kind;
    }
    if (count == 0)
        return drawAnyKind();
    return candidates[commonutil::randomRange(0, count - 1)];
}

void bindDefaultSlots(Shape& shape, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax)
{
    const bool known = visitShape(shape, [&](auto& s) {
        bindSlots<std::remove_reference_t<decltype(s)>>(shape, xMin, yMin, xMax, yMax);
    });
    if (!known)
        PRIMOVA_CHECK(0 && "Bad shape type");
}

std::shared_ptr<Shape> DefaultShapeCreator::operator()() const
{
    std::shared_ptr<Shape> shape = randomShapeOf(types);
    bindDefaultSlots(*shape, xMin, yMin, xMax, yMax);
    return shape;
}

} // namespace detail

std::shared_ptr<Shape> randomShape()
{
    return create(drawAnyKind());
}

std::shared_ptr<Shape> randomShapeOf(ShapeTypes types)
{
    return create(detail::drawShapeKind(types));
}

ShapeCreator createDefaultShapeCreator(ShapeTypes types, std::int32_t xMin, std::int32_t yMin, std::int32_t xMax,
                                       std::int32_t yMax)
{
    // A named type, so that the search can recognise the default creator.
    return detail::DefaultShapeCreator{types, xMin, yMin, xMax, yMax};
}

} // namespace primova
