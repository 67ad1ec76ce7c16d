// SPDX-License-Identifier: MIT
// working.cpp - the working picture and the kinds' names.
#include "working.h"

#include <primova/image/transparency.h>
#include <primova/image/working.h>
#include <primova/shape/shapetypes.h>

#include "arguments.h"

namespace primovaweb {
namespace {

// The tool's working size: the longer side of the picture searched.
constexpr double defaultWorkingSide = 512;

} // namespace

val workingPicture(const val& pixels, const val& width, const val& height, const val& options)
{
    optionsObject(options, "options", {"size", "premultiplied"});
    std::uint32_t w = 0, h = 0;
    sizeArguments(width, height, 1, w, h);
    const val premultiplied = member(options, "premultiplied");
    if (!premultiplied.isUndefined() && !premultiplied.isTrue() && !premultiplied.isFalse())
        typeError("premultiplied must be true or false, got " + describe(premultiplied));
    Image image = pixelsArgument(pixels, "pixels", w, h);
    const val size = member(options, "size");
    const auto longerSide = static_cast<std::uint32_t>(
        size.isUndefined() ? defaultWorkingSide : integerArgument(size, "size", 0, 0xFFFFFFFFu));
    primova::image::RgbaImage whole;
    whole.width = w;
    whole.height = h;
    whole.pixels = std::move(image.pixels);
    primova::image::WorkingPicture working = primova::image::workingPictureOf(std::move(whole), longerSide);
    // Straight, as a runner takes it by default; {premultiplied: true} keeps
    // the tool's bytes for a runner given {premultiplied: transparent}.
    if (working.transparent && !premultiplied.isTrue())
        primova::image::unpremultiplyAlpha(working.image);
    val result = val::object();
    result.set("pixels", bytesToArray(working.image.pixels));
    result.set("width", val(working.image.width));
    result.set("height", val(working.image.height));
    result.set("transparent", val(working.transparent));
    return result;
}

val kindNames()
{
    val names = val::array();
    for (const auto& entry : primova::shapeTypeNames)
        names.call<void>("push", val(entry.second));
    return names;
}

} // namespace primovaweb
