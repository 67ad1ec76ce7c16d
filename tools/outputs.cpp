// SPDX-License-Identifier: MIT
// outputs.cpp - output kinds by extension and the writers behind them.
#include "outputs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <utility>

#include <primova/exporter/bitmapexporter.h>
#include <primova/exporter/shapearrayexporter.h>

#include "error.h"
#include "imageencode.h"
#include "render.h"
#include "svgdocument.h"

namespace primova_tool {
namespace {

// Maps a path to an output kind and makes the bytes of each still kind from one Picture.
// parseOutput settles the kind, and OutputMaker::make then builds vector and text outputs straight
// from the results, while the still raster kinds share one canvas that raster() draws on first
// use. A finished picture given to setRaster takes the place of that drawing, so it should be set
// before the first raster output is made. OutputMaker keeps only a reference, so the Picture must
// outlive it.
constexpr std::uint32_t maxEmbeddedSide = 1024;

} // namespace

OutputRequest parseOutput(const std::string& path)
{
    if (path == "-")
        return {path, OutputKind::Svg};
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    std::string extension;
    // The dot must belong to the file name and not be its first character after a slash.
    // "out.d/file" has its dot at 3 and its slash at 5, and "dir/.png" has them at 4 and 3;
    // neither has an extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        extension = path.substr(dot + 1);
    // Lower case makes "A.PNG" a PNG. The unsigned char matters because tolower is undefined for
    // negative values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::pair<const char*, OutputKind> kinds[] = {
        {"svg", OutputKind::Svg},  {"json", OutputKind::Json}, {"txt", OutputKind::ShapeText},
        {"png", OutputKind::Png},  {"jpg", OutputKind::Jpeg},  {"jpeg", OutputKind::Jpeg},
        {"bmp", OutputKind::Bmp},  {"rgba", OutputKind::Rgba}, {"gif", OutputKind::Gif},
        {"webp", OutputKind::WebP}};
    for (const auto& kind : kinds)
        if (extension == kind.first)
            return {path, kind.second};
    const std::string why = extension.empty() ? "no file extension" : "unknown file extension ." + extension;
    throw ToolError(path, why + " (use .svg, .png, .jpg, .bmp, .rgba, .gif, .webp, .json or .txt)", exitUsage);
}

bool isRaster(OutputKind kind)
{
    return kind == OutputKind::Png || kind == OutputKind::Jpeg || kind == OutputKind::Bmp ||
           kind == OutputKind::Rgba || isAnimated(kind);
}

bool isAnimated(OutputKind kind)
{
    return kind == OutputKind::Gif || kind == OutputKind::WebP;
}

RgbaImage startCanvas(const Picture& picture)
{
    const Size out = picture.outputSize;
    // The start picture wins over the background colour, which is then not used for the canvas at
    // all.
    if (picture.startImage)
        return resizeImage(*picture.startImage, out.width, out.height);
    RgbaImage canvas(out.width, out.height);
    canvas.bitmap().fill(picture.background);
    return canvas;
}

void OutputMaker::setRaster(RgbaImage finished)
{
    // Replaces a canvas already drawn, too; bytes made earlier are not affected.
    m_raster = std::move(finished);
    m_rasterReady = true;
}

RgbaImage& OutputMaker::raster()
{
    // Later changes to the Picture do not reach a canvas that is ready. The reference returned is
    // to the shared canvas itself, so a caller that paints on it changes the raster outputs that
    // follow.
    if (m_rasterReady)
        return m_raster;
    m_raster = startCanvas(m_picture);
    // Shapes are stored on the working grid, so the work size goes along for scaling them to the
    // canvas.
    drawResultsOnCanvas(m_picture.results, m_picture.workSize.width, m_picture.workSize.height, m_picture.bounds,
                        m_raster);
    m_rasterReady = true;
    return m_raster;
}

std::string OutputMaker::make(OutputKind kind)
{
    switch (kind) {
    case OutputKind::Svg: {
        // Stays empty without a start picture; the background colour is passed to the document
        // either way.
        std::string backgroundPng;
        if (m_picture.startImage) {
            // Embedded at the input's size, but no larger than needed for a
            // background under translucent shapes.
            const Size in = m_picture.inputSize;
            // An input of 1024 by 800 is embedded at its own size; from 1025 on the longer side,
            // fitLongerSide picks a smaller one.
            const Size embedded = std::max(in.width, in.height) > maxEmbeddedSide ? fitLongerSide(in, maxEmbeddedSide) : in;
            backgroundPng = encodePng(resizeImage(*m_picture.startImage, embedded.width, embedded.height));
        }
        // Shown at the outputs' size, as the raster outputs are drawn; a
        // placeholder is sizeless, of the input's aspect ratio.
        const Size display = m_picture.svgStyle.placeholder ? m_picture.inputSize : m_picture.outputSize;
        return buildSvgDocument(m_picture.results, display, m_picture.workSize, m_picture.background,
                                backgroundPng, m_picture.bounds, m_picture.svgIdPrefix, m_picture.svgStyle);
    }
    case OutputKind::Json:
        return writeDocument(m_picture.document, m_picture.results);
    case OutputKind::ShapeText:
        // The text ends in a newline unless there are no shapes, when nothing is added.
        return primova::exporter::exportShapeArray(m_picture.results) + (m_picture.results.empty() ? "" : "\n");
    case OutputKind::Png:
        return encodePng(raster());
    case OutputKind::Jpeg:
        return encodeJpeg(raster(), jpegQuality);
    case OutputKind::Bmp: {
        RgbaImage& image = raster();
        return primova::exporter::exportBMP(image.bitmap());
    }
    case OutputKind::Rgba: {
        RgbaImage& image = raster();
        return primova::exporter::exportBitmapData(image.bitmap());
    }
    // Callers must sort these kinds out with isAnimated first. Asking for them here is a mistake
    // in the program, not in the user's options, hence logic_error and not ToolError.
    case OutputKind::Gif:
    case OutputKind::WebP:
        throw std::logic_error("animated outputs are streamed by writeAnimations");
    }
    return {};
}

} // namespace primova_tool
