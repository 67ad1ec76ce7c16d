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

#if !defined(__cpp_lib_to_chars) || __cpp_lib_to_chars < 201611L
namespace {

// printf's text with the "C" locale's decimal point: the one character of
// %g and %f that the locale changes.
void appendWithCPoint(std::string& out, const char* printed)
{
    const char* point = std::localeconv()->decimal_point;
    const std::size_t pointLength = point ? std::strlen(point) : 0;
    const char* found = pointLength ? std::strstr(printed, point) : nullptr;
    if (found && !(pointLength == 1 && *point == '.')) {
        out.append(printed, found);
        out += '.';
        out += found + pointLength;
    } else {
        out += printed;
    }
}

} // namespace
#endif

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
    appendWithCPoint(out, buffer);
#endif
}

void appendFixed(std::string& out, double value, int decimals)
{
    PRIMOVA_CHECK(decimals >= 0 && decimals <= 6);
    const std::size_t start = out.size();
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // A float's largest value has 39 digits; a larger double falls back to
    // the general form rather than a 300-digit text.
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) {
        appendGeneral(out, value);
        return;
    }
    out.append(buffer, result.ptr);
#else
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        appendGeneral(out, value);
        return;
    }
    appendWithCPoint(out, buffer);
#endif
    if (out.find('.', start) != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.')
            out.pop_back();
    }
    if (out.compare(start, std::string::npos, "-0") == 0)
        out.erase(start, 1);
}

void dropLeadingZero(std::string& out, std::size_t start)
{
    const std::size_t digit = start < out.size() && out[start] == '-' ? start + 1 : start;
    if (out.compare(digit, 2, "0.") == 0)
        out.erase(digit, 1);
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
