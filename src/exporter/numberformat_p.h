// SPDX-License-Identifier: MIT
// numberformat_p.h - number text for the writers, independent of any locale.
//
// Doubles are written like printf "%.6g" in the "C" locale (inf, nan, -0
// spelled as printf spells them), integers in plain decimal. The global C and
// C++ locales never change the output: a German locale would otherwise turn
// 5.5 into 5,5 and break every reader of the text.
#pragma once

#include <cstdint>
#include <string>

namespace primova {
namespace exporter {
namespace detail {

// Appends value as "%.6g" would write it in the "C" locale.
void appendGeneral(std::string& out, double value);
// As appendGeneral, but a non-finite value becomes null (JSON has no NaN or infinity).
void appendJsonNumber(std::string& out, double value);
void appendUnsigned(std::string& out, std::uint64_t value);
void appendSigned(std::string& out, std::int64_t value);
// Appends the four channels as "r,g,b,a".
void appendChannels(std::string& out, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

} // namespace detail
} // namespace exporter
} // namespace primova
