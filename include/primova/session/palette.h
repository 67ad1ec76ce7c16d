// SPDX-License-Identifier: MIT
// primova/session/palette.h - the colours of a palette run as every front
// end reads them.
//
// A palette is given as colours (the tool's "#d62828,#f77f00", Python's
// "#d62828" or (214, 40, 40), the web's the same) or as a number of colours
// taken from the target (image::targetPalette, in the picture pipeline's
// plain part). Either way the same checks and messages, naming "palette".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <primova/base/rgba.h>
#include <primova/export.h>

namespace primova::session {

// The most colours a palette holds, as a document records them (the option
// table's palette range).
constexpr std::size_t maxPaletteColours = 256;

// "#rrggbb" or "rrggbb", either case; alpha 255. OptionError("palette", ...)
// otherwise.
PRIMOVA_API rgba paletteColourOfText(const std::string& text);
// Colours of that form separated by commas.
PRIMOVA_API std::vector<rgba> paletteOfText(const std::string& list);
// A list of colours as given: OptionError("palette", ...) when it is empty
// or longer than maxPaletteColours.
PRIMOVA_API std::vector<rgba> checkedPalette(std::vector<rgba> colours);
// A number of colours to take from the target: within the option table's
// palette range, or OptionError("palette", ...).
PRIMOVA_API std::size_t checkedPaletteSize(long long count);

} // namespace primova::session
