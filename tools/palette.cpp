// SPDX-License-Identifier: MIT
// palette.cpp - reading --palette.
#include "palette.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include <primova/image/quantize.h>
#include <primova/image/targetpalette.h>
#include <primova/session/options.h>
#include <primova/session/palette.h>

#include "error.h"
#include "input.h"

namespace primova_tool {
namespace {

// Turns the text of --palette into a list of opaque colours. readPalette looks at the form of the
// text: digits alone ask for colours from the target's pixels, a leading '#' starts a written
// list, and the rest is read as a file, by fromGimp or fromPicture depending on how its contents
// begin. Each way ends in the same checks for an empty or too long list.
constexpr std::size_t maxColours = primova::session::maxPaletteColours;

// Red is in the high byte: 0xd62828 gives 214, 40, 40. The casts drop the higher bits.
primova::rgba unpack(std::uint32_t rgb)
{
    return primova::rgba{std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), 255};
}

bool allDigits(const std::string& text)
{
    // all_of is true for an empty range, so empty text has to be ruled out separately.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::vector<primova::rgba> fromGimp(const std::string& path, const std::string& text)
{
    std::vector<primova::rgba> colours;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line); // "GIMP Palette"
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int r, g, b;
        // Name:, Columns: and # comment lines hold no three numbers.
        if (!(fields >> r >> g >> b))
            continue;
        // Tested before the casts, which would turn 256 into 0. Repeated colours are kept, in file
        // order.
        if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
            throw ToolError(displayName(path), "a colour of the GIMP palette is outside 0 to 255");
        colours.push_back(primova::rgba{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255});
    }
    return colours;
}

std::vector<primova::rgba> fromPicture(const std::string& path)
{
    const RgbaImage picture = loadPicture(path, std::uint64_t(1) << 24);
    std::vector<primova::rgba> colours;
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i + 3 < picture.pixels.size(); i += 4) {
        // Pixels that are even slightly translucent are skipped, not blended.
        if (picture.pixels[i + 3] != 255)
            continue;
        const std::uint32_t rgb = primova::image::packRgb(picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2]);
        // The set finds repeats; the vector keeps the order of first appearance, which the set
        // would lose.
        if (seen.insert(rgb).second)
            colours.push_back(unpack(rgb));
        if (colours.size() > maxColours)
            throw ToolError(displayName(path), "has more than 256 colours to be a palette");
    }
    return colours;
}

} // namespace

std::vector<primova::rgba> readPalette(const std::string& option, const RgbaImage& target)
{
    std::vector<primova::rgba> colours;
    // Digits always mean a count: "123456" is neither a colour nor a file name here.
    if (allDigits(option) || (!option.empty() && option[0] == '#')) {
        try {
            // Four or more digits become 0 without being parsed, so a very long number cannot make
            // stoll throw out_of_range, which the catch below would not handle.
            colours = allDigits(option) ? primova::image::targetPalette(target.pixels.data(), target.pixels.size() / 4,
                                                                         option.size() > 3 ? 0 : std::stoll(option))
                                        : primova::session::paletteOfText(option);
        } catch (const primova::session::OptionError& e) {
            throw ToolError("--palette", e.why(), exitUsage);
        }
    } else {
        const std::string text = readInput(option, "a palette");
        // rfind with position 0 looks only at the start of the text, so the words further inside
        // do not count.
        colours = text.rfind("GIMP Palette", 0) == 0 ? fromGimp(option, text) : fromPicture(option);
    }
    // Reached by a GIMP file without colour lines, or a picture with no opaque pixel.
    if (colours.empty())
        throw ToolError("--palette", "no colour in '" + option + "'", exitUsage);
    if (colours.size() > maxColours)
        throw ToolError("--palette", "more than " + std::to_string(maxColours) + " colours", exitUsage);
    return colours;
}

} // namespace primova_tool
