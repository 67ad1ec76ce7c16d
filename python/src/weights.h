// SPDX-License-Identifier: MIT
// weights.h - Runner's weights=, weights_scale= and focus=, and the run's
// weights as its options dict and pickles record them.
#pragma once

#include <cstdint>

#include <pybind11/pybind11.h>

#include <primova/session/options.h>

namespace primovapy {

namespace py = pybind11;

// The weights of a width x height target into the options: weights (None,
// or an (H, W) array of uint8 greys or of floats from 0 to 1, which are
// rounded to greys), weights_scale (an int of the table's range) and focus
// (None or "centre"); TypeError or ValueError naming the argument.
void weightsArguments(primova::session::RunOptions& options, py::handle weights, py::handle scale,
                      py::handle focus, std::uint32_t width, std::uint32_t height);

// What a pickle keeps of them: (greys as bytes or None, scale, focus name,
// the mask's name).
py::tuple weightsState(const primova::session::RunOptions& options);
void weightsFromState(primova::session::RunOptions& options, py::handle state, std::uint32_t width,
                      std::uint32_t height);

} // namespace primovapy
