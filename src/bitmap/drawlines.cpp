// drawlines.cpp - blending and copying scanline runs.
//
// The blend is 16-bit fixed point in unsigned 32-bit integers:
//   new = (d * (65535 - a*257) * 257 + s * 65535) / 65535 >> 8
// with s = c * 257 * a / 255 per colour channel and s = a * 257 for alpha.
#include <primova/bitmap/drawlines.h>

#include <cstdint>
#include <cstring>

namespace primova {

void drawLines(Bitmap& image, rgba color, const std::vector<Scanline>& lines)
{
    const std::uint32_t a = color.a;
    const std::uint32_t sr = (color.r * 257u * a) / 255u;
    const std::uint32_t sg = (color.g * 257u * a) / 255u;
    const std::uint32_t sb = (color.b * 257u * a) / 255u;
    const std::uint32_t sa = a * 257u;
    const std::uint32_t aa = (65535u - a * 257u) * 257u;
    // The source terms are constant across the call; fold the * 65535 in once.
    const std::uint32_t tr = sr * 65535u, tg = sg * 65535u, tb = sb * 65535u, ta = sa * 65535u;

    std::uint8_t* const data = image.data();
    const std::uint32_t width = image.getWidth();
    for (const Scanline& line : lines) {
        if (line.x1 > line.x2)
            continue;
        std::uint8_t* p = data + (std::uint32_t(line.x1) + std::uint32_t(line.y) * width) * 4u;
        for (std::int32_t x = line.x1; x <= line.x2; ++x, p += 4) {
            p[0] = static_cast<std::uint8_t>(((p[0] * aa + tr) / 65535u) >> 8);
            p[1] = static_cast<std::uint8_t>(((p[1] * aa + tg) / 65535u) >> 8);
            p[2] = static_cast<std::uint8_t>(((p[2] * aa + tb) / 65535u) >> 8);
            p[3] = static_cast<std::uint8_t>(((p[3] * aa + ta) / 65535u) >> 8);
        }
    }
}

void copyLines(Bitmap& destination, const Bitmap& source, const std::vector<Scanline>& lines)
{
    std::uint8_t* const to = destination.data();
    const std::uint8_t* const from = source.data();
    const std::uint32_t toWidth = destination.getWidth();
    const std::uint32_t fromWidth = source.getWidth();
    for (const Scanline& line : lines) {
        if (line.x1 > line.x2)
            continue;
        const std::uint32_t count = std::uint32_t(line.x2 - line.x1) + 1u;
        std::memmove(to + (std::uint32_t(line.x1) + std::uint32_t(line.y) * toWidth) * 4u,
                     from + (std::uint32_t(line.x1) + std::uint32_t(line.y) * fromWidth) * 4u, count * 4u);
    }
}

} // namespace primova
