// SPDX-License-Identifier: MIT
// gifencode.cpp - animated GIF through giflib: each frame the rectangle that
// changed, its own palette, unchanged pixels transparent.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include <gif_lib.h>

#include <primova/image/animencode.h>
#include <primova/image/encode.h>
#include <primova/image/quantize.h>

namespace primova::image {
namespace {

// Median cut sees at most this many of a frame's changed pixels, spread
// evenly, so a frame costs the same whatever its size.
constexpr std::size_t maxSample = 1 << 16;
// A GIF pixel is either drawn or not, so alpha is cut here: 127 counts as transparent, 128 as
// opaque with its stored colour and no blending.
constexpr std::uint8_t opaqueFrom = 128;

// The distinct colours of a frame while there are at most `limit`: a small
// open-addressing set, given up once it overflows.
class ColourSet {
public:
    // The limit must stay below the 1024 slots, or a probe in a full table would never meet an
    // empty one and loop forever.
    explicit ColourSet(std::size_t limit) : m_limit(limit), m_slots(1024, empty) {}
    void add(std::uint32_t colour)
    {
        if (m_overflow)
            return;
        // The product wraps at 32 bits and the shift keeps its top ten, which gives a slot from 0
        // to 1023; collisions step on to the next slot and wrap round.
        std::size_t at = (colour * 2654435761u) >> 22;
        while (m_slots[at] != empty && m_slots[at] != colour)
            at = (at + 1) & 1023u;
        if (m_slots[at] == colour)
            return;
        // Tested only after the search for a duplicate, so a full set still accepts colours it
        // holds; with a limit of 255 it is the 256th distinct colour that overflows.
        if (m_count == m_limit) {
            m_overflow = true;
            return;
        }
        m_slots[at] = colour;
        ++m_count;
    }
    bool overflow() const { return m_overflow; }
    // Comes in slot order, not in order of arrival, and is the complete list only while overflow()
    // is false.
    std::vector<std::uint32_t> colours() const
    {
        std::vector<std::uint32_t> list;
        for (std::uint32_t c : m_slots)
            if (c != empty)
                list.push_back(c);
        return list;
    }

private:
    static constexpr std::uint32_t empty = 0xffffffffu; // no colour is above 0xffffff
    std::size_t m_limit;
    std::vector<std::uint32_t> m_slots;
    std::size_t m_count = 0;
    bool m_overflow = false;
};

std::uint32_t colourAt(const std::uint8_t* p)
{
    return packRgb(p[0], p[1], p[2]);
}

class GifEncoder final : public AnimationEncoder {
public:
    GifEncoder(std::uint32_t width, std::uint32_t height, ByteSink sink)
        : m_width(width), m_height(height), m_sink(std::move(sink))
    {
        if (width < 1 || height < 1 || width > 65535 || height > 65535)
            throw EncodeError("GIF encoding failed: a GIF is 1 to 65535 pixels wide and high");
        int error = 0;
        // giflib keeps this pointer as UserData for write(), so the encoder must stay at its
        // address while the file is open.
        m_gif = EGifOpen(this, &GifEncoder::write, &error);
        if (!m_gif)
            throw EncodeError(std::string("GIF encoding failed: ") + GifErrorString(error));
        // Has to precede the screen descriptor, which writes the version; the extension blocks
        // below belong to GIF89a.
        EGifSetGifVersion(m_gif, true);
        try {
            // There is no global colour map, because putFrame gives each image its own.
            check(EGifPutScreenDesc(m_gif, static_cast<int>(width), static_cast<int>(height), 8, 0, nullptr));
            // The Netscape block: loop forever.
            static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
            // Sub-block number 1, then the repeat count as two bytes, low byte first; a count of 0
            // means without end.
            static const GifByteType loop[] = {1, 0, 0};
            check(EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE));
            check(EGifPutExtensionBlock(m_gif, sizeof application, application));
            check(EGifPutExtensionBlock(m_gif, sizeof loop, loop));
            check(EGifPutExtensionTrailer(m_gif));
        } catch (...) {
            // The destructor does not run for a constructor that throws, so the handle is closed
            // here. Closing writes more bytes, which m_discard keeps from the sink.
            m_discard = true;
            EGifCloseFile(m_gif, nullptr);
            throw;
        }
    }

    // Reached with an open handle only when finish() did not close it; the memory is released and
    // the closing bytes are dropped.
    ~GifEncoder() override
    {
        if (m_gif) {
            m_discard = true;
            EGifCloseFile(m_gif, nullptr);
        }
    }

    void addFrame(const RgbaImage& frame, std::uint32_t delayMs) override;

    void finish() override
    {
        if (!m_gif)
            throw EncodeError("GIF encoding failed: the animation is already finished");
        // Thrown before the handle is given up, so frames can still be added afterwards.
        if (m_first)
            throw EncodeError("GIF encoding failed: no frames");
        GifFileType* gif = m_gif;
        // Cleared before closing, so that the destructor cannot close the handle again if this
        // throws, and later calls see a finished animation.
        m_gif = nullptr;
        int error = 0;
        const int result = EGifCloseFile(gif, &error);
        if (m_error)
            std::rethrow_exception(m_error);
        if (result == GIF_ERROR)
            throw EncodeError(std::string("GIF encoding failed: ") + GifErrorString(error));
    }

private:
    // A C++ exception must not travel through giflib's C code. It is kept in m_error, 0 bytes are
    // reported as written, and check() or finish() throws it again; the sink is not called after
    // that. When discarding, the full size is reported so that closing runs on normally.
    static int write(GifFileType* gif, const GifByteType* data, int size)
    {
        GifEncoder& self = *static_cast<GifEncoder*>(gif->UserData);
        if (self.m_discard || self.m_error)
            return self.m_discard ? size : 0;
        try {
            self.m_sink(data, static_cast<std::size_t>(size));
            return size;
        } catch (...) {
            self.m_error = std::current_exception();
            return 0;
        }
    }

    // m_error is looked at first, whatever the result, so the caller gets the sink's own exception
    // rather than giflib's general write error.
    void check(int result)
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if (result == GIF_ERROR)
            throw EncodeError(std::string("GIF encoding failed: ") + GifErrorString(m_gif->Error));
    }

    // Decides which pixels are drawn, and must give the same answer in every pass over a frame.
    // Alpha matters only through the threshold: 200 after 255 with the same RGB is no change.
    bool changed(const std::uint8_t* now, const std::uint8_t* before) const
    {
        if (now[3] < opaqueFrom)
            return false;
        return m_first || before[3] < opaqueFrom || colourAt(now) != colourAt(before);
    }

    void putFrame(std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height,
                  const std::vector<GifColorType>& colours, int transparent, std::uint32_t delayMs,
                  const std::function<void(std::uint32_t row, std::vector<GifPixelType>& indices)>& fill);

    std::uint32_t m_width, m_height;
    ByteSink m_sink;
    GifFileType* m_gif = nullptr;
    std::exception_ptr m_error;
    bool m_discard = false;
    bool m_first = true;
    RgbaImage m_previous;
};

void GifEncoder::putFrame(std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height,
                          const std::vector<GifColorType>& colours, int transparent, std::uint32_t delayMs,
                          const std::function<void(std::uint32_t, std::vector<GifPixelType>&)>& fill)
{
    // A colour map has a power of two entries, at least two.
    int size = 2;
    // For example 3 colours give 4 entries and 100 give 128, the spare ones black; an empty list
    // still gives 2.
    while (size < static_cast<int>(colours.size()))
        size *= 2;
    std::vector<GifColorType> entries(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    std::copy(colours.begin(), colours.end(), entries.begin());
    ColorMapObject* map = GifMakeMapObject(size, entries.data());
    if (!map)
        throw EncodeError("GIF encoding failed: out of memory");

    GraphicsControlBlock control;
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // GIF counts in hundredths of a second in 16 bits: 25 ms rounds to 3, 4 ms to 0.
    control.DelayTime = static_cast<int>(std::min<std::uint32_t>((delayMs + 5) / 10, 65535));
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    try {
        // The control block applies to the next image, so it goes out directly before the
        // descriptor.
        check(EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
        check(EGifPutImageDesc(m_gif, static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                               static_cast<int>(height), false, map));
    } catch (...) {
        GifFreeMapObject(map);
        throw;
    }
    // giflib made its own copy of the map for the image, so this one is freed on both paths.
    GifFreeMapObject(map);
    // One buffer serves all rows, so fill must set every index or values of the row above remain.
    std::vector<GifPixelType> indices(width);
    for (std::uint32_t y = 0; y < height; ++y) {
        fill(y, indices);
        check(EGifPutLine(m_gif, indices.data(), static_cast<int>(width)));
    }
}

void GifEncoder::addFrame(const RgbaImage& frame, std::uint32_t delayMs)
{
    if (!m_gif)
        throw EncodeError("GIF encoding failed: the animation is already finished");
    if (frame.width != m_width || frame.height != m_height)
        throw EncodeError("GIF encoding failed: a frame of another size");
    // changed() ignores these pixels during the first frame, but pixel() still needs storage to
    // point into.
    if (m_first)
        m_previous = RgbaImage(m_width, m_height);
    const std::size_t stride = std::size_t{m_width} * 4;
    const auto pixel = [&](const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
        return image.pixels.data() + y * stride + std::size_t{x} * 4;
    };

    // The changed pixels: their rectangle, number and colours.
    std::uint32_t left = m_width, top = m_height, right = 0, bottom = 0;
    std::size_t count = 0;
    // 255 rather than 256, so that an exact palette leaves room for the transparent index.
    ColourSet distinct(255);
    for (std::uint32_t y = 0; y < m_height; ++y)
        for (std::uint32_t x = 0; x < m_width; ++x) {
            const std::uint8_t* now = pixel(frame, x, y);
            if (!changed(now, pixel(m_previous, x, y)))
                continue;
            // All four edges are inclusive, hence the + 1 in the width and height below.
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
            ++count;
            distinct.add(colourAt(now));
        }
    // The first image covers the whole canvas, even if few or none of its pixels are opaque.
    if (m_first)
        left = 0, top = 0, right = m_width - 1, bottom = m_height - 1;

    // Nothing changed, but the delay must still pass: a single transparent pixel carries it.
    if (count == 0 && !m_first) {
        putFrame(0, 0, 1, 1, {}, 0, delayMs, [](std::uint32_t, std::vector<GifPixelType>& row) { row[0] = 0; });
    } else {
        const std::uint32_t width = right - left + 1, height = bottom - top + 1;
        // A 10 by 10 rectangle with 90 changed pixels has holes and needs a transparent index.
        const bool holes = std::size_t{width} * height > count;
        std::vector<std::uint32_t> sample;
        if (!distinct.overflow()) {
            sample = distinct.colours();
        } else {
            // Rounded up to stay within maxSample: 200000 changed pixels give a step of 4 and
            // 50000 samples.
            const std::size_t step = (count + maxSample - 1) / maxSample;
            std::size_t seen = 0;
            for (std::uint32_t y = top; y <= bottom; ++y)
                for (std::uint32_t x = left; x <= right; ++x) {
                    const std::uint8_t* now = pixel(frame, x, y);
                    // The && lets seen advance on changed pixels only, so the step is counted
                    // among them.
                    if (changed(now, pixel(m_previous, x, y)) && seen++ % step == 0)
                        sample.push_back(colourAt(now));
                }
        }
        const Palette palette(std::move(sample), holes ? 255 : 256);
        std::vector<GifColorType> colours;
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const std::uint32_t c = palette.colour(i);
            colours.push_back({static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8 & 0xff),
                               static_cast<GifByteType>(c & 0xff)});
        }
        // The transparent index is the one just past the palette, at most 255, and the black entry
        // pushed next gives it a place in the map.
        const int transparent = holes ? static_cast<int>(palette.size()) : NO_TRANSPARENT_COLOR;
        if (holes)
            colours.push_back({0, 0, 0});
        putFrame(left, top, width, height, colours, transparent, delayMs,
                 [&](std::uint32_t row, std::vector<GifPixelType>& indices) {
                     for (std::uint32_t i = 0; i < width; ++i) {
                         const std::uint8_t* now = pixel(frame, left + i, top + row);
                         // Without holes every pixel of the rectangle is changed, so
                         // NO_TRANSPARENT_COLOR is never stored as an index.
                         indices[i] = changed(now, pixel(m_previous, left + i, top + row))
                                          ? static_cast<GifPixelType>(palette.indexOf(colourAt(now)))
                                          : static_cast<GifPixelType>(transparent);
                     }
                 });
    }
    // Replaced only now, since putFrame's callback still compares with the old pixels.
    m_previous.pixels = frame.pixels;
    m_first = false;
}

} // namespace

// The constructor already writes the header, so the sink can be called, and its exceptions appear,
// during this call.
std::unique_ptr<AnimationEncoder> makeGifEncoder(std::uint32_t width, std::uint32_t height, ByteSink sink)
{
    return std::make_unique<GifEncoder>(width, height, std::move(sink));
}

} // namespace primova::image
