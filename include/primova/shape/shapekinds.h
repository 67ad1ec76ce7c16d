// SPDX-License-Identifier: MIT
// primova/shape/shapekinds.h - the kind table: names, fields, parsing.
//
// One entry per kind, in ascending code: its ShapeTypes value, its name
// ("rectangle", ... as in shapeTypeNames), whether it is drawn as a stroke
// (line, quadratic_bezier, polyline) or filled, and its fields in
// declaration order with how each moves when a picture is scaled. A polyline
// has no fixed fields: its values are its points' x, y pairs.
//
//   primova::ShapeTypes kinds = primova::parseShapeKinds("triangle, Rotated-Ellipse");
//   std::vector<float> values = primova::shapeFieldValues(shape);
//   auto copy = primova::shapeFromFieldValues(shape.getType(), values);
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <primova/export.h>
#include <primova/shape/shape.h>
#include <primova/shape/shapetypes.h>

namespace primova {

// How a field moves when the picture is scaled by f: coordinates and lengths
// are multiplied by f, angles stay.
enum class FieldRole : std::uint8_t { X, Y, Length, Angle };

struct ShapeField {
    const char* name;
    FieldRole role;
};

struct ShapeKindInfo {
    ShapeTypes kind;
    const char* name;
    bool stroked;
    bool pointList;                 // a polyline: fields are x, y pairs
    std::vector<ShapeField> fields; // empty for a point list
};

// The nine entries, ascending code.
PRIMOVA_API const std::vector<ShapeKindInfo>& shapeKindTable();

// The entry of one kind; null for a value that is not exactly one kind.
PRIMOVA_API const ShapeKindInfo* findShapeKind(ShapeTypes kind);

// The kind of a name, folding case and treating '-' as '_'
// ("Rotated-Ellipse" is rotated_ellipse); false when there is none.
PRIMOVA_API bool shapeKindOfName(const std::string& name, ShapeTypes& kind);

// A set of kinds from "all", one name, or names separated by commas (spaces
// around them ignored), as shapeKindOfName reads them. Throws
// std::invalid_argument naming the unknown or missing name and the choices.
PRIMOVA_API ShapeTypes parseShapeKinds(const std::string& text);

// The names of the nine kinds, comma-separated, for messages.
PRIMOVA_API std::string shapeKindNameList();

// A shape's fields in declaration order (a polyline's points flattened), as
// held: unlike the serializer's raw data, corners are not reordered. A shape
// whose type is none of the nine throws std::invalid_argument.
PRIMOVA_API std::vector<float> shapeFieldValues(const Shape& shape);

// A bare shape (no slots) of the kind with the given field values. Throws
// std::invalid_argument for a value that is not exactly one kind, a count
// that does not match the kind's fields, or a point list of odd length.
PRIMOVA_API std::shared_ptr<Shape> shapeFromFieldValues(ShapeTypes kind, const std::vector<float>& values);

// A bare copy of the shape with every coordinate and length multiplied by
// factor in single precision (angles stay): the shape on a grid factor times
// as large. Unlike scale(), which works about the shape's own centre, this
// moves every point away from the origin. factor 1 gives a plain clone. A
// shape whose type is none of the nine throws std::invalid_argument, whatever
// the factor.
PRIMOVA_API std::shared_ptr<Shape> scaleShapeFromOrigin(const Shape& shape, float factor);

} // namespace primova
