// SPDX-License-Identifier: MIT
// palette.cpp - palette colours from text, and the number of colours taken
// from a target, checked once for every front end.
#include <primova/session/palette.h>

#include <primova/session/options.h>

namespace primova::session {
namespace {

// Reads palette colours from text and checks how many there are, reporting bad input as an
// OptionError for "palette". A list is cut at its commas, each entry must be six hex digits, and a
// character that is no digit comes back as -1. Parsing does not look at the number of colours;
// that is left to the two checks at the end, one for a finished list and one for a bare count.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

rgba paletteColourOfText(const std::string& text)
{
    // The # is optional but the length is exact: "#FF8000" and "FF8000" both give 255, 128, 0,
    // while "#F80" is refused.
    const std::size_t from = !text.empty() && text[0] == '#' ? 1 : 0;
    int digits[6];
    bool good = text.size() == from + 6;
    // Stops at the first bad digit; the entries of digits left unset are not read, because the
    // throw below comes first.
    for (std::size_t i = 0; good && i < 6; ++i)
        good = (digits[i] = hexDigit(text[from + i])) >= 0;
    if (!good)
        throw OptionError("palette", "'" + text + "' is not a colour #RRGGBB");
    const auto channel = [&](int i) { return static_cast<std::uint8_t>(digits[i] * 16 + digits[i + 1]); };
    return rgba{channel(0), channel(2), channel(4), 255};
}

std::vector<rgba> paletteOfText(const std::string& list)
{
    std::vector<rgba> colours;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = list.find(',', from);
        // An empty list, a doubled comma or a trailing one yields an empty entry, which throws.
        colours.push_back(paletteColourOfText(list.substr(from, comma == std::string::npos ? comma : comma - from)));
        if (comma == std::string::npos)
            return colours;
        from = comma + 1;
    }
}

std::vector<rgba> checkedPalette(std::vector<rgba> colours)
{
    if (colours.empty())
        throw OptionError("palette", "give at least one colour (none: leave it out)");
    if (colours.size() > maxPaletteColours)
        throw OptionError("palette", "more than " + std::to_string(maxPaletteColours) + " colours");
    return colours;
}

std::size_t checkedPaletteSize(long long count)
{
    const OptionInfo& info = optionInfo("palette");
    // Compared while still signed, before the cast could turn a negative count into a huge size.
    if (static_cast<double>(count) < info.min || static_cast<double>(count) > info.max)
        throw OptionError("palette", std::to_string(count) + " is out of range: give " + rangeText(info) + " colours");
    return static_cast<std::size_t>(count);
}

} // namespace primova::session
