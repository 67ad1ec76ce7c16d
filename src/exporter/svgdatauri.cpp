// SPDX-License-Identifier: MIT
// svgdatauri.cpp - an SVG document as a percent-encoded or base64 data URI.
#include <primova/exporter/svgdatauri.h>

#include <cstring>

#include "exporter/base64_p.h"

namespace primova {
namespace exporter {
namespace {

// Printable ASCII that a URL holds as it is and an HTML attribute or CSS
// string in double quotes does not read as markup.
bool keptAsIs(unsigned char c)
{
    return c >= 0x20 && c < 0x7f && std::strchr("\"#%<>&[\\]^`{|}", c) == nullptr;
}

} // namespace

std::string svgDataUri(const std::string& svg, SvgDataUriEncoding encoding)
{
    if (encoding == SvgDataUriEncoding::BASE64) {
        std::string uri = "data:image/svg+xml;base64,";
        detail::appendBase64(uri, svg);
        return uri;
    }
    // XML takes either quote around attribute values; ' needs no escape.
    const bool swapQuotes = svg.find('\'') == std::string::npos;
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "data:image/svg+xml,";
    uri.reserve(uri.size() + svg.size() + svg.size() / 8);
    for (const char byte : svg) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c == '"' && swapQuotes) {
            uri += '\'';
        } else if (keptAsIs(c)) {
            uri += byte;
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

} // namespace exporter
} // namespace primova
