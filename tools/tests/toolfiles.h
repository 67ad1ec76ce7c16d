// SPDX-License-Identifier: MIT
// toolfiles.h - files, pictures and programs for the tool's tests: reading
// and writing whole files, decoding a written picture, comparing two, and
// asking whether a program (xmllint, rsvg-convert, chromium) is on PATH.
#pragma once

#include <cstddef>
#include <string>

#include <primova/image/image.h>

namespace primova_tool_test {

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
primova::image::RgbaImage decodeFile(const std::string& path);
// The library's full difference of two pictures of one size.
double difference(primova::image::RgbaImage& a, primova::image::RgbaImage& b);
// How many times piece stands in text, not overlapping.
std::size_t count(const std::string& text, const std::string& piece);
bool haveProgram(const std::string& name);

} // namespace primova_tool_test
