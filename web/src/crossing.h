// SPDX-License-Identifier: MIT
// crossing.h - what a step loop hands over every step, in one call into
// JavaScript each: the step's options read, and the kept shape made.
//
// Each embind call on a JavaScript value is a trip out of the module and
// back (and, in the threaded module, whose exceptions are JavaScript's,
// often a second trip through a trampoline), so reading an options object
// member by member and building a shape element by element cost more per
// step than a small shape's search.
#pragma once

#include <cstdint>
#include <string>

#include <emscripten/val.h>

#include <primova/model/model.h>

namespace primovaweb {

// A step's options as plain values. Only filled when every option given is
// one this reader takes as it is: a whole number (range unchecked), kinds
// as a string of printable ASCII, bounds null; anything else is left to the
// full checks, which give their own messages.
struct PlainStepOptions {
    static constexpr int kinds = 1, bounds = 2;
    // Bits: kinds, bounds (null: none), then one per integer (integerNames).
    std::uint32_t given = 0;
    double integers[5] = {};
    std::string kindsText;
};
// alpha, candidates, mutations, workers, threads: the order of
// PlainStepOptions::integers and of its bits from 1 << 2 on.
extern const char* const integerNames[5];

// False when the full checks must read the options (see PlainStepOptions).
bool readPlainStepOptions(const emscripten::val& options, PlainStepOptions& out);

// The module's workers that can run a new thread at once (0 without
// threads). Any other (one still starting, or one whose thread has just
// ended) needs the caller's task to end first: a thread waiting for it
// would never start, and joining it would hang.
std::uint32_t readyWorkers();

// {kind, type, data, color, score} of a kept shape.
emscripten::val shapeValue(const char* kind, std::uint32_t type, const float* data, std::size_t count,
                           primova::rgba color, double score);

} // namespace primovaweb
