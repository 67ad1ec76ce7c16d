// SPDX-License-Identifier: MIT
// svgdocument.cpp - the document around the shape elements.
#include <primova/exporter/svgdocument.h>

#include <stdexcept>

#include "exporter/numberformat_p.h"
#include "exporter/svgwriter_p.h"
#include "fatal_p.h"

namespace primova {
namespace exporter {
namespace {

void appendBase64(std::string& out, const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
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
        const std::uint32_t v = byte(i) << 16 | (two ? byte(i + 1) << 8 : 0);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += two ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
}

// Does the clip rectangle leave out part of the grid? Compared in 64 bits:
// the grid's size is unsigned.
bool clipped(std::uint32_t gridWidth, std::uint32_t gridHeight, const SvgDocumentOptions& options)
{
    return options.clipXMin > 0 || options.clipYMin > 0 || std::int64_t{options.clipXMax} < std::int64_t{gridWidth} ||
           std::int64_t{options.clipYMax} < std::int64_t{gridHeight};
}

void appendGridSize(std::string& out, std::uint32_t gridWidth, std::uint32_t gridHeight)
{
    out += " width=\"";
    detail::appendUnsigned(out, gridWidth);
    out += "\" height=\"";
    detail::appendUnsigned(out, gridHeight);
    out += '"';
}

} // namespace

namespace detail {

void appendSvgDocumentStart(std::string& out, std::uint32_t gridWidth, std::uint32_t gridHeight,
                            const SvgDocumentOptions& options)
{
    const bool clip = clipped(gridWidth, gridHeight, options);
    const bool image = !options.backgroundPng.empty();
    out += "<?xml version=\"1.0\" standalone=\"no\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" ";
    if (image)
        out += "xmlns:xlink=\"http://www.w3.org/1999/xlink\" ";
    out += clip ? "version=\"1.1\"" : "version=\"1.2\" baseProfile=\"tiny\"";
    appendGridSize(out, options.displayWidth != 0 ? options.displayWidth : gridWidth,
                   options.displayHeight != 0 ? options.displayHeight : gridHeight);
    if (options.aspectRatio == SvgAspectRatio::STRETCH_BEFORE_VIEW_BOX)
        out += " preserveAspectRatio=\"none\"";
    out += " viewBox=\"0 0 ";
    appendUnsigned(out, gridWidth);
    out += ' ';
    appendUnsigned(out, gridHeight);
    out += '"';
    if (options.aspectRatio == SvgAspectRatio::STRETCH)
        out += " preserveAspectRatio=\"none\"";
    out += ">\n";

    if (options.drawBackground) {
        out += "<rect x=\"0\" y=\"0\"";
        appendGridSize(out, gridWidth, gridHeight);
        out += " fill=\"rgb(";
        appendUnsigned(out, options.background.r);
        out += ',';
        appendUnsigned(out, options.background.g);
        out += ',';
        appendUnsigned(out, options.background.b);
        out += ")\"";
        if (options.background.a != 255) {
            // The single-precision opacity of the shapes.
            out += " fill-opacity=\"";
            appendGeneral(out, static_cast<double>(static_cast<float>(options.background.a) / 255.0f));
            out += '"';
        }
        out += " />\n";
    }
    if (image) {
        out += "<image x=\"0\" y=\"0\"";
        appendGridSize(out, gridWidth, gridHeight);
        out += " preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64,";
        appendBase64(out, options.backgroundPng);
        out += "\" />\n";
    }
    if (clip) {
        // Shape ids are the prefix and digits, so this one is never a shape's.
        out += "<defs><clipPath id=\"";
        out += options.idPrefix;
        out += "bounds\"><rect x=\"";
        appendSigned(out, options.clipXMin);
        out += "\" y=\"";
        appendSigned(out, options.clipYMin);
        out += "\" width=\"";
        appendSigned(out, std::int64_t{options.clipXMax} - options.clipXMin);
        out += "\" height=\"";
        appendSigned(out, std::int64_t{options.clipYMax} - options.clipYMin);
        out += "\" /></clipPath></defs>\n<g clip-path=\"url(#";
        out += options.idPrefix;
        out += "bounds)\">\n";
    }
}

void appendSvgDocumentEnd(std::string& out, std::uint32_t gridWidth, std::uint32_t gridHeight,
                          const SvgDocumentOptions& options)
{
    if (clipped(gridWidth, gridHeight, options))
        out += "</g>\n";
    out += "</svg>";
}

} // namespace detail

bool isSvgIdPrefix(const std::string& prefix)
{
    // ASCII only: the same bytes then read as the same name in any encoding.
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = prefix[i];
        if (!letter(c) && (i == 0 || !((c >= '0' && c <= '9') || c == '-' || c == '.')))
            return false;
    }
    return true;
}

std::string exportSvgDocument(const std::vector<ShapeResult>& results, std::uint32_t gridWidth,
                              std::uint32_t gridHeight, const SvgDocumentOptions& options)
{
    if (options.clipXMax < options.clipXMin || options.clipYMax < options.clipYMin)
        throw std::invalid_argument("the clip rectangle's maximum is below its minimum");
    if (!isSvgIdPrefix(options.idPrefix))
        throw std::invalid_argument("the id prefix '" + options.idPrefix +
                                    "' is not a letter or _ followed by letters, digits, _, - or .");
    std::string out;
    detail::appendSvgDocumentStart(out, gridWidth, gridHeight, options);
    for (std::size_t i = 0; i < results.size(); ++i) {
        PRIMOVA_CHECK(results[i].shape != nullptr);
        detail::appendSvgElement(out, results[i].color, *results[i].shape, options.rotatedEllipseForm, options.idPrefix,
                                 i);
    }
    detail::appendSvgDocumentEnd(out, gridWidth, gridHeight, options);
    return out;
}

} // namespace exporter
} // namespace primova
