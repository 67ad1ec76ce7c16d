// SPDX-License-Identifier: MIT
// decode_fuzzer.cpp - libFuzzer target over the in-memory PNG and JPEG
// decoders. Any input must either decode to a whole picture or be refused
// with a DecodeError; a crash, a sanitizer report or another exception is a
// bug.
#include <cstddef>
#include <cstdint>

#include <primova/image/decode.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A smaller pixel limit than the tool's keeps each run fast; the limit
    // itself is the code under test as much as the decoding.
    constexpr std::uint64_t maxPixels = 4u << 20;
    try {
        const primova::image::RgbaImage image = primova::image::decodeImage(data, size, maxPixels);
        if (image.pixels.size() != std::size_t{image.width} * image.height * 4 || image.width == 0 ||
            image.height == 0 || std::uint64_t{image.width} * image.height > maxPixels)
            __builtin_trap();
    } catch (const primova::image::DecodeError&) {
    }
    return 0;
}
