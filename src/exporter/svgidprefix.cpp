// SPDX-License-Identifier: MIT
// svgidprefix.cpp - an id prefix that follows from the shapes themselves.
#include <primova/exporter/shapejsonexporter.h>
#include <primova/exporter/svgdocument.h>

#include <cstdint>

namespace primova {
namespace exporter {

std::string contentSvgIdPrefix(const std::vector<ShapeResult>& results)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : exportShapeJson(results)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    static const char digits[] = "0123456789abcdef";
    std::string prefix = "p";
    for (int shift = 60; shift >= 32; shift -= 4)
        prefix += digits[(hash >> shift) & 15];
    return prefix + "-";
}

} // namespace exporter
} // namespace primova
