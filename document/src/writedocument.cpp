// SPDX-License-Identifier: MIT
// writedocument.cpp - writing the shape document: only the standard library
// and libprimova, and the reader, which checks every document written.
#include <primova/document/shapedocument.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include <primova/exporter/shapejsonexporter.h>
#include <primova/session/weights.h>

namespace primova::document {
namespace {

std::string exactNumber(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The fewest digits after the point (in printf's format, "%.*f" or "%.*e")
// with which the text reads back as the same number.
std::string fewestDigits(const char* format, double value)
{
    // Enough for every double: 309 digits before the point, 340 after it.
    char text[720];
    for (int digits = 0; digits <= 340; ++digits) {
        std::snprintf(text, sizeof text, format, digits, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    return text;
}

// The shortest text that reads back as the same number, so that bounds stay
// as the user wrote them: std::to_chars's, without an exponent unless that
// is shorter. Written out because libc++ 14 (WebAssembly's) has no
// floating-point to_chars.
std::string shortNumber(double value)
{
    const std::string fixed = fewestDigits("%.*f", value);
    const std::string scientific = fewestDigits("%.*e", value);
    return scientific.size() < fixed.size() ? scientific : fixed;
}

std::string sizeMember(Size size)
{
    return "{\"width\":" + std::to_string(size.width) + ",\"height\":" + std::to_string(size.height) + "}";
}

// Names and file names go out with JSON's escapes.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

std::string optionsMember(const DocumentInfo& info)
{
    std::string text = "{\"kinds\":";
    if (info.kinds == primova::allShapeKinds) {
        text += "\"all\"";
    } else {
        std::string names;
        for (const auto& entry : primova::shapeTypeNames)
            if (info.kinds & entry.first)
                names += (names.empty() ? "" : ",") + quoted(entry.second);
        text += "[" + names + "]";
    }
    text += ",\"alpha\":" + std::to_string(info.alpha) + ",\"candidates\":" + std::to_string(info.candidates) +
            ",\"mutations\":" + std::to_string(info.mutations) + ",\"workers\":" + std::to_string(info.workers) +
            ",\"bounds\":";
    if (info.bounds.empty()) {
        text += "null";
    } else {
        text += "[";
        for (std::size_t i = 0; i < info.bounds.size(); ++i)
            text += (i ? "," : "") + shortNumber(info.bounds[i]);
        text += "]";
    }
    text += ",\"seed\":" + std::to_string(info.seed);
    if (info.alphaRange)
        text += ",\"alphaRange\":[" + std::to_string(info.alphaRange->min) + "," +
                std::to_string(info.alphaRange->max) + "]";
    if (!info.palette.empty()) {
        text += ",\"palette\":[";
        for (std::size_t i = 0; i < info.palette.size(); ++i) {
            const primova::rgba& c = info.palette[i];
            text += std::string(i ? "," : "") + "[" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                    std::to_string(c.b) + "]";
        }
        text += "]";
    }
    if (info.weighted()) {
        text += ",\"weights\":{";
        if (info.focus != primova::session::Focus::None)
            text += "\"focus\":" + quoted(primova::session::focusText(info.focus));
        else
            text += "\"mask\":" + quoted(info.weightsMask) + ",\"fnv1a64\":" + quoted(info.weightsHash);
        text += ",\"scale\":" + std::to_string(info.weightsScale) + "}";
    }
    // Only refined documents have it, so that the others keep their bytes.
    if (info.refine >= 0)
        text += ",\"refine\":" + std::to_string(info.refine);
    return text + "}";
}

std::string writeDocument(const DocumentInfo& info, const std::vector<primova::ShapeResult>& results)
{
    std::string text = "{\"format\":\"primova-shapes\",\n\"version\":1,\n";
    text += "\"input\":" + sizeMember(info.input) + ",\n";
    text += "\"working\":" + sizeMember(info.working) + ",\n";
    text += "\"scale\":" + exactNumber(static_cast<double>(info.input.width) / info.working.width) + ",\n";
    if (info.startIsImage) {
        text += "\"start\":{\"image\":" + (info.startNameKnown ? quoted(info.startImage) : std::string("null")) + "},\n";
    } else {
        const primova::rgba& c = info.startColor;
        text += "\"start\":{\"color\":[" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
                "," + std::to_string(c.a) + "]},\n";
    }
    text += "\"kindNames\":{";
    for (std::size_t i = 0; i < primova::shapeTypeNames.size(); ++i)
        text += (i ? "," : "") + quoted(std::to_string(primova::shapeTypeNames[i].first)) + ":" +
                quoted(primova::shapeTypeNames[i].second);
    text += "},\n";
    text += "\"options\":" + optionsMember(info) + ",\n";
    text += "\"seedCounter\":" + std::to_string(info.seedCounter) + ",\n";
    text += "\"score\":" + exactNumber(info.score) + ",\n";
    // The library's document without its opening brace: "shapes" is then
    // exactly its array.
    text += primova::exporter::exportShapeJson(results).substr(1) + "\n";
    // Never a document that its reader refuses: sizes and options a caller
    // gave that no run could have recorded (the pixel limit is the reader's
    // caller's; the picture it came from was read already).
    try {
        readDocument(text, std::numeric_limits<std::uint64_t>::max());
    } catch (const DocumentError& error) {
        throw std::invalid_argument(std::string("the document would not read back: ") + error.what());
    }
    return text;
}

} // namespace primova::document
