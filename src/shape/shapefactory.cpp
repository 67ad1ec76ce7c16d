// SPDX-License-Identifier: MIT
// shapefactory.cpp - bare shapes and random kinds. The default shape creator,
// which also attaches the rasterizer, is rasterizer/defaultcreator.cpp.
#include <primova/shape/shapefactory.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include <primova/commonutil.h>
#include <primova/shape/shapes.h>

#include "fatal_p.h"
#include "shape/kindtable_p.h"
#include "shape/shapefactory_p.h"

namespace primova {
namespace {

// One of the nine kinds, as randomShape() draws it.
ShapeTypes drawAnyKind()
{
    return allShapes[static_cast<std::size_t>(
        commonutil::randomRange(0, static_cast<std::int32_t>(allShapes.size()) - 1))];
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

} // namespace detail

std::shared_ptr<Shape> randomShape()
{
    return create(drawAnyKind());
}

std::shared_ptr<Shape> randomShapeOf(ShapeTypes types)
{
    return create(detail::drawShapeKind(types));
}

} // namespace primova
