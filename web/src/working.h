// SPDX-License-Identifier: MIT
// working.h - the picture a runner searches, made as the tool makes it, and
// the kinds' names.
#pragma once

#include <emscripten/val.h>

namespace primovaweb {

using emscripten::val;

// The working picture of a decoded picture, as the tool makes it of a PNG:
// {pixels, width, height}, straight alpha; options: {size}, the longer side
// (the tool's 512 by default, 0 for the whole size).
val workingPicture(const val& pixels, const val& width, const val& height, const val& options);

// The nine kinds' names, ascending code.
val kindNames();

} // namespace primovaweb
