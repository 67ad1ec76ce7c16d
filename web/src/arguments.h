// SPDX-License-Identifier: MIT
// arguments.h - converting and checking what a JavaScript caller passes in.
//
// Everything is checked here before it reaches the library, whose
// precondition failures abort the module: a caller only ever sees a
// TypeError (the wrong kind of value) or a RangeError (the right kind, out
// of range), naming the argument, and the runner stays as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <emscripten/val.h>

#include <primova/primova.h>
#include <primova/session/session.h>

#include "crossing.h"

namespace primovaweb {

using emscripten::val;

// The error a binding turns into a JavaScript TypeError or RangeError.
struct ArgumentError {
    const char* type; // "TypeError" or "RangeError"
    std::string message;
};
[[noreturn]] void typeError(const std::string& message);
[[noreturn]] void rangeError(const std::string& message);

// The smallest side of a runner's target.
constexpr std::uint32_t minimumTargetSide = primova::session::minSide;

// "undefined", "null", "a string", "an Array", "a Float32Array", ... for messages.
std::string describe(const val& value);
bool isAbsent(const val& value); // undefined or null
bool isUint8Array(const val& value); // or a Uint8ClampedArray

// A whole number within [low, high].
double integerArgument(const val& value, const std::string& name, double low, double high);

// An RGBA pixel store copied out of a Uint8Array or Uint8ClampedArray of
// width * height * 4 bytes.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    primova::Bitmap bitmap() { return primova::Bitmap(width, height, pixels.data()); }
};
// The picture's size, checked: whole numbers of at least minimumSide whose
// bytes the library can index in 32 bits.
void sizeArguments(const val& width, const val& height, std::uint32_t minimumSide, std::uint32_t& w,
                   std::uint32_t& h);
Image pixelsArgument(const val& pixels, const std::string& name, std::uint32_t width, std::uint32_t height);
// An input picture's size as a {width, height} object; left as it is when
// the value is undefined.
void inputArgument(const val& input, std::uint32_t& width, std::uint32_t& height);
// A new Uint8Array holding a copy of the bytes.
val bytesToArray(const std::vector<std::uint8_t>& bytes);

// An [r, g, b, a] array of whole numbers 0 to 255.
primova::rgba colorArgument(const val& value, const std::string& name);

// A kind name, a comma-separated string of them, "all", or an array of
// names, read as the library's kind parser reads them. Never 0: the library
// reads 0 as "all", which an empty list must not silently mean.
primova::ShapeTypes kindsArgument(const val& kinds);

// null (none: empty), or [x1, y1, x2, y2] in percent.
std::vector<double> boundsArgument(const val& bounds);

// The run's options with those the object gives (kinds, alpha, candidates,
// mutations, workers, threads, bounds, alphaRange, palette) replaced, every
// one checked against the option table (RangeError naming it). alpha takes
// "auto" too; palette a number of colours from target (the picture as
// searched).
primova::session::RunOptions runOptions(primova::session::RunOptions options, const val& given,
                                        const primova::Bitmap& target);
// checkOptions, its refusal a RangeError.
void checkedOptions(const primova::session::RunOptions& options);

// The kinds one string names; a RangeError names the bad or missing kind
// and the choices.
std::uint32_t kindsOfText(const std::string& text);

// The last kinds string a runner was given and what it names: a step loop
// gives the same one every step.
struct KindsMemo {
    bool parsed = false;
    std::string text;
    primova::ShapeTypes kinds{};
};
// runOptions for options read plainly (crossing.h), each value checked
// against its range (checkedOptions, which checks them together, is the
// caller's); false, the options untouched or partly set, when the full
// checks must read them to word their refusal.
bool plainRunOptions(const PlainStepOptions& plain, primova::session::RunOptions& options, KindsMemo& memo);
// A step's options over asked, checked: a step loop's plain ones read in
// one call, anything else (and every refusal) through runOptions.
primova::session::RunOptions stepOptions(const primova::session::RunOptions& asked, const val& options,
                                         const primova::Bitmap& target, KindsMemo& memo);

// An options object (undefined and null stand for {}), checked to hold only
// the given names.
void optionsObject(const val& options, const std::string& name, const std::vector<std::string>& known);
// The member, or undefined.
val member(const val& options, const char* name);

} // namespace primovaweb
