// SPDX-License-Identifier: MIT
// load.h - pictures decoded and resized by the picture pipeline the tool
// uses, so that a file gives the tool's working picture in Python too.
#pragma once

#include <cstdint>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace primovapy {

namespace py = pybind11;

// The tool's default for --resize (tools/options.h) and --max-pixels: the
// same numbers, so the tool and Python search on the same picture.
constexpr std::uint32_t defaultResize = 512;
constexpr std::uint64_t defaultMaxPixels = 100000000;
// The largest --max-pixels the tool takes (its range in tools/options.cpp):
// the largest max_pixels= too.
constexpr std::uint64_t maxPixelsLimit = std::uint64_t{1} << 30;

// Decodes the bytes of an encoded picture (any contiguous buffer) and
// shrinks it as the tool does: the longer side at most resize, 0 for full
// size. Returns (array, (width, height)): an (H, W, 4) uint8 array and the
// decoded picture's own size. A file the pipeline refuses raises ValueError
// "name: reason" (only the reason for an empty name).
py::tuple loadPicture(py::handle data, std::uint32_t resize, std::uint64_t maxPixels, const std::string& name);

// The grey mask of weights in the bytes of a picture, at work_size, the
// working size of a picture of input_size shrunk with resize: decoded as the
// tool's --weights (primova/image/mask.h), a mask of any other size
// refused, or stretched to work_size when stretch. Returns an (H, W) uint8
// array; a picture the pipeline refuses raises ValueError "name: reason".
py::array_t<std::uint8_t> loadMask(py::handle data, std::uint32_t resize, std::uint64_t maxPixels,
                                   py::handle inputSize, py::handle workSize, const std::string& name, bool stretch);

// Whether decoding turns pictures upright by their EXIF orientation.
bool appliesOrientation();

} // namespace primovapy
