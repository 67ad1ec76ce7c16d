// SPDX-License-Identifier: MIT
// numberformat.cpp - printf-style %g without the C library's locale.
#include "exporter/numberformat_p.h"

#include <charconv>
#include <cmath>
#include <system_error>

#if !defined(__cpp_lib_to_chars) || __cpp_lib_to_chars < 201611L
#include <clocale>
#include <cstdio>
#include <cstring>
#endif

#include "fatal_p.h"

namespace primova {
namespace exporter {
namespace detail {

void appendGeneral(std::string& out, double value)
{
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // to_chars is defined as printf in the "C" locale, whatever the global one.
    // The longest %.6g text is "-1.23457e-308": 32 bytes are plenty.
    char buffer[32];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    PRIMOVA_CHECK(result.ec == std::errc());
    out.append(buffer, result.ptr);
#else
    // Without floating-point to_chars (libc++ 14, WebAssembly's): printf,
    // whose one locale-dependent character in %g is the decimal point.
    // Streams would do the same at the price of the whole locale library.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    const char* point = std::localeconv()->decimal_point;
    const std::size_t pointLength = point ? std::strlen(point) : 0;
    char* found = pointLength ? std::strstr(buffer, point) : nullptr;
    if (found && !(pointLength == 1 && *point == '.')) {
        out.append(buffer, found);
        out += '.';
        out += found + pointLength;
    } else {
        out += buffer;
    }
#endif
}

void appendJsonNumber(std::string& out, double value)
{
    if (std::isfinite(value))
        appendGeneral(out, value);
    else
        out += "null";
}

void appendUnsigned(std::string& out, std::uint64_t value)
{
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    PRIMOVA_CHECK(result.ec == std::errc());
    out.append(buffer, result.ptr);
}

void appendSigned(std::string& out, std::int64_t value)
{
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    PRIMOVA_CHECK(result.ec == std::errc());
    out.append(buffer, result.ptr);
}

void appendChannels(std::string& out, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    appendUnsigned(out, r);
    out += ',';
    appendUnsigned(out, g);
    out += ',';
    appendUnsigned(out, b);
    out += ',';
    appendUnsigned(out, a);
}

} // namespace detail
} // namespace exporter
} // namespace primova
