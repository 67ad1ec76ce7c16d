// SPDX-License-Identifier: MIT
// outputs.h - the kinds of output and the bytes of each.
#pragma once

#include <string>
#include <vector>

#include <primova/bitmap/rgba.h>
#include <primova/model/model.h>

#include "document.h"
#include "image.h"
#include "render.h"
#include "resize.h"
#include "svgdocument.h"

namespace primova_tool {

enum class OutputKind { Svg, Json, ShapeText, Png, Jpeg, Bmp, Rgba, Gif, WebP, Mp4, WebM };

constexpr int jpegQuality = 92;

struct OutputRequest {
    std::string path; // "-" for standard output
    OutputKind kind;
};

// Chooses the kind by extension ("-" is the SVG on standard output); throws
// ToolError (status 2) for an unknown one.
OutputRequest parseOutput(const std::string& path);
bool isRaster(OutputKind kind);
// The picture building up (.gif, .webp, .mp4, .webm), written by
// writeAnimations.
bool isAnimated(OutputKind kind);

// Everything the outputs are made of.
struct Picture {
    std::vector<primova::ShapeResult> results; // on the working grid
    Size inputSize;
    Size workSize;
    Size outputSize;              // of raster outputs
    primova::rgba background;     // the starting colour, unless startImage
    const RgbaImage* startImage;  // the starting picture as decoded, or null
    ClipRect bounds;              // where shapes were placed and clipped, on the working grid
    std::string svgIdPrefix;      // empty: derived from the shapes
    DocumentInfo document;        // the .json output's members beside "shapes"
    SvgStyle svgStyle{};          // placeholder, blur, animation and data URI
};

// The canvas at the output size before any shape: the start picture
// resized, or the background colour.
RgbaImage startCanvas(const Picture& picture);

// Makes output bytes; the raster picture is drawn once and shared by all
// raster outputs.
class OutputMaker {
public:
    explicit OutputMaker(const Picture& picture) : m_picture(picture) {}
    std::string make(OutputKind kind);
    RgbaImage& raster();
    // The finished picture, when already drawn (as the last frame of an
    // animation).
    void setRaster(RgbaImage finished);

private:
    const Picture& m_picture;
    RgbaImage m_raster;
    bool m_rasterReady = false;
};

} // namespace primova_tool
