// SPDX-License-Identifier: MIT
// shape.cpp - the shape base: a foreign subclass that does not override
// clone/getType gets the string "Unimplemented" thrown.
#include <primova/shape/shape.h>

namespace primova {

Shape::~Shape() = default;

std::shared_ptr<Shape> Shape::clone() const
{
    throw "Unimplemented";
}

ShapeTypes Shape::getType() const
{
    throw "Unimplemented";
}

} // namespace primova
