// SPDX-License-Identifier: MIT
// webpanimplain.cpp - animated lossless WebP with the standard library
// alone (makePlainWebpEncoder), for builds without libwebp: each frame the
// rectangle that changed, replacing what was there, in the RIFF container
// of an animation.
#include <primova/image/animencode.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <primova/image/encode.h>

#include "vp8l_p.h"

namespace primova::image {
namespace {

// Writes the low `bytes` bytes of the value, lowest first, and drops the rest: 799 in 3 bytes
// becomes 1F 03 00.
void putLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A chunk: its tag, size and payload, padded to an even size.
void putChunk(std::vector<std::uint8_t>& out, const char* tag, const std::vector<std::uint8_t>& payload)
{
    out.insert(out.end(), tag, tag + 4);
    // The size field leaves out the padding byte added below; a RIFF reader rounds an odd size up
    // to find the next chunk.
    putLittle(out, static_cast<std::uint32_t>(payload.size()), 4);
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() & 1)
        out.push_back(0);
}

// A width of 0 stands for "no pixel changed": changedRectangle returns this default then, and
// addFrame tests for it.
struct Rectangle {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

// Gathers finished ANMF chunks in m_frames and gives the sink nothing before finish, because the
// RIFF size and the alpha flag that precede them depend on every frame. Each new frame is compared
// with a copy of the one before, so memory holds one raw frame plus all the compressed ones.
class PlainWebpEncoder final : public AnimationEncoder {
public:
    PlainWebpEncoder(std::uint32_t width, std::uint32_t height, ByteSink sink)
        : m_width(width), m_height(height), m_sink(std::move(sink))
    {
        if (width < 1 || height < 1 || width > 16384 || height > 16384)
            throw EncodeError("an animated WebP has sides from 1 to 16384 pixels, got " +
                                        std::to_string(width) + " x " + std::to_string(height));
    }

    void addFrame(const RgbaImage& frame, std::uint32_t delayMs) override
    {
        if (m_finished)
            throw EncodeError("the animation is finished");
        if (frame.width != m_width || frame.height != m_height || frame.pixels.size() != std::size_t{m_width} * m_height * 4)
            throw EncodeError("a frame of " + std::to_string(frame.width) + " x " +
                                        std::to_string(frame.height) + " pixels in an animation of " +
                                        std::to_string(m_width) + " x " + std::to_string(m_height));
        // A frame's duration has 24 bits.
        delayMs = std::min<std::uint32_t>(delayMs, 0xFFFFFF);
        // An empty m_previous marks the first frame, since sides of at least 1 make every accepted
        // frame non-empty. That frame is written whole, so lengthenLast has a written frame to
        // work on whenever it is reached.
        if (m_previous.empty()) {
            writeFrame(frame.pixels, {0, 0, m_width, m_height}, delayMs);
        } else if (const Rectangle changed = changedRectangle(frame.pixels); changed.width > 0) {
            writeFrame(frame.pixels, changed, delayMs);
        } else {
            // Nothing changed: the frame before is shown longer.
            lengthenLast(delayMs);
        }
        m_previous = frame.pixels;
    }

    void finish() override
    {
        if (m_finished)
            return;
        // Set before the check and the sink calls, so a later finish returns at once even when
        // this one threw.
        m_finished = true;
        if (m_previous.empty())
            throw EncodeError("an animation needs a frame");
        std::vector<std::uint8_t> header;
        std::vector<std::uint8_t> vp8x;
        vp8x.push_back(static_cast<std::uint8_t>(0x02 | (m_alpha ? 0x10 : 0))); // animation, alpha
        putLittle(vp8x, 0, 3);
        // Sides are stored less one in 24 bits: a width of 40 is written as 39.
        putLittle(vp8x, m_width - 1, 3);
        putLittle(vp8x, m_height - 1, 3);
        std::vector<std::uint8_t> anim;
        putLittle(anim, 0, 4); // background: transparent black
        putLittle(anim, 0, 2); // loop forever
        std::vector<std::uint8_t> body;
        putChunk(body, "VP8X", vp8x);
        putChunk(body, "ANIM", anim);
        header.insert(header.end(), {'R', 'I', 'F', 'F'});
        // The RIFF size counts what follows it: 4 bytes of "WEBP", the VP8X chunk (8 + 10) and
        // ANIM chunk (8 + 6) in body, then the frames.
        putLittle(header, static_cast<std::uint32_t>(4 + body.size() + m_frames.size()), 4);
        header.insert(header.end(), {'W', 'E', 'B', 'P'});
        header.insert(header.end(), body.begin(), body.end());
        m_sink(header.data(), header.size());
        m_sink(m_frames.data(), m_frames.size());
        m_frames.clear();
    }

private:
    // The smallest rectangle holding every changed pixel, its corner moved
    // to even coordinates (a frame's offset is stored halved); empty when
    // nothing changed.
    Rectangle changedRectangle(const std::vector<std::uint8_t>& pixels) const
    {
        std::uint32_t x1 = m_width, y1 = m_height, x2 = 0, y2 = 0;
        for (std::uint32_t y = 0; y < m_height; ++y) {
            const std::size_t row = std::size_t{y} * m_width * 4;
            for (std::uint32_t x = 0; x < m_width; ++x) {
                if (std::memcmp(&pixels[row + x * 4u], &m_previous[row + x * 4u], 4) == 0)
                    continue;
                x1 = std::min(x1, x);
                x2 = std::max(x2, x);
                y1 = std::min(y1, y);
                y2 = std::max(y2, y);
            }
        }
        // x1 starts at m_width, which is at least 1, and x2 at 0, so x1 is still above x2 only
        // when no pixel differed.
        if (x1 > x2)
            return {};
        // The corner moves before the size is taken, so the rectangle still reaches the last
        // changed pixel: changes at x 13 to 15 and y 7 give the corner 12, 6 and a size of 4 x 2.
        x1 &= ~1u;
        y1 &= ~1u;
        return {x1, y1, x2 - x1 + 1, y2 - y1 + 1};
    }

    void writeFrame(const std::vector<std::uint8_t>& pixels, const Rectangle& r, std::uint32_t delayMs)
    {
        // The rectangle is encoded in place: its rows lie m_width pixels apart in the whole
        // picture, which is the stride passed to encodeVp8l.
        const std::uint8_t* corner = pixels.data() + (std::size_t{r.y} * m_width + r.x) * 4;
        std::vector<std::uint8_t> frame;
        putLittle(frame, r.x / 2, 3);
        putLittle(frame, r.y / 2, 3);
        putLittle(frame, r.width - 1, 3);
        putLittle(frame, r.height - 1, 3);
        // Taken before the chunk is appended, while m_frames.size() is still its start: 8 bytes of
        // tag and size, then the four 3-byte fields above, come before the duration.
        m_lastDuration = m_frames.size() + 8 + 12;
        putLittle(frame, delayMs, 3);
        frame.push_back(0x02); // replaces the rectangle (no blending), kept afterwards
        putChunk(frame, "VP8L", detail::encodeVp8l(corner, r.width, r.height, m_width));
        putChunk(m_frames, "ANMF", frame);
        // The rectangle is enough to look at: pixels outside it equal those of the frame before,
        // which were already counted.
        for (std::uint32_t y = 0; y < r.height; ++y)
            for (std::uint32_t x = 0; x < r.width; ++x)
                m_alpha = m_alpha || corner[(std::size_t{y} * m_width + x) * 4 + 3] != 255;
    }

    void lengthenLast(std::uint32_t delayMs)
    {
        std::uint32_t duration = 0;
        for (int i = 0; i < 3; ++i)
            duration |= std::uint32_t(m_frames[m_lastDuration + i]) << (8 * i);
        // Both terms fit 24 bits, so the sum cannot wrap in 32. The field is overwritten in place,
        // which leaves the chunk sizes valid.
        duration = std::min<std::uint32_t>(duration + delayMs, 0xFFFFFF);
        for (int i = 0; i < 3; ++i)
            m_frames[m_lastDuration + i] = static_cast<std::uint8_t>(duration >> (8 * i));
    }

    std::uint32_t m_width, m_height;
    ByteSink m_sink;
    std::vector<std::uint8_t> m_previous;
    bool m_alpha = false; // some frame has a translucent pixel
    std::vector<std::uint8_t> m_frames; // the ANMF chunks so far
    std::size_t m_lastDuration = 0;     // where the last frame's duration is in m_frames
    bool m_finished = false;
};

} // namespace

std::unique_ptr<AnimationEncoder> makePlainWebpEncoder(std::uint32_t width, std::uint32_t height, ByteSink sink)
{
    return std::make_unique<PlainWebpEncoder>(width, height, std::move(sink));
}

} // namespace primova::image
