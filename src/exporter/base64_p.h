// SPDX-License-Identifier: MIT
// base64_p.h - base64 text of bytes, for the data the writers embed.
//
// The standard alphabet with = padding and no line breaks, as data URIs
// take it.
#pragma once

#include <string>

namespace primova {
namespace exporter {
namespace detail {

void appendBase64(std::string& out, const std::string& bytes);

} // namespace detail
} // namespace exporter
} // namespace primova
