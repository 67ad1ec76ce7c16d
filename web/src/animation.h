// SPDX-License-Identifier: MIT
// animation.h - AnimatedWebP of the JavaScript API: frames in, an animated
// lossless WebP out, written by the library's own encoder (the module has
// no libwebp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <emscripten/val.h>

#include <primova/image/animencode.h>

namespace primovaweb {

class AnimatedWebP {
public:
    // The animation's size in pixels, each side 1 to 16384.
    AnimatedWebP(const emscripten::val& width, const emscripten::val& height);

    // width * height straight RGBA pixels, shown for delayMs (0 to
    // 16777215) milliseconds.
    void addFrame(const emscripten::val& pixels, const emscripten::val& delayMs);
    // The file's bytes; after it no frame can be added.
    emscripten::val finish();

private:
    std::uint32_t m_width = 0, m_height = 0;
    std::vector<std::uint8_t> m_bytes;
    std::unique_ptr<primova::image::AnimationEncoder> m_encoder;
    bool m_finished = false;
};

} // namespace primovaweb
