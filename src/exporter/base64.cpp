// SPDX-License-Identifier: MIT
// base64.cpp - base64 text of bytes, three bytes to four characters.
#include "exporter/base64_p.h"

#include <cstdint>

namespace primova {
namespace exporter {
namespace detail {

// Appends the padded base64 form of bytes to out, keeping what out already holds; empty input adds
// nothing.
void appendBase64(std::string& out, const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Rounds up to whole groups: 4 bytes give 6 / 3 * 4 = 8 characters.
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    // Without the unsigned char step, bytes from 0x80 up could sign-extend and spoil the higher
    // bits of v.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        // A single left-over byte 77 gives indexes 19 and 16, hence "TQ==".
        const std::uint32_t v = byte(i) << 16 | (two ? byte(i + 1) << 8 : 0);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += two ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
}

} // namespace detail
} // namespace exporter
} // namespace primova
