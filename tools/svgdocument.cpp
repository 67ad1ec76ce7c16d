// SPDX-License-Identifier: MIT
// svgdocument.cpp - assembling the SVG document around the library's shape
// elements.
#include "svgdocument.h"

#include <cstdio>
#include <sstream>

#include <primova/exporter/svgexporter.h>

namespace primova_tool {
namespace {

std::string base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += two ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The same single-precision opacity the element writer uses.
std::string opacity(std::uint8_t alpha)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(static_cast<float>(alpha) / 255.0f));
    return text;
}

} // namespace

std::string buildSvgDocument(const std::vector<primova::ShapeResult>& results, Size inputSize, Size workSize,
                             primova::rgba background, const std::string& backgroundPng, ClipRect bounds)
{
    const bool clipped = bounds.xMin != 0 || bounds.yMin != 0 ||
                         bounds.xMax != static_cast<std::int32_t>(workSize.width) ||
                         bounds.yMax != static_cast<std::int32_t>(workSize.height);
    std::ostringstream out;
    out << "<?xml version=\"1.0\" standalone=\"no\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
    if (!backgroundPng.empty())
        out << "xmlns:xlink=\"http://www.w3.org/1999/xlink\" ";
    // preserveAspectRatio="none": rounding the working size may change the
    // aspect ratio by a fraction of a pixel, which must stretch, not letterbox.
    // Clipping is beyond SVG Tiny, so a clipped document is plain SVG 1.1.
    out << (clipped ? "version=\"1.1\" " : "version=\"1.2\" baseProfile=\"tiny\" ") << "width=\"" << inputSize.width << "\" height=\"" << inputSize.height
        << "\" viewBox=\"0 0 " << workSize.width << " " << workSize.height << "\" preserveAspectRatio=\"none\">\n";
    if (backgroundPng.empty()) {
        out << "<rect x=\"0\" y=\"0\" width=\"" << workSize.width << "\" height=\"" << workSize.height
            << "\" fill=\"rgb(" << unsigned{background.r} << "," << unsigned{background.g} << ","
            << unsigned{background.b} << ")\"";
        if (background.a != 255)
            out << " fill-opacity=\"" << opacity(background.a) << "\"";
        out << " />\n";
    } else {
        out << "<image x=\"0\" y=\"0\" width=\"" << workSize.width << "\" height=\"" << workSize.height
            << "\" preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64," << base64(backgroundPng)
            << "\" />\n";
    }
    if (clipped)
        out << "<defs><clipPath id=\"bounds\"><rect x=\"" << bounds.xMin << "\" y=\"" << bounds.yMin
            << "\" width=\"" << bounds.xMax - bounds.xMin << "\" height=\"" << bounds.yMax - bounds.yMin
            << "\" /></clipPath></defs>\n<g clip-path=\"url(#bounds)\">\n";
    primova::exporter::SVGExportOptions options;
    for (std::size_t i = 0; i < results.size(); ++i) {
        options.shapeId = i;
        out << primova::exporter::getSingleShapeSVGData(results[i].color, *results[i].shape, options);
    }
    if (clipped)
        out << "</g>\n";
    out << "</svg>\n";
    return out.str();
}

} // namespace primova_tool
