// SPDX-License-Identifier: MIT
// framepattern.cpp - reading the --frames pattern (never handed to printf,
// so no conversion but the number's can reach a formatter).
#include "framepattern.h"

#include <algorithm>
#include <cctype>

#include "error.h"

namespace primova_tool {
namespace {

// Splits a --frames pattern once, in the constructor, into the text before the number, the text
// after it and a minimum width. name() joins those parts around a frame number, and names() takes
// a path apart the same way, then calls name() to confirm the match. Nothing changes after
// construction, so the other methods can be called in any order.
constexpr std::size_t maxWidth = 19;

[[noreturn]] void refuse(const std::string& pattern, const std::string& why)
{
    throw ToolError("--frames", "'" + pattern + "' " + why, exitUsage);
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

FramePattern::FramePattern(const std::string& pattern)
{
    const std::string needed = "needs one %d or %0Nd for the frame number, like frame-%04d.png";
    bool found = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Literal text goes to the prefix until the number is found and to the suffix afterwards:
        // "out/f-%04d.png" gives "out/f-", width 4 and ".png".
        std::string& part = found ? m_suffix : m_prefix;
        if (pattern[i] != '%') {
            part += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            part += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        const bool zero = j < pattern.size() && pattern[j] == '0';
        if (zero)
            ++j;
        std::size_t width = 0;
        const std::size_t digits = j;
        // Reading stops after three digits, so the width cannot overflow; a fourth digit is then
        // not a 'd' and is refused below.
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) && j - digits < 3)
            width = width * 10 + static_cast<std::size_t>(pattern[j++] - '0');
        // Refuses "%4d" (digits without a leading zero) as well as "%0d" and "%00d" (a zero
        // without a width).
        if (j >= pattern.size() || pattern[j] != 'd' || (zero && width == 0) || (!zero && j != digits))
            refuse(pattern, needed + " (%% for a %)");
        if (width > maxWidth)
            refuse(pattern, "has a number wider than 19 digits");
        if (found)
            refuse(pattern, "has more than one frame number");
        found = true;
        m_width = width;
        i = j;
    }
    if (!found)
        refuse(pattern, needed);
    // A slash in the prefix is an ordinary folder. With none in the suffix, folder() can work from
    // the prefix alone.
    if (m_suffix.find('/') != std::string::npos)
        refuse(pattern, "has the frame number in a folder name; put it in the file name");
    const std::size_t dot = m_suffix.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : lower(m_suffix.substr(dot + 1));
    if (extension == "jpg" || extension == "jpeg")
        m_jpeg = true;
    else if (extension != "png")
        refuse(pattern, "does not end in .png, .jpg or .jpeg");
}

std::string FramePattern::name(std::size_t frame) const
{
    std::string number = std::to_string(frame);
    if (number.size() < m_width)
        number.insert(0, m_width - number.size(), '0');
    return m_prefix + number + m_suffix;
}

std::string FramePattern::folder() const
{
    const std::size_t slash = m_prefix.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return m_prefix.substr(0, slash);
}

bool FramePattern::names(const std::string& path) const
{
    // The length must be strictly greater, so that at least one character is left for the number
    // and prefix and suffix cannot overlap in the path.
    if (path.size() <= m_prefix.size() + m_suffix.size() || path.compare(0, m_prefix.size(), m_prefix) != 0 ||
        path.compare(path.size() - m_suffix.size(), m_suffix.size(), m_suffix) != 0)
        return false;
    const std::string number = path.substr(m_prefix.size(), path.size() - m_prefix.size() - m_suffix.size());
    // Nineteen nines still fit in 64 bits, so the stoull below cannot go out of range.
    if (number.size() > maxWidth ||
        !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    // Building the name again rejects wrong padding: with width 4, "0012" gives 12 and matches,
    // while "012" and "00012" do not.
    return name(static_cast<std::size_t>(std::stoull(number))) == path;
}

} // namespace primova_tool
