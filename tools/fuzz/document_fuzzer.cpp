// SPDX-License-Identifier: MIT
// document_fuzzer.cpp - libFuzzer target over the shape document: read the
// text, draw every shape as the search and the renderer draw them (at the
// working size and at a larger one), write the document, read it again.
// Any text must either read or be refused with a DocumentError; what was
// written must read again with as many shapes. A crash, a sanitizer report,
// another exception, or a shape that takes long or much memory to draw is a
// bug.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <primova/bitmap/bitmap.h>
#include <primova/bitmap/drawlines.h>
#include <primova/document/shapedocument.h>
#include <primova/image/image.h>
#include <primova/image/render.h>
#include <primova/rasterizer/rasterizer.h>

namespace {

// Small canvases keep each run fast; the rasterizer must bound its work by
// them whatever the shapes' values.
constexpr std::uint64_t maxCanvasPixels = 1u << 16;

void draw(const primova::document::Document& document)
{
    const std::uint32_t width = document.info.working.width, height = document.info.working.height;
    if (width == 0 || height == 0 || std::uint64_t{width} * height > maxCanvasPixels)
        return;
    // As the search and --resume draw: the library's default bounds.
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, 0);
    primova::Bitmap bitmap(width, height, pixels.data());
    for (const primova::ShapeResult& result : document.shapes) {
        const auto runs = primova::rasterize(*result.shape, 0, 0, std::int32_t(width) - 1, std::int32_t(height) - 1);
        primova::drawLines(bitmap, result.color, runs);
    }
    // As the renderer draws at a larger output size: strokes become bands.
    const float factor = 2.5f;
    primova::image::RgbaImage canvas;
    canvas.width = std::uint32_t(float(width) * factor);
    canvas.height = std::uint32_t(float(height) * factor);
    if (std::uint64_t{canvas.width} * canvas.height > 4 * maxCanvasPixels)
        return;
    canvas.pixels.assign(std::size_t{canvas.width} * canvas.height * 4, 0);
    primova::image::drawResults(document.shapes, factor,
                                {0, 0, std::int32_t(canvas.width), std::int32_t(canvas.height)}, canvas);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    primova::document::Document document;
    try {
        document = primova::document::readDocument(text);
    } catch (const primova::document::DocumentError&) {
        return 0;
    }
    draw(document);
    const std::string written = primova::document::writeDocument(document.info, document.shapes);
    try {
        const primova::document::Document again = primova::document::readDocument(written);
        if (again.shapes.size() != document.shapes.size())
            __builtin_trap();
    } catch (const primova::document::DocumentError&) {
        // What the writer wrote, the reader must take.
        __builtin_trap();
    }
    return 0;
}
