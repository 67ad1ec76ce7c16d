// SPDX-License-Identifier: MIT
// arguments.h - converting and checking what a Python caller passes in.
//
// Everything is checked here before it reaches the library, whose
// precondition failures abort the process: a Python caller must only ever
// see TypeError or ValueError, naming the argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
// In every file: a std::vector must convert the same way everywhere.
#include <pybind11/stl.h>

#include <primova/primova.h>
#include <primova/session/session.h>

namespace primovapy {

namespace py = pybind11;

// The smallest side of a runner's target and start image.
constexpr std::uint32_t minimumTargetSide = primova::session::minSide;

std::string typeName(py::handle object);

// An integer argument (Python int, numpy integer, anything with __index__;
// not bool, not float) within [low, high].
long long integerArgument(py::handle value, const char* name, long long low, long long high);

// An RGBA pixel store copied out of an (H, W) or (H, W, 1) grey, (H, W, 3) or
// (H, W, 4) array of integers from 0 to 255 (any integer dtype, or a nested
// list), or a PIL image of any mode primova._pictures converts.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    primova::Bitmap bitmap() { return primova::Bitmap(width, height, pixels.data()); }
};

// The object as a checked (H, W), (H, W, 3) or (H, W, 4) uint8 array: a
// uint8 array is not copied, other integers are. maxPixels 0: no limit on
// width * height beyond the library's own.
py::array imageArray(py::handle object, const char* name, std::uint32_t minimumSide, std::uint64_t maxPixels = 0);
// The object checked and copied; the copy no longer depends on the caller's array.
Image imageArgument(py::handle object, const char* name, std::uint32_t minimumSide, std::uint64_t maxPixels = 0);
// A read-only (H, W, 4) uint8 array holding a copy of the pixels.
py::array_t<std::uint8_t> imageToArray(std::uint32_t width, std::uint32_t height,
                                       const std::vector<std::uint8_t>& pixels);

// A kind name, a comma-separated string of them, "all", or an iterable of
// names, read as the library's kind parser reads them. Never 0: the library
// reads 0 as "all", which an empty list must not silently mean.
primova::ShapeTypes kindsArgument(py::handle kinds);

// An (r, g, b, a) sequence of integers 0 to 255.
primova::rgba colorArgument(py::handle value, const char* name);
// A number (not bool), as a runner's score.
double scoreArgument(py::handle value);

// The default of an option left out: the run's own.
py::handle unsetOption();

// A whole-number option, within the option table's range.
std::uint32_t tableInteger(py::handle value, const char* name);

// The step options of a call, each unsetOption() when left out.
struct StepArguments {
    py::handle kinds, alpha, candidates, mutations, workers, threads, bounds, alphaRange, palette;
};

// The run's options with those given replaced, every one checked against the
// option table (ValueError naming it). alpha takes 'auto' too; palette a
// number of colours from target (nullptr: refused).
primova::session::RunOptions runOptions(primova::session::RunOptions options, const StepArguments& arguments,
                                        const Image* target);

// An (width, height) pair of sizes of at least 1, as input_size= gives it.
void inputSizeArgument(py::handle value, std::uint32_t& width, std::uint32_t& height);

// Options as documents spell them (parsed JSON) in Python's spelling, as the
// keyword arguments take them: alpha_range a (min, max) pair, palette a
// list of (r, g, b).
py::dict pythonSpelling(py::dict options);

} // namespace primovapy
