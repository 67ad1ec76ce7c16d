// SPDX-License-Identifier: MIT
// svgdocument.cpp - the document around the shape elements.
#include <primova/exporter/svgdocument.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "exporter/base64_p.h"
#include "exporter/svggeometry_p.h"
#include "exporter/numberformat_p.h"
#include "exporter/svgwriter_p.h"
#include "fatal_p.h"
#include "shape/kindtable_p.h"

namespace primova {
namespace exporter {
namespace {

// Does the clip rectangle leave out part of the grid? Compared in 64 bits:
// the grid's size is unsigned.
bool clipped(std::uint32_t gridWidth, std::uint32_t gridHeight, const SvgDocumentOptions& options)
{
    // The maxima are exclusive: on a 100 by 80 grid, a clip from 0, 0 to 100, 80 gives false, and
    // lowering clipXMax to 99 gives true. A rectangle reaching past the grid on all sides leaves
    // nothing out, so no clip is written for it.
    return options.clipXMin > 0 || options.clipYMin > 0 || std::int64_t{options.clipXMax} < std::int64_t{gridWidth} ||
           std::int64_t{options.clipYMax} < std::int64_t{gridHeight};
}

// The viewBox's sides: the grid's, integers, unless fitted to a display
// ratio, rounded to 3 decimals when written: within 0.05 pixels at 4000.
void appendViewSize(std::string& out, double value)
{
    // appendFixed strips trailing zeros, so a whole grid side of 256 stays "256", while a fitted
    // side of 66.66667 becomes "66.667".
    detail::appendFixed(out, value, 3);
}

// ' width="w" height="h"'
void appendSize(std::string& out, double width, double height)
{
    out += " width=\"";
    appendViewSize(out, width);
    out += "\" height=\"";
    appendViewSize(out, height);
    out += '"';
}

// Writes the root's opening tag and leaves the element open; appendSvgDocumentEnd closes it.
void appendRoot(std::string& out, const detail::DocumentLayout& layout, const SvgDocumentOptions& options)
{
    // The image refers to its data through xlink:href, so the prefix has to be declared here, or
    // the document would not be well-formed XML.
    const bool image = !options.backgroundPng.empty();
    if (!options.compact)
        out += "<?xml version=\"1.0\" standalone=\"no\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    if (image)
        out += " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
    // SVG Tiny 1.2 has neither clipping paths nor filters, so a document using one of them
    // declares version 1.1 instead.
    if (!options.compact)
        out += layout.clip || options.blur > 0.0f ? " version=\"1.1\"" : " version=\"1.2\" baseProfile=\"tiny\"";
    // Each side falls back to the view's on its own when its display size is 0.
    if (!options.sizeless)
        appendSize(out, options.displayWidth != 0 ? options.displayWidth : layout.viewWidth,
                   options.displayHeight != 0 ? options.displayHeight : layout.viewHeight);
    // An explicit text wins over the aspectRatio choice in both places below. The attribute is
    // thus written at most once; XML forbids repeating it.
    const bool ownRatio = !options.preserveAspectRatio.empty();
    if (!ownRatio && options.aspectRatio == SvgAspectRatio::STRETCH_BEFORE_VIEW_BOX)
        out += " preserveAspectRatio=\"none\"";
    out += " viewBox=\"0 0 ";
    appendViewSize(out, layout.viewWidth);
    out += ' ';
    appendViewSize(out, layout.viewHeight);
    out += '"';
    // The text goes out unescaped and relies on exportSvgDocument having matched it against
    // isSvgPreserveAspectRatio.
    if (ownRatio)
        out += " preserveAspectRatio=\"" + options.preserveAspectRatio + "\"";
    else if (options.aspectRatio == SvgAspectRatio::STRETCH)
        out += " preserveAspectRatio=\"none\"";
    out += options.compact ? ">" : ">\n";
}

// Comes before the blur and clip groups open, so neither affects the background. The image follows
// the rectangle and is painted over it.
void appendBackground(std::string& out, const detail::DocumentLayout& layout, const SvgDocumentOptions& options)
{
    if (options.drawBackground) {
        const rgba& color = options.background;
        if (options.compact) {
            out += "<rect";
        } else {
            out += "<rect x=\"0\" y=\"0\"";
        }
        // Sized in viewBox units, not display units, so the rectangle covers the whole view at any
        // display size.
        appendSize(out, layout.viewWidth, layout.viewHeight);
        if (options.compact) {
            out += " fill=\"";
            detail::appendHexColor(out, color);
        } else {
            out += " fill=\"rgb(";
            detail::appendUnsigned(out, color.r);
            out += ',';
            detail::appendUnsigned(out, color.g);
            out += ',';
            detail::appendUnsigned(out, color.b);
            out += ')';
        }
        out += '"';
        // An opacity of 1 is SVG's default, so an opaque colour needs no attribute.
        if (color.a != 255) {
            // The opacity of the shapes.
            out += " fill-opacity=\"";
            detail::appendSvgOpacity(out, color.a, options.compact);
            out += '"';
        }
        out += options.compact ? "/>" : " />\n";
    }
    if (!options.backgroundPng.empty()) {
        out += "<image x=\"0\" y=\"0\"";
        appendSize(out, layout.viewWidth, layout.viewHeight);
        // SVG would otherwise keep the image's own ratio and leave bars; "none" stretches it to
        // both sides of the view.
        out += " preserveAspectRatio=\"none\" xlink:href=\"data:image/png;base64,";
        detail::appendBase64(out, options.backgroundPng);
        out += options.compact ? "\"/>" : "\" />\n";
    }
}

// The filter's region is the viewBox: the blur of shapes near its edges is
// kept whole, and nothing is drawn beyond it.
void appendBlurFilter(std::string& out, const detail::DocumentLayout& layout, const SvgDocumentOptions& options)
{
    out += options.compact ? "<filter id=\"" : "<defs><filter id=\"";
    out += options.idPrefix;
    out += "blur\" x=\"0\" y=\"0\"";
    appendSize(out, layout.viewWidth, layout.viewHeight);
    // With userSpaceOnUse the region's numbers are viewBox units. The default would read them as
    // multiples of the blurred group's bounding box.
    out += " filterUnits=\"userSpaceOnUse\"><feGaussianBlur stdDeviation=\"";
    // Marks where the number begins in the text already written, so that dropLeadingZero can turn
    // "0.5" into ".5" there.
    const std::size_t start = out.size();
    detail::appendGeneral(out, static_cast<double>(options.blur));
    if (options.compact) {
        detail::dropLeadingZero(out, start);
        out += "\"/></filter>";
    } else {
        // The full form opens the blurred group right here and leaves it for appendSvgDocumentEnd
        // to close; the compact form leaves the opening to appendCompactGroups.
        out += "\" /></filter></defs>\n<g filter=\"url(#";
        out += options.idPrefix;
        out += "blur)\">\n";
    }
}

void appendClipPath(std::string& out, const SvgDocumentOptions& options)
{
    // Shape ids are the prefix and digits, so this one is never a shape's.
    out += options.compact ? "<clipPath id=\"" : "<defs><clipPath id=\"";
    out += options.idPrefix;
    out += "bounds\"><rect x=\"";
    detail::appendSigned(out, options.clipXMin);
    out += "\" y=\"";
    detail::appendSigned(out, options.clipYMin);
    out += "\" width=\"";
    // Widened before subtracting: from -2000000000 to 2000000000 the width is 4000000000, which a
    // signed 32-bit result could not hold.
    detail::appendSigned(out, std::int64_t{options.clipXMax} - options.clipXMin);
    out += "\" height=\"";
    detail::appendSigned(out, std::int64_t{options.clipYMax} - options.clipYMin);
    if (options.compact) {
        // Just the definition is written here; appendCompactGroups adds the reference to it.
        out += "\"/></clipPath>";
        return;
    }
    out += "\" /></clipPath></defs>\n<g clip-path=\"url(#";
    out += options.idPrefix;
    out += "bounds)\">\n";
}

void appendClipAttribute(std::string& out, const SvgDocumentOptions& options)
{
    out += " clip-path=\"url(#";
    out += options.idPrefix;
    out += "bounds)\"";
}

// The compact document's groups around the shapes: the blur, the shared
// opacity and the clip, which is nested inside the blur so that the blurred
// shapes stay soft at the clip's edges.
void appendCompactGroups(std::string& out, const detail::DocumentLayout& layout, const SvgDocumentOptions& options)
{
    const bool blur = options.blur > 0.0f;
    // A negative sharedAlpha means there is no single opacity for the group to carry. An alpha of
    // 0 is a valid shared value.
    const bool shared = layout.sharedAlpha >= 0;
    std::string attributes;
    if (blur)
        attributes += " filter=\"url(#" + options.idPrefix + "blur)\"";
    // Without a blur, the clip shares the outer group with the opacities and saves a second
    // element.
    if (layout.clip && !blur)
        appendClipAttribute(attributes, options);
    // The shapes inherit these values one by one, so overlapping shapes still blend with each
    // other. A plain opacity on the group would blend them as one flattened picture.
    if (shared && layout.anyFilled) {
        attributes += " fill-opacity=\"";
        detail::appendSvgOpacity(attributes, static_cast<std::uint8_t>(layout.sharedAlpha), true);
        attributes += '"';
    }
    if (shared && layout.anyStroked) {
        attributes += " stroke-opacity=\"";
        detail::appendSvgOpacity(attributes, static_cast<std::uint8_t>(layout.sharedAlpha), true);
        attributes += '"';
    }
    if (!attributes.empty())
        out += "<g" + attributes + ">";
    if (layout.clip && blur) {
        out += "<g";
        appendClipAttribute(out, options);
        out += '>';
    }
}

// Repeats the conditions of appendCompactGroups and must change along with them, or the closing
// tags will not balance. Blur with clip gives 2, a clip alone 1, a shared alpha alone 1 when there
// are shapes, and none of these 0.
std::size_t compactGroupCount(const detail::DocumentLayout& layout, const SvgDocumentOptions& options)
{
    const bool blur = options.blur > 0.0f;
    const bool outer = blur || layout.clip || (layout.sharedAlpha >= 0 && (layout.anyFilled || layout.anyStroked));
    return (outer ? 1 : 0) + (layout.clip && blur ? 1 : 0);
}

} // namespace

namespace detail {

// The raster outputs' factor for a display size: the longer sides' ratio, in
// single precision as they work it out.
float drawnScale(std::uint32_t gridWidth, std::uint32_t gridHeight, const SvgDocumentOptions& options)
{
    // A positive option overrides the derived factor; 0 asks for the calculation below.
    if (options.drawnScale > 0.0f)
        return options.drawnScale;
    const std::uint32_t grid = std::max(gridWidth, gridHeight);
    const std::uint32_t display = std::max(options.displayWidth, options.displayHeight);
    if (options.sizeless || grid == 0 || options.displayWidth == 0 || options.displayHeight == 0)
        return 1.0f;
    // A 256 by 192 grid shown at 1024 by 768 gives 1024 / 256 = 4. The test above has already
    // ruled out a zero divisor.
    return static_cast<float>(display) / static_cast<float>(grid);
}

// Drawn strokes on a grid larger than the fields' are filled bands, so they take fill attributes.
// At a scale of 1 or less, or with stored geometry, a stroked kind remains a stroke.
bool writtenAsStroke(bool strokedKind, const ElementSpelling& spelling)
{
    return strokedKind && !(spelling.drawn && strokeDrawnAsBands(spelling.drawnScale));
}

ElementSpelling documentSpelling(std::uint32_t gridWidth, std::uint32_t gridHeight, const SvgDocumentOptions& options)
{
    ElementSpelling spelling;
    spelling.form = options.rotatedEllipseForm;
    // Points into options rather than copying, so options must outlive the returned spelling.
    spelling.idPrefix = &options.idPrefix;
    spelling.compact = options.compact;
    spelling.decimals = options.coordinateDecimals;
    spelling.drawn = options.geometry == SvgGeometry::AS_DRAWN;
    spelling.drawnScale = drawnScale(gridWidth, gridHeight, options);
    return spelling;
}

// Works out what the start, the elements and the end must agree on. It dereferences every result's
// shape when compact, so null shapes have to be ruled out first.
DocumentLayout documentLayout(const std::vector<ShapeResult>& results, std::uint32_t gridWidth,
                              std::uint32_t gridHeight, const SvgDocumentOptions& options)
{
    DocumentLayout layout;
    const ElementSpelling spelling = documentSpelling(gridWidth, gridHeight, options);
    layout.clip = clipped(gridWidth, gridHeight, options);
    layout.viewWidth = gridWidth;
    layout.viewHeight = gridHeight;
    // Drawn geometry follows the raster outputs, which draw both axes at one
    // scale: the viewBox takes the display's ratio, so the root's stretch
    // does not move the shapes along the shorter side.
    const bool drawn = options.geometry == SvgGeometry::AS_DRAWN;
    // A 200 by 100 grid shown at 300 by 300 keeps its width of 200 and gets a view height of 200 *
    // 300 / 300 = 200. The cast makes the product a double, so large sizes do not wrap.
    if ((options.sizeless || drawn) && options.displayWidth != 0 && options.displayHeight != 0) {
        // The longer side stays, the other follows the display's ratio.
        if (gridWidth >= gridHeight)
            layout.viewHeight = static_cast<double>(gridWidth) * options.displayHeight / options.displayWidth;
        else
            layout.viewWidth = static_cast<double>(gridHeight) * options.displayWidth / options.displayHeight;
    }
    if (options.compact && !results.empty()) {
        layout.sharedAlpha = results.front().color.a;
        for (const ShapeResult& result : results) {
            // Once set to -1 it matches no alpha and stays there: 128, 255, 128 ends at -1
            // although the first and last agree.
            if (result.color.a != layout.sharedAlpha)
                layout.sharedAlpha = -1;
            bool stroked = false;
            primova::detail::visitShape(*result.shape, [&](const auto& shape) {
                stroked = writtenAsStroke(primova::detail::KindTraits<std::decay_t<decltype(shape)>>::stroked,
                                          spelling);
            });
            layout.anyStroked = layout.anyStroked || stroked;
            layout.anyFilled = layout.anyFilled || !stroked;
        }
    }
    return layout;
}

// In both forms the blur group encloses the clip group. The filter and the clip path are defined
// before the shapes that use them.
void appendSvgDocumentStart(std::string& out, const DocumentLayout& layout, const SvgDocumentOptions& options)
{
    appendRoot(out, layout, options);
    appendBackground(out, layout, options);
    if (options.blur > 0.0f)
        appendBlurFilter(out, layout, options);
    if (layout.clip)
        appendClipPath(out, options);
    if (options.compact)
        appendCompactGroups(out, layout, options);
}

// Needs the same layout and options as appendSvgDocumentStart, since the number of open groups is
// worked out again from them.
void appendSvgDocumentEnd(std::string& out, const DocumentLayout& layout, const SvgDocumentOptions& options)
{
    if (options.compact) {
        for (std::size_t i = compactGroupCount(layout, options); i > 0; --i)
            out += "</g>";
    } else {
        if (layout.clip)
            out += "</g>\n";
        if (options.blur > 0.0f)
            out += "</g>\n";
    }
    out += "</svg>";
}

} // namespace detail

// The prefix is written unescaped into id attributes and url(#...) references, so quotes, spaces
// and brackets must not pass. "a-1" passes, "1a" and "-a" fail, and an empty prefix passes.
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

// The match is exact in case and spacing: "xMidYMid slice" passes, while "xmidymid" and "none
// meet" fail.
bool isSvgPreserveAspectRatio(const std::string& text)
{
    if (text == "none")
        return true;
    static const char* const alignments[] = {"xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid", "xMidYMid",
                                             "xMaxYMid", "xMinYMax", "xMidYMax", "xMaxYMax"};
    for (const char* alignment : alignments) {
        const std::string a = alignment;
        if (text == a || text == a + " meet" || text == a + " slice")
            return true;
    }
    return false;
}

// Checks all options before writing, so a bad one throws std::invalid_argument with no partial
// text. Results are written in order, and later shapes are painted over earlier ones.
std::string exportSvgDocument(const std::vector<ShapeResult>& results, std::uint32_t gridWidth,
                              std::uint32_t gridHeight, const SvgDocumentOptions& options)
{
    // Equal bounds are accepted and give a clip of zero width or height, which hides every shape.
    if (options.clipXMax < options.clipXMin || options.clipYMax < options.clipYMin)
        throw std::invalid_argument("the clip rectangle's maximum is below its minimum");
    if (!isSvgIdPrefix(options.idPrefix))
        throw std::invalid_argument("the id prefix '" + options.idPrefix +
                                    "' is not a letter or _ followed by letters, digits, _, - or .");
    if (!options.preserveAspectRatio.empty() && !isSvgPreserveAspectRatio(options.preserveAspectRatio))
        throw std::invalid_argument("preserveAspectRatio '" + options.preserveAspectRatio +
                                    "' is not none or an alignment such as xMidYMid, with meet or slice");
    if (options.coordinateDecimals < -1 || options.coordinateDecimals > 6)
        throw std::invalid_argument("coordinate decimals run from -1 to 6");
    // Written as a negated comparison because NaN fails every comparison and so is rejected too.
    if (!(options.blur >= 0.0f) || !std::isfinite(options.blur))
        throw std::invalid_argument("the blur must be a finite number of at least 0");
    if (!(options.drawnScale >= 0.0f) || !std::isfinite(options.drawnScale))
        throw std::invalid_argument("the drawn scale must be a finite number of at least 0");
    // Has to run before documentLayout, which dereferences the shapes.
    for (const ShapeResult& result : results)
        PRIMOVA_CHECK(result.shape != nullptr);

    const detail::DocumentLayout layout = detail::documentLayout(results, gridWidth, gridHeight, options);
    detail::ElementSpelling spelling = detail::documentSpelling(gridWidth, gridHeight, options);
    // Elements spell their own opacity just when the groups carry no shared one.
    spelling.opacity = layout.sharedAlpha < 0;
    const std::uint64_t duration = options.animationMilliseconds;
    const std::uint64_t count = results.size();

    std::string out;
    detail::appendSvgDocumentStart(out, layout, options);
    for (std::size_t i = 0; i < results.size(); ++i) {
        // Spreads the appearances evenly, rounded to the nearest millisecond by adding count / 2.
        // For 1000 ms and 3 shapes they are 333, 667 and 1000, so the last shape lands on the full
        // duration. The count cannot be 0 inside the loop.
        if (duration != 0)
            spelling.appearAt = static_cast<std::int64_t>((duration * (i + 1) + count / 2) / count);
        detail::appendSvgElement(out, results[i].color, *results[i].shape, spelling, i);
    }
    detail::appendSvgDocumentEnd(out, layout, options);
    return out;
}

} // namespace exporter
} // namespace primova
