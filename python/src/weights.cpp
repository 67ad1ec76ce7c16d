// SPDX-License-Identifier: MIT
// weights.cpp - the Runner's weights.
#include "weights.h"

#include <cmath>
#include <string>
#include <vector>

#include <pybind11/numpy.h>

#include <primova/session/weights.h>

#include "arguments.h"

namespace primovapy {
namespace {

// Turns the caller's weights into one grey byte per pixel, row by row, and moves them with scale
// and focus into and out of the run's options. weightsArguments fills the options from call
// arguments and uses this function for the array; weightsState and weightsFromState are the
// pickling pair and handle the greys as raw bytes. An empty weights vector stands for no weights.
std::vector<std::uint8_t> greysOf(py::handle weights, std::uint32_t width, std::uint32_t height)
{
    if (!py::isinstance<py::array>(weights))
        throw py::type_error("weights must be None or an (H, W) numpy array of uint8 greys or floats from 0 to 1, "
                             "got " + typeName(weights));
    const py::array array = py::reinterpret_borrow<py::array>(weights);
    // Rows come first: a 640 x 480 target needs shape (480, 640). ndim is tested first, as
    // shape(1) needs a second dimension.
    if (array.ndim() != 2 || array.shape(0) != py::ssize_t(height) || array.shape(1) != py::ssize_t(width))
        throw py::value_error("weights must have the target's shape (" + std::to_string(height) + ", " +
                              std::to_string(width) + "), got " + std::string(py::str(py::getattr(array, "shape"))));
    const char kind = array.dtype().kind();
    std::vector<std::uint8_t> greys(std::size_t(width) * height);
    if (kind == 'u' && array.itemsize() == 1) {
        // c_style yields contiguous rows, so a transposed or strided array can be copied in one
        // run.
        const auto values = py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>::ensure(array);
        std::copy(values.data(), values.data() + greys.size(), greys.begin());
        return greys;
    }
    if (kind != 'f')
        throw py::type_error("weights must be uint8 greys or floats from 0 to 1, got dtype " +
                             std::string(py::str(array.dtype())));
    const auto values = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
    for (std::size_t i = 0; i < greys.size(); ++i) {
        const double v = values.data()[i];
        // Written as a negation so that NaN, which fails both comparisons, is refused. With width
        // 4, i = 6 is reported as row 1, column 2.
        if (!(v >= 0.0 && v <= 1.0))
            throw py::value_error("weights must be floats from 0 to 1, got " + std::string(py::str(py::float_(v))) +
                                  " at row " + std::to_string(i / width) + ", column " + std::to_string(i % width));
        // Rounds to the nearest grey: 0.5 gives 127.5 and so 128, and 1.0 gives 255.
        greys[i] = static_cast<std::uint8_t>(std::lround(v * 255.0));
    }
    return greys;
}

} // namespace

void weightsArguments(primova::session::RunOptions& options, py::handle weights, py::handle scale,
                      py::handle focus, std::uint32_t width, std::uint32_t height)
{
    options.weightsScale = tableInteger(scale, "weights_scale");
    if (!focus.is_none()) {
        if (!py::isinstance<py::str>(focus))
            throw py::type_error("focus must be None or 'centre', got " + typeName(focus));
        try {
            options.focus = primova::session::focusOfText(focus.cast<std::string>());
        } catch (const primova::session::OptionError& e) {
            throw py::value_error(e.what());
        }
    }
    // None leaves any weights and name already in the options as they are.
    if (weights.is_none())
        return;
    // Looks at the options, not the argument, so a focus set there earlier conflicts as well.
    if (options.focus != primova::session::Focus::None)
        throw py::value_error("focus: a focus is a mask of its own: give weights or focus, not both");
    options.weights = greysOf(weights, width, height);
    options.weightsName = "array";
}

py::tuple weightsState(const primova::session::RunOptions& options)
{
    const py::object greys =
        options.weights.empty()
            ? py::object(py::none())
            : py::object(py::bytes(reinterpret_cast<const char*>(options.weights.data()), options.weights.size()));
    return py::make_tuple(greys, options.weightsScale, primova::session::focusText(options.focus), options.weightsName);
}

void weightsFromState(primova::session::RunOptions& options, py::handle state, std::uint32_t width,
                      std::uint32_t height)
{
    // Pickles made before the mask's name was kept hold three members.
    if (!py::isinstance<py::tuple>(state) || (py::len(state) != 3 && py::len(state) != 4))
        throw py::value_error("bad Runner state");
    const py::tuple t = py::reinterpret_borrow<py::tuple>(state);
    options.weightsScale = tableInteger(t[1], "weights_scale");
    options.focus = primova::session::focusOfText(t[2].cast<std::string>());
    // Cleared first, so a state without greys does not leave older weights behind.
    options.weights.clear();
    if (!t[0].is_none()) {
        const std::string greys = t[0].cast<std::string>();
        // One byte per pixel is required; a state for a target of another size is refused.
        if (greys.size() != std::size_t(width) * height)
            throw py::value_error("bad Runner state");
        options.weights.assign(greys.begin(), greys.end());
        // A three-member state has no name and gets "array", the one weightsArguments gives.
        options.weightsName = py::len(t) == 4 ? t[3].cast<std::string>() : "array";
    }
}

} // namespace primovapy
