// SPDX-License-Identifier: MIT
// shapes.cpp - the Shape wrapper: comparison, repr, pickled state.
#include "shapes.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include <primova/document/shapedocument.h>
#include <primova/shape/shapekinds.h>

#include "arguments.h"
#include "constructed.h"

namespace primovapy {

using primova::ShapeResult;
using primova::ShapeTypes;

// Carries shapes between Python and the library: lists are unwrapped and wrapped, and single
// shapes are rebuilt from a pickled state or from raw data. Both rebuilding paths hand field
// values to shapeFromFieldValues and turn its std::invalid_argument into a ValueError. Comparison,
// hash and repr read the raw data, while pickling reads the field values. Shapes received as
// Python objects go through constructedIn, as here, so one made without its constructor is refused
// before its result is read.
const PyShape& shapeOf(py::handle self)
{
    return constructedIn<const PyShape>(self, shapeName);
}

std::string kindName(ShapeTypes kind)
{
    const primova::ShapeKindInfo* info = primova::findShapeKind(kind);
    return info ? info->name : "unknown";
}

// kinds is a bit set: a name is listed when its kind's bit is set, in the table's order. No bits
// give an empty tuple, and bits outside the table are ignored.
py::tuple kindNames(ShapeTypes kinds)
{
    py::list names;
    for (const primova::ShapeKindInfo& info : primova::shapeKindTable())
        if ((kinds & info.kind) != 0)
            names.append(info.name);
    return py::tuple(names);
}

// Widening a float to double is exact, so 0.1f shows in Python as 0.10000000149011612 and narrows
// back to the same float.
py::tuple floatTuple(const std::vector<float>& values)
{
    py::tuple tuple(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        tuple[i] = py::float_(static_cast<double>(values[i]));
    return tuple;
}

py::tuple colorTuple(primova::rgba color)
{
    return py::make_tuple(int(color.r), int(color.g), int(color.b), int(color.a));
}

// For a foreign type NotImplemented is returned, not False, so Python can still ask the other
// operand before it decides.
py::object shapeEquals(const PyShape& a, py::object other)
{
    if (!py::isinstance<PyShape>(other))
        return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    const PyShape& b = constructedIn<const PyShape>(other, shapeName);
    return py::bool_(a.result.shape->getType() == b.result.shape->getType() &&
                     primova::getRawShapeData(*a.result.shape) == primova::getRawShapeData(*b.result.shape) &&
                     a.result.color == b.result.color && a.result.score == b.result.score);
}

// Hashes the same four parts that shapeEquals compares, so equal shapes hash alike. Adding a part
// here but not there would break sets and dicts.
py::ssize_t shapeHash(const PyShape& s)
{
    return py::hash(py::make_tuple(static_cast<std::uint32_t>(s.result.shape->getType()),
                                   floatTuple(primova::getRawShapeData(*s.result.shape)), colorTuple(s.result.color),
                                   s.result.score));
}

std::string shapeRepr(const PyShape& s)
{
    return "Shape(kind=" + std::string(py::repr(py::str(kindName(s.result.shape->getType())))) +
           ", data=" + std::string(py::repr(floatTuple(primova::getRawShapeData(*s.result.shape)))) +
           ", color=" + std::string(py::repr(colorTuple(s.result.color))) +
           ", score=" + std::string(py::repr(py::float_(s.result.score))) + ")";
}

// shapeFromState reads these members by position, so changing their order or number makes existing
// pickles unreadable.
py::tuple shapeState(const PyShape& s)
{
    return py::make_tuple(static_cast<std::uint32_t>(s.result.shape->getType()),
                          floatTuple(primova::shapeFieldValues(*s.result.shape)), colorTuple(s.result.color),
                          s.result.score);
}

void checkShapeNumbers(const std::vector<double>& values, double score)
{
    try {
        for (std::size_t i = 0; i < values.size(); ++i)
            primova::document::checkShapeValue(values[i], "data[" + std::to_string(i) + "]");
    } catch (const primova::document::DocumentError& error) {
        throw py::value_error(error.what());
    }
    // Refuses both infinities and NaN; a NaN score would also make a shape unequal to itself.
    if (!std::isfinite(score))
        throw py::value_error("score: not a finite number");
}

PyShape shapeFromState(py::tuple state)
{
    if (state.size() != 4)
        throw py::value_error("bad Shape state");
    const auto code = state[0].cast<std::uint32_t>();
    // Checked as doubles: a float cast would turn 1e39 into inf.
    const auto numbers = state[1].cast<std::vector<double>>();
    // The nested check names the bad member, such as data[3]; catching it here only adds the
    // prefix that tells a bad pickle from a bad argument.
    try {
        checkShapeNumbers(numbers, state[3].cast<double>());
    } catch (const py::value_error& error) {
        throw py::value_error(std::string("bad Shape state: ") + error.what());
    }
    const std::vector<float> fields(numbers.begin(), numbers.end());
    const auto color = state[2].cast<std::vector<int>>();
    if (color.size() != 4)
        throw py::value_error("bad Shape state");
    // Checked as int, because the uint8 casts below would wrap 256 to 0 without an error.
    for (int channel : color)
        if (channel < 0 || channel > 255)
            throw py::value_error("bad Shape state");
    const primova::rgba rgba{static_cast<std::uint8_t>(color[0]), static_cast<std::uint8_t>(color[1]),
                             static_cast<std::uint8_t>(color[2]), static_cast<std::uint8_t>(color[3])};
    std::shared_ptr<primova::Shape> shape;
    try {
        shape = primova::shapeFromFieldValues(static_cast<ShapeTypes>(code), fields);
    } catch (const std::invalid_argument& error) {
        throw py::value_error(std::string("bad Shape state: ") + error.what());
    }
    return PyShape{ShapeResult{state[3].cast<double>(), rgba, std::move(shape)}};
}

std::vector<ShapeResult> resultsArgument(py::handle results)
{
    // A str is itself iterable, so py::iter would accept it; refusing it first gives a message
    // about the argument, not about its characters.
    if (py::isinstance<py::str>(results))
        throw py::type_error("results must be an iterable of primova.Shape, got str");
    py::iterator iterator;
    // Only the call to py::iter is covered, so an exception raised later by a generator's own code
    // reaches the caller unchanged.
    try {
        iterator = py::iter(results);
    } catch (py::error_already_set&) {
        throw py::type_error("results must be an iterable of primova.Shape, got " + typeName(results));
    }
    std::vector<ShapeResult> list;
    for (py::handle item : iterator) {
        if (!py::isinstance<PyShape>(item))
            throw py::type_error("results must hold primova.Shape objects, got " + typeName(item));
        list.push_back(constructedIn<const PyShape>(item, shapeName).result);
    }
    return list;
}

std::vector<py::object> wrapResults(const std::vector<ShapeResult>& results)
{
    std::vector<py::object> list;
    list.reserve(results.size());
    for (const ShapeResult& result : results)
        list.push_back(py::cast(PyShape{result}));
    return list;
}

primova::ShapeResult shapeFromRawData(std::uint32_t code, const std::vector<float>& data, primova::rgba color, double score)
{
    const primova::ShapeKindInfo* info = primova::findShapeKind(static_cast<primova::ShapeTypes>(code));
    if (!info)
        throw py::value_error("not a shape kind: " + std::to_string(code));
    // For example {1, 2, 3, 4, 5, 6}, with start (1, 2) and control (3, 4), becomes {3, 4, 1, 2,
    // 5, 6}. A curve of another length is left for shapeFromFieldValues to judge.
    std::vector<float> values = data;
    // The raw data lists a curve as drawn (start, control, end); the fields
    // put the control point first.
    if (info->kind == primova::QUADRATIC_BEZIER && data.size() == 6)
        values = {data[2], data[3], data[0], data[1], data[4], data[5]};
    std::shared_ptr<primova::Shape> shape;
    try {
        shape = primova::shapeFromFieldValues(info->kind, values);
    } catch (const std::invalid_argument& error) {
        throw py::value_error(error.what());
    }
    // The shape must give back exactly the numbers it was made from; data in an order the library
    // would not write is refused. A NaN fails too, since it never equals itself.
    if (primova::getRawShapeData(*shape) != data)
        throw py::value_error(std::string("a ") + info->name + "'s data does not read back as written");
    return primova::ShapeResult{score, color, std::move(shape)};
}

} // namespace primovapy
