// SPDX-License-Identifier: MIT
// weights.h - a Runner's weights, weightsScale and focus options, and the
// mask fromDocument takes again.
#pragma once

#include <cstdint>

#include <emscripten/val.h>

#include <primova/session/options.h>

namespace primovaweb {

using emscripten::val;

// The weights of a width x height target into the run's options: weights
// (a Uint8Array or Uint8ClampedArray of width * height greys), weightsScale
// (the table's range) and focus ("centre"), each optional; TypeError or
// RangeError naming the option.
void weightsOptions(const val& options, std::uint32_t width, std::uint32_t height,
                    primova::session::RunOptions& run);

// options.weights as greys (empty when absent).
std::vector<std::uint8_t> maskArgument(const val& weights, std::uint32_t width, std::uint32_t height);

} // namespace primovaweb
