// SPDX-License-Identifier: MIT
// primova/exporter/svgdatauri.h - an SVG document as a data URI, for an
// <img src="..."> or a CSS url("...").
//
// PERCENT gives "data:image/svg+xml," and the text with only what URLs and
// HTML attributes need escaped: % # < > & and the bytes outside printable
// ASCII (and " and the few characters that URLs never hold) as %XX; spaces
// stay. When the text holds no ', its " become ', so the URI can sit inside
// double quotes unescaped; otherwise " is escaped too. It is about a fifth
// shorter than BASE64, "data:image/svg+xml;base64," and the bytes in
// base64, for the places that only take base64.
#pragma once

#include <cstdint>
#include <string>

#include <primova/export.h>

namespace primova {
namespace exporter {

enum class SvgDataUriEncoding : std::int32_t { PERCENT = 0, BASE64 = 1 };

PRIMOVA_API std::string svgDataUri(const std::string& svg, SvgDataUriEncoding encoding);

} // namespace exporter
} // namespace primova
