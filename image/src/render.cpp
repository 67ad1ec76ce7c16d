// SPDX-License-Identifier: MIT
// render.cpp - re-rasterizing shapes at the output size.
#include <primova/image/render.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <primova/bitmap/drawlines.h>
#include <primova/rasterizer/rasterizer.h>
#include <primova/shape/shapekinds.h>
#include <primova/shape/shapes.h>

namespace primova::image {

using primova::Scanline;
using Points = std::vector<std::pair<float, float>>;

std::shared_ptr<primova::Shape> scaledShape(const primova::Shape& shape, float f)
{
    return primova::scaleShapeFromOrigin(shape, f);
}

namespace {

// Sorts runs by row and start and joins those that overlap or touch, so
// that no pixel is blended twice.
std::vector<Scanline> mergeRuns(std::vector<Scanline> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Scanline& a, const Scanline& b) {
        return a.y != b.y ? a.y < b.y : a.x1 < b.x1;
    });
    std::vector<Scanline> merged;
    for (const Scanline& run : runs) {
        if (!merged.empty() && merged.back().y == run.y && run.x1 <= merged.back().x2 + 1)
            merged.back().x2 = std::max(merged.back().x2, run.x2);
        else
            merged.push_back(run);
    }
    return merged;
}

// A stroke of the given width along the path: the library's bands,
// overlapping at the joints (the caller merges the runs), each clipped to
// the rows of the picture and one column beside it on either side (enough
// to tell the runs beside the picture, which clipRuns drops).
std::vector<Scanline> strokeRuns(const Points& path, float width, ClipRect clip)
{
    std::vector<Scanline> runs;
    for (const Points& band : primova::getStrokeBands(path, width)) {
        const std::vector<Scanline> more =
            primova::scanlinesForPolygon(band, clip.xMin - 1, clip.yMin, clip.xMax + 1, clip.yMax);
        runs.insert(runs.end(), more.begin(), more.end());
    }
    return runs;
}

// Clipping keeps a run that lies wholly left or right of the picture as one
// pixel on the border; the search lives with that, but the outputs should
// look like the SVG, where such parts simply vanish. So shapes are
// rasterized with a column to spare on either side, where such runs
// collapse, and the outside runs dropped first. Rows are clipped on their
// own, so they need no room; and with none, a shape costs at most the
// picture's rows however large it is.
std::vector<Scanline> clipRuns(std::vector<Scanline> runs, ClipRect clip)
{
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [&](const Scanline& r) { return r.x2 < clip.xMin || r.x1 >= clip.xMax; }),
               runs.end());
    return primova::trimScanlines(runs, clip.xMin, clip.yMin, clip.xMax, clip.yMax);
}

} // namespace

std::vector<Scanline> rasterizeScaled(const primova::Shape& shape, float factor, ClipRect clip)
{
    const std::shared_ptr<primova::Shape> scaled = scaledShape(shape, factor);
    if (factor > 1.0f && primova::findShapeKind(scaled->getType())->stroked)
        return mergeRuns(clipRuns(strokeRuns(primova::getStrokePath(*scaled), factor, clip), clip));
    return clipRuns(primova::rasterize(*scaled, clip.xMin - 1, clip.yMin, clip.xMax + 1, clip.yMax), clip);
}

namespace {

// One pixel of straight alpha under one colour, by source-over in exact
// integers rounded to nearest: what an SVG renderer draws.
void compositeOver(std::uint8_t* pixel, primova::rgba color)
{
    // In units of 1/65025: the output's alpha, and each premultiplied channel.
    const std::uint32_t a = color.a, da = pixel[3];
    const std::uint32_t keep = da * (255u - a);
    const std::uint32_t alpha = 255u * a + keep;
    if (alpha == 0) // nothing over nothing: leave the pixel as it was
        return;
    const std::uint32_t source[3] = {color.r, color.g, color.b};
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t premultiplied = 255u * a * source[k] + keep * pixel[k]; // under 2^25
        pixel[k] = static_cast<std::uint8_t>((2u * premultiplied + alpha) / (2u * alpha));
    }
    pixel[3] = static_cast<std::uint8_t>((2u * alpha + 255u) / 510u);
}

void drawOver(RgbaImage& canvas, primova::rgba color, const std::vector<Scanline>& runs)
{
    // Opaque pixels go through the library's blend in batches (it keeps them
    // opaque); translucent ones are composited where met, after the batch so
    // far, so every pixel sees the runs in list order.
    primova::Bitmap bitmap = canvas.bitmap();
    std::vector<Scanline> opaque;
    const auto flush = [&] {
        if (!opaque.empty())
            primova::drawLines(bitmap, color, opaque);
        opaque.clear();
    };
    for (const Scanline& run : runs) {
        std::uint8_t* const row = canvas.pixels.data() + std::size_t{canvas.width} * 4u * std::uint32_t(run.y);
        for (std::int32_t x = run.x1; x <= run.x2;) {
            std::int32_t end = x;
            if (row[4u * std::uint32_t(x) + 3u] == 255) {
                while (end < run.x2 && row[4u * std::uint32_t(end + 1) + 3u] == 255)
                    ++end;
                opaque.push_back({run.y, x, end});
            } else {
                flush();
                while (end <= run.x2 && row[4u * std::uint32_t(end) + 3u] != 255)
                    compositeOver(row + 4u * std::uint32_t(end++), color);
                --end;
            }
            x = end + 1;
        }
    }
    flush();
}

} // namespace

void drawResults(const std::vector<primova::ShapeResult>& results, float factor, ClipRect clip, RgbaImage& canvas)
{
    for (const primova::ShapeResult& result : results)
        drawOver(canvas, result.color, rasterizeScaled(*result.shape, factor, clip));
}

void drawResultsOnCanvas(const std::vector<primova::ShapeResult>& results, std::uint32_t workWidth,
                         std::uint32_t workHeight, ClipRect bounds, RgbaImage& canvas)
{
    const std::uint32_t outWidth = canvas.width, outHeight = canvas.height;
    const float factor = static_cast<float>(std::max(outWidth, outHeight)) /
                         static_cast<float>(std::max(workWidth, workHeight));
    const bool whole = bounds.xMin == 0 && bounds.yMin == 0 && bounds.xMax == static_cast<std::int32_t>(workWidth) &&
                       bounds.yMax == static_cast<std::int32_t>(workHeight);
    const auto at = [&](std::int32_t v) { return static_cast<std::int32_t>(std::lround(v * static_cast<double>(factor))); };
    const ClipRect clip = whole ? ClipRect{0, 0, static_cast<std::int32_t>(outWidth), static_cast<std::int32_t>(outHeight)}
                                : ClipRect{at(bounds.xMin), at(bounds.yMin),
                                           std::min(at(bounds.xMax), static_cast<std::int32_t>(outWidth)),
                                           std::min(at(bounds.yMax), static_cast<std::int32_t>(outHeight))};
    drawResults(results, factor, clip, canvas);
}

} // namespace primova::image
