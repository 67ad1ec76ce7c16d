// SPDX-License-Identifier: MIT
// primova/shape/shape.h - the base of the nine shape classes.
//
// A shape is plain geometry (public float fields in the derived classes) plus
// three behaviour slots that a shape creator fills in. A slot is invoked on the
// shape that holds it: s.setup(s), s.mutate(s), s.rasterize(s).
// clone() copies the geometry and the slots; the base's clone and getType
// throw the string "Unimplemented", so a subclass that overrides neither gets
// that string from every function that asks a shape its kind. A subclass
// whose getType is none of the nine kinds: see docs/architecture.md, Errors.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <primova/base/scanline.h>
#include <primova/export.h>
#include <primova/shape/shapetypes.h>

namespace primova {

class PRIMOVA_API Shape {
public:
    Shape() = default;
    Shape(const Shape&) = default;
    Shape& operator=(const Shape&) = default;
    virtual ~Shape();

    virtual std::shared_ptr<Shape> clone() const;
    virtual ShapeTypes getType() const;

    std::function<void(Shape&)> setup;
    std::function<void(Shape&)> mutate;
    std::function<std::vector<Scanline>(const Shape&)> rasterize;
};

using ShapeCreator = std::function<std::shared_ptr<Shape>()>;

} // namespace primova
