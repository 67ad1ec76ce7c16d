// SPDX-License-Identifier: MIT
// svg.cpp - the run's SVG document: the session's options on the exporter's
// document writer.
#include <primova/session/svg.h>

#include <cmath>
#include <stdexcept>

#include <primova/exporter/svgdocument.h>
#include <primova/exporter/svgplaceholder.h>

namespace primova::session {
namespace {

// Writes a run as an SVG document by turning the session's options into the exporter's, adding the
// clip rectangle and passing both on with the shapes. Half-set display sizes, unusable blurs, id
// prefixes and aspect ratio texts are refused with std::invalid_argument before the export starts.
// The overload for a Session gathers the shapes, sizes, start colour and clip from it and then
// calls the general one.
exporter::SvgDocumentOptions documentOptions(const std::vector<ShapeResult>& results, std::uint32_t width,
                                             std::uint32_t height, std::optional<rgba> startColor,
                                             const SvgOptions& options)
{
    if ((options.displayWidth == 0) != (options.displayHeight == 0))
        throw std::invalid_argument("primova::session::svgDocument: the display size " +
                                    std::to_string(options.displayWidth) + " x " +
                                    std::to_string(options.displayHeight) + " has one side 0");
    // A negative blur means none was asked for and passes, even minus infinity. NaN fails both
    // tests and is refused along with plus infinity.
    if (!(options.blur < 0.0 || std::isfinite(options.blur)))
        throw std::invalid_argument("primova::session::svgDocument: the blur must be a finite number");
    std::uint32_t shownWidth = options.displayWidth ? options.displayWidth : width;
    std::uint32_t shownHeight = options.displayHeight ? options.displayHeight : height;
    exporter::SvgDocumentOptions svg;
    if (options.placeholder) {
        // The placeholder's options replace the whole set, so longerSide and backgroundPng play no
        // part on this path.
        svg = exporter::placeholderSvgOptions(width, height, shownWidth, shownHeight);
    } else {
        if (options.longerSide > 0)
            fittedSize(shownWidth, shownHeight, options.longerSide, shownWidth, shownHeight);
        svg.displayWidth = shownWidth;
        svg.displayHeight = shownHeight;
        // Rounding the working size may change the aspect ratio by a fraction
        // of a pixel, which must stretch, not letterbox.
        svg.aspectRatio = exporter::SvgAspectRatio::STRETCH;
        svg.backgroundPng = options.backgroundPng;
    }
    switch (options.background) {
    case SvgOptions::Background::Start:
        // A fully transparent start is no background: nothing to draw.
        svg.drawBackground = svg.backgroundPng.empty() && startColor && startColor->a != 0;
        if (startColor)
            svg.background = *startColor;
        break;
    case SvgOptions::Background::None:
        // Drops the PNG that may have been taken over above, so neither picture nor colour is
        // asked for here.
        svg.backgroundPng.clear();
        break;
    case SvgOptions::Background::Color:
        svg.drawBackground = true;
        svg.background = options.color;
        break;
    }
    // A prefix given as empty text is used as it stands; only a missing one is made from the
    // shapes.
    svg.idPrefix = options.idPrefix ? *options.idPrefix : exporter::contentSvgIdPrefix(results);
    if (!exporter::isSvgIdPrefix(svg.idPrefix))
        throw std::invalid_argument("primova::session::svgDocument: the id prefix must be empty or a letter or _ "
                                    "followed by letters, digits, _, - or ., got '" + svg.idPrefix + "'");
    if (!options.preserveAspectRatio.empty() && !exporter::isSvgPreserveAspectRatio(options.preserveAspectRatio))
        throw std::invalid_argument("primova::session::svgDocument: preserveAspectRatio must be none or an "
                                    "alignment such as xMidYMid, alone or with meet or slice, got '" +
                                    options.preserveAspectRatio + "'");
    // A negative blur leaves the value svg already has, which on the placeholder path is the one
    // chosen there.
    if (options.blur >= 0.0)
        svg.blur = static_cast<float>(options.blur);
    svg.preserveAspectRatio = options.preserveAspectRatio;
    svg.animationMilliseconds = options.animationMilliseconds;
    if (options.polygonEllipses)
        svg.rotatedEllipseForm = exporter::RotatedEllipseSvgForm::POINT_POLYGON;
    return svg;
}

} // namespace

std::string svgDocument(const std::vector<ShapeResult>& results, std::uint32_t width, std::uint32_t height,
                        std::optional<rgba> startColor, ClipRect clip, const SvgOptions& options)
{
    exporter::SvgDocumentOptions svg = documentOptions(results, width, height, startColor, options);
    // Set after documentOptions, which does not know the clip rectangle.
    svg.clipXMin = clip.xMin;
    svg.clipYMin = clip.yMin;
    svg.clipXMax = clip.xMax;
    svg.clipYMax = clip.yMax;
    return exporter::exportSvgDocument(results, width, height, svg);
}

std::string svgDocument(const Session& session, const SvgOptions& options)
{
    // A picture start has no single colour, so none is passed and a Start background draws
    // nothing.
    const std::optional<rgba> start =
        session.startIsPicture() ? std::nullopt : std::optional<rgba>(session.startColor());
    SvgOptions shown = options;
    // Only a size with both sides 0 is filled in; with one side 0 it goes through unchanged and is
    // refused. A 256 x 171 run of a 1200 x 800 input is shown at 1200 x 800.
    if (shown.displayWidth == 0 && shown.displayHeight == 0) {
        shown.displayWidth = session.inputWidth();
        shown.displayHeight = session.inputHeight();
    }
    return svgDocument(session.results(), session.width(), session.height(), start, session.clip(), shown);
}

} // namespace primova::session
