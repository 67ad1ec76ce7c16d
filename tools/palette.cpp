// SPDX-License-Identifier: MIT
// palette.cpp - reading --palette.
#include "palette.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include <primova/image/quantize.h>

#include "error.h"
#include "input.h"

namespace primova_tool {
namespace {

constexpr std::size_t maxColours = 256;

primova::rgba unpack(std::uint32_t rgb)
{
    return primova::rgba{std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), 255};
}

bool allDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool hexColour(std::string item, std::uint32_t& rgb)
{
    if (!item.empty() && item[0] == '#')
        item.erase(0, 1);
    if (item.size() != 6 || !std::all_of(item.begin(), item.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return false;
    rgb = static_cast<std::uint32_t>(std::stoul(item, nullptr, 16));
    return true;
}

std::vector<primova::rgba> fromList(const std::string& option)
{
    std::vector<primova::rgba> colours;
    std::stringstream items(option);
    std::string item;
    while (std::getline(items, item, ',')) {
        std::uint32_t rgb = 0;
        if (!hexColour(item, rgb))
            throw ToolError("--palette", "'" + item + "' is not a colour #RRGGBB", exitUsage);
        colours.push_back(unpack(rgb));
    }
    return colours;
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
        if (picture.pixels[i + 3] != 255)
            continue;
        const std::uint32_t rgb = primova::image::packRgb(picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2]);
        if (seen.insert(rgb).second)
            colours.push_back(unpack(rgb));
        if (colours.size() > maxColours)
            throw ToolError(displayName(path), "has more than 256 colours to be a palette");
    }
    return colours;
}

std::vector<primova::rgba> fromTarget(const std::string& option, const RgbaImage& target)
{
    const unsigned long n = option.size() > 3 ? 0 : std::stoul(option);
    if (n < 1 || n > maxColours)
        throw ToolError("--palette", option + " is out of range: give 1 to 256 colours", exitUsage);
    std::vector<std::uint32_t> sample;
    sample.reserve(target.pixels.size() / 4);
    for (std::size_t i = 0; i + 3 < target.pixels.size(); i += 4)
        sample.push_back(primova::image::packRgb(target.pixels[i], target.pixels[i + 1], target.pixels[i + 2]));
    const primova::image::Palette palette(std::move(sample), n);
    std::vector<primova::rgba> colours;
    for (std::size_t i = 0; i < palette.size(); ++i)
        colours.push_back(unpack(palette.colour(i)));
    return colours;
}

} // namespace

std::vector<primova::rgba> readPalette(const std::string& option, const RgbaImage& target)
{
    std::vector<primova::rgba> colours;
    if (allDigits(option))
        colours = fromTarget(option, target);
    else if (!option.empty() && option[0] == '#')
        colours = fromList(option);
    else {
        const std::string text = readInput(option, "a palette");
        colours = text.rfind("GIMP Palette", 0) == 0 ? fromGimp(option, text) : fromPicture(option);
    }
    if (colours.empty())
        throw ToolError("--palette", "no colour in '" + option + "'", exitUsage);
    if (colours.size() > maxColours)
        throw ToolError("--palette", "more than 256 colours", exitUsage);
    return colours;
}

} // namespace primova_tool
