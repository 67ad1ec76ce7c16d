// SPDX-License-Identifier: MIT
// svg.cpp - Runner.toSVG: the session's SVG document, the tool's bytes for
// the same options.
#include "runner.h"

#include <cmath>
#include <optional>
#include <string>

#include <primova/exporter/svgdocument.h>
#include <primova/session/svg.h>

namespace primovaweb {
namespace {

bool booleanOption(const val& options, const char* name)
{
    const val value = member(options, name);
    if (value.isUndefined())
        return false;
    if (!value.isTrue() && !value.isFalse())
        typeError(std::string(name) + " must be true or false, got " + describe(value));
    return value.isTrue();
}

// A string that valid accepts, or nothing when left out.
std::optional<std::string> textOption(const val& options, const char* name, bool (*valid)(const std::string&),
                                      const std::string& expected)
{
    const val value = member(options, name);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        typeError(std::string(name) + " must be a string, got " + describe(value));
    std::string text = value.as<std::string>();
    if (!valid(text))
        rangeError(std::string(name) + " must be " + expected + ", got '" + text + "'");
    return text;
}

} // namespace

std::string Runner::toSVG(const val& options) const
{
    optionsObject(options, "options",
                  {"width", "height", "size", "background", "idPrefix", "polygonEllipses", "placeholder", "blur",
                   "preserveAspectRatio", "animate"});
    primova::session::SvgOptions svg;
    const val width = member(options, "width"), height = member(options, "height");
    if (!width.isUndefined() || !height.isUndefined()) {
        // The shown size, usually the photo's: the grid is stretched over it.
        svg.displayWidth = static_cast<std::uint32_t>(integerArgument(width, "width", 1, 0xFFFFFFFFu));
        svg.displayHeight = static_cast<std::uint32_t>(integerArgument(height, "height", 1, 0xFFFFFFFFu));
    }
    const val size = member(options, "size");
    if (!size.isUndefined())
        svg.longerSide = static_cast<std::uint32_t>(integerArgument(size, "size", 1, 0xFFFFFFFFu));
    const val background = member(options, "background");
    if (background.isFalse()) {
        svg.background = primova::session::SvgOptions::Background::None;
    } else if (background.isArray()) {
        svg.background = primova::session::SvgOptions::Background::Color;
        svg.color = colorArgument(background, "background");
    } else if (!background.isUndefined() && !background.isTrue()) {
        typeError("background must be true, false or an [r, g, b, a] colour, got " + describe(background));
    }
    svg.idPrefix = textOption(options, "idPrefix", primova::exporter::isSvgIdPrefix,
                              "empty or a letter or _ followed by letters, digits, _, - or .");
    svg.polygonEllipses = booleanOption(options, "polygonEllipses");
    svg.placeholder = booleanOption(options, "placeholder");
    const val blur = member(options, "blur");
    if (!blur.isUndefined()) {
        if (blur.typeOf().as<std::string>() != "number")
            typeError("blur must be a number, got " + describe(blur));
        svg.blur = blur.as<double>();
        if (!std::isfinite(svg.blur) || svg.blur < 0.0)
            rangeError("blur must be a finite number of at least 0, got " + describe(blur));
    }
    svg.preserveAspectRatio =
        textOption(options, "preserveAspectRatio", primova::exporter::isSvgPreserveAspectRatio,
                   "'none' or an alignment such as 'xMidYMid', alone or with ' meet' or ' slice'")
            .value_or(std::string());
    const val animate = member(options, "animate");
    if (!animate.isUndefined()) {
        if (animate.typeOf().as<std::string>() != "number")
            typeError("animate must be a number of seconds, got " + describe(animate));
        const double seconds = animate.as<double>();
        if (!(seconds >= 0.001 && seconds <= 86400.0))
            rangeError("animate must be between 0.001 and 86400 seconds, got " + describe(animate));
        // Half away from zero, as the tool's --svg-animate.
        svg.animationMilliseconds = static_cast<std::uint32_t>(std::llround(seconds * 1000.0));
    }
    return primova::session::svgDocument(*m_session, svg);
}

} // namespace primovaweb
