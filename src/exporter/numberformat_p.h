// SPDX-License-Identifier: MIT
// numberformat_p.h - number text for the writers, independent of any locale.
//
// Doubles are written like printf "%.6g" in the "C" locale (inf, nan, -0
// spelled as printf spells them), integers in plain decimal. The global C and
// C++ locales never change the output: a German locale would otherwise turn
// 5.5 into 5,5 and break every reader of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace primova {
namespace exporter {
namespace detail {

// Appends value as "%.6g" would write it in the "C" locale.
void appendGeneral(std::string& out, double value);
// As appendGeneral, but a non-finite value becomes null (JSON has no NaN or infinity).
void appendJsonNumber(std::string& out, double value);
// Appends value rounded to decimals (0 to 6) places, as "%.*f" would in the
// "C" locale, without trailing zeros or point; "-0" becomes "0".
void appendFixed(std::string& out, double value, int decimals);
// Turns "0.5" or "-0.5" that starts at out[start] into ".5" or "-.5", as
// SVG's number grammar allows.
void dropLeadingZero(std::string& out, std::size_t start);
void appendUnsigned(std::string& out, std::uint64_t value);
void appendSigned(std::string& out, std::int64_t value);
// Appends the four channels as "r,g,b,a".
void appendChannels(std::string& out, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

} // namespace detail
} // namespace exporter
} // namespace primova
