// SPDX-License-Identifier: MIT
// primova/session/svg.h - the SVG document of a run, as every front end
// writes it: the tool's .svg, Python's to_svg and to_placeholder, the web
// package's toSVG.
//
// The shapes are written on the working grid (the viewBox) and shown at the
// display size, stretched over it (preserveAspectRatio="none"), drawn as the
// raster outputs draw them at that size; ids start with a prefix derived
// from the shapes, so that documents inlined in one page do not share ids;
// the start colour is drawn behind them unless it is fully transparent;
// shapes placed within bounds are clipped to them. A placeholder is the
// compact, sizeless, blurred spelling of the same shapes, of the display
// size's aspect ratio. The document ends with "</svg>" and no newline.
//
//   primova::session::SvgOptions options;
//   options.displayWidth = photoWidth, options.displayHeight = photoHeight;
//   std::string svg = primova::session::svgDocument(run, options);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <primova/base/rgba.h>
#include <primova/export.h>
#include <primova/model/model.h>
#include <primova/session/session.h>

namespace primova::session {

struct SvgOptions {
    // The shown size, usually the input picture's; 0 x 0: the working size.
    // Both or neither are 0.
    std::uint32_t displayWidth = 0;
    std::uint32_t displayHeight = 0;
    // Above 0: the display size fitted to this longer side (fittedSize), as
    // the raster outputs are drawn. A placeholder, which has no size, keeps
    // the display size's own aspect ratio and ignores it.
    std::uint32_t longerSide = 0;

    enum class Background : std::uint8_t {
        Start, // the run's start colour, unless fully transparent or the run started from a picture
        None,
        Color, // color, whatever its alpha
    };
    Background background = Background::Start;
    rgba color{0, 0, 0, 255};
    // Encoded PNG bytes of the start picture, embedded and stretched over the
    // view in place of the start colour; empty for none. Not in placeholders.
    std::string backgroundPng;

    // Unset: derived from the shapes (exporter::contentSvgIdPrefix). Empty:
    // the ids 0, 1, 2, ...; else an XML name (exporter::isSvgIdPrefix).
    std::optional<std::string> idPrefix;

    bool placeholder = false;
    // Below 0: none, or a placeholder's own blur.
    double blur = -1.0;
    // Empty: the document's own ("none" unless a placeholder).
    std::string preserveAspectRatio;
    std::uint32_t animationMilliseconds = 0;
    // Rotated ellipses as the polygons the rasterizer fills.
    bool polygonEllipses = false;
};

// The document of results found on a width x height working grid.
// startColor: the run's start colour, none when it started from a picture
// (Background::Start then draws only backgroundPng). clip: where the shapes
// were placed (clipRect). Throws std::invalid_argument naming what is wrong
// for an id prefix, preserveAspectRatio or blur out of range, or a display
// size with one side 0.
PRIMOVA_API std::string svgDocument(const std::vector<ShapeResult>& results, std::uint32_t width,
                                    std::uint32_t height, std::optional<rgba> startColor, ClipRect clip,
                                    const SvgOptions& options);
// The same of a session's run: its shapes, start colour and clip, shown by
// default at its input size.
PRIMOVA_API std::string svgDocument(const Session& session, const SvgOptions& options);

} // namespace primova::session
