// SPDX-License-Identifier: MIT
// shapes.h - the Shape wrapper: one kept shape as an immutable Python value,
// its comparison, repr and pickled state, and lists of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>
// In every file: a std::vector must convert the same way everywhere.
#include <pybind11/stl.h>

#include <primova/primova.h>

namespace primovapy {

namespace py = pybind11;

// One kept shape. Immutable from Python; copies share the library's shape.
struct PyShape {
    primova::ShapeResult result;
};

// The shape behind self; ValueError for one made without its constructor.
const PyShape& shapeOf(py::handle self);

// The kind's name, e.g. "triangle"; "unknown" for a value that is not one kind.
std::string kindName(primova::ShapeTypes kind);
// The names of the kinds in a set, ascending code.
py::tuple kindNames(primova::ShapeTypes kinds);

py::tuple floatTuple(const std::vector<float>& values);
py::tuple colorTuple(primova::rgba color);

py::object shapeEquals(const PyShape& shape, py::object other);
py::ssize_t shapeHash(const PyShape& shape);
std::string shapeRepr(const PyShape& shape);

// ValueError unless every value of a shape's data is a finite number within
// the documents' coordinate limit and the score is finite: a shape that a
// document could not hold back is never made.
void checkShapeNumbers(const std::vector<double>& values, double score);

// The pickled state, (code, fields, color, score): the fields in
// declaration order as the library lists them (a polyline's points
// flattened), not the raw data, whose corners are reordered.
py::tuple shapeState(const PyShape& shape);
PyShape shapeFromState(py::tuple state);

// The shapes of an iterable of Shape objects.
std::vector<primova::ShapeResult> resultsArgument(py::handle results);
std::vector<py::object> wrapResults(const std::vector<primova::ShapeResult>& results);

// A shape from its kind code and the raw data the library's JSON holds.
primova::ShapeResult shapeFromRawData(std::uint32_t code, const std::vector<float>& data, primova::rgba color,
                                      double score);

} // namespace primovapy
