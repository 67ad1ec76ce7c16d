// SPDX-License-Identifier: MIT
// svg.cpp - Runner.toSVG: the run's SVG document, as the tool writes it
// unless the options say otherwise.
#include "runner.h"

#include <primova/exporter/svgdocument.h>

namespace primovaweb {

std::string Runner::toSVG(const val& options) const
{
    optionsObject(options, "options", {"width", "height", "background", "idPrefix", "polygonEllipses"});
    primova::exporter::SvgDocumentOptions svg;
    const val width = member(options, "width"), height = member(options, "height");
    if (!width.isUndefined() || !height.isUndefined()) {
        // The shown size, usually the photo's: the grid is stretched over
        // it, as in the tool's SVG.
        svg.displayWidth = static_cast<std::uint32_t>(integerArgument(width, "width", 1, 0xFFFFFFFFu));
        svg.displayHeight = static_cast<std::uint32_t>(integerArgument(height, "height", 1, 0xFFFFFFFFu));
        svg.aspectRatio = primova::exporter::SvgAspectRatio::STRETCH;
    }
    const val background = member(options, "background");
    const bool colorStart = !m_session->startIsPicture();
    if (background.isUndefined() || background.isTrue()) {
        // The start colour, unless it is fully transparent: nothing to draw.
        svg.drawBackground = colorStart && m_session->startColor().a != 0;
        if (colorStart)
            svg.background = m_session->startColor();
    } else if (background.isArray()) {
        svg.drawBackground = true;
        svg.background = colorArgument(background, "background");
    } else if (!background.isFalse()) {
        typeError("background must be true, false or an [r, g, b, a] colour, got " + describe(background));
    }
    if (!m_session->options().bounds.empty()) {
        // Shapes placed within bounds are clipped to them, as in the search.
        const primova::session::ClipRect clip = m_session->clip();
        svg.clipXMin = clip.xMin;
        svg.clipYMin = clip.yMin;
        svg.clipXMax = clip.xMax;
        svg.clipYMax = clip.yMax;
    }
    const val prefix = member(options, "idPrefix");
    // As the tool's: a hash of the shapes unless given.
    svg.idPrefix = primova::exporter::contentSvgIdPrefix(m_session->results());
    if (!prefix.isUndefined()) {
        if (!prefix.isString())
            typeError("idPrefix must be a string, got " + describe(prefix));
        svg.idPrefix = prefix.as<std::string>();
        if (!primova::exporter::isSvgIdPrefix(svg.idPrefix))
            rangeError("idPrefix must be empty or a letter or _ followed by letters, digits, _, - or ., got '" +
                       svg.idPrefix + "'");
    }
    const val polygons = member(options, "polygonEllipses");
    if (!polygons.isUndefined()) {
        if (!polygons.isTrue() && !polygons.isFalse())
            typeError("polygonEllipses must be true or false, got " + describe(polygons));
        if (polygons.isTrue())
            svg.rotatedEllipseForm = primova::exporter::RotatedEllipseSvgForm::POINT_POLYGON;
    }
    return primova::exporter::exportSvgDocument(m_session->results(), this->width(), this->height(), svg);
}

} // namespace primovaweb
