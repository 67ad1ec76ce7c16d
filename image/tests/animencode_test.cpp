// SPDX-License-Identifier: MIT
// animencode_test.cpp - animated GIF and WebP (libwebp's and the plain
// writer's) read back with giflib and libwebp's animation decoder: every
// frame as given (or, past 256 colours, close to it), the delays, the loop,
// the changed rectangles, the same bytes for the same frames, and a failing
// sink's error passed on.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <webp/demux.h>

#include <primova/image/animencode.h>
#include <primova/image/encode.h>

using namespace primova::image;

namespace {

using Maker = std::unique_ptr<AnimationEncoder> (*)(std::uint32_t, std::uint32_t, ByteSink);

// One frame to encode and how long it is shown, in milliseconds; the tests compare the decoded
// frames with these.
struct Timed {
    RgbaImage image;
    std::uint32_t delayMs;
};

// Runs a whole encoding in memory: the first frame sets the size of the animation, so the list
// must not be empty. The sink appends to a local string, so the result is every byte in the order
// the encoder delivered it.
std::string encode(Maker make, const std::vector<Timed>& frames)
{
    std::string bytes;
    const std::uint32_t w = frames.front().image.width, h = frames.front().image.height;
    std::unique_ptr<AnimationEncoder> encoder =
        make(w, h, [&](const std::uint8_t* data, std::size_t n) { bytes.append(reinterpret_cast<const char*>(data), n); });
    for (const Timed& frame : frames)
        encoder->addFrame(frame.image, frame.delayMs);
    encoder->finish();
    return bytes;
}

// The colour is written as 0xRRGGBBAA: the shifts 24, 16, 8 and 0 turn 0x3080c0ff into the bytes
// 30, 80, c0 and ff.
RgbaImage filled(std::uint32_t w, std::uint32_t h, std::uint32_t rgba)
{
    RgbaImage image(w, h);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            image.pixels[i + c] = static_cast<std::uint8_t>(rgba >> (24 - 8 * c));
    return image;
}

// x1 and y1 are exclusive, so 5, 4, 12, 9 fills 7 x 5 pixels. The rectangle must lie inside the
// image, as nothing is clipped. Pixels are replaced, alpha included, not blended.
void fillRect(RgbaImage& image, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
              std::uint32_t rgba)
{
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x)
            for (int c = 0; c < 4; ++c)
                image.pixels[(std::size_t{y} * image.width + x) * 4 + c] = static_cast<std::uint8_t>(rgba >> (24 - 8 * c));
}

// What a GIF can show of a frame: opaque from alpha 128, else nothing.
RgbaImage visible(const RgbaImage& frame)
{
    RgbaImage out = frame;
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        const bool opaque = out.pixels[i + 3] >= 128;
        // The colour of a dropped pixel is zeroed too, which gives all transparent pixels one
        // form.
        for (int c = 0; c < 3; ++c)
            out.pixels[i + c] = opaque ? out.pixels[i + c] : 0;
        out.pixels[i + 3] = opaque ? 255 : 0;
    }
    return out;
}

// Four frames of few colours: transparent parts filled in later, a frame
// that changes nothing, and pixels over and under alpha 128.
std::vector<Timed> fewColours()
{
    RgbaImage first = filled(40, 30, 0x00000000u);
    fillRect(first, 20, 0, 40, 30, 0x3080c0ffu);
    RgbaImage second = first;
    fillRect(second, 5, 4, 12, 9, 0xff0000ffu);
    fillRect(second, 25, 20, 31, 26, 0x00ff00ffu);
    RgbaImage fourth = second;
    fillRect(fourth, 0, 28, 10, 30, 0x102030c8u); // alpha 200: opaque
    fillRect(fourth, 0, 0, 3, 3, 0xffffff64u);    // alpha 100: stays transparent
    // The second picture appears twice: the GIF writer is expected to keep the repeat as a frame,
    // the WebP writers to add its 30 ms to the frame before.
    return {{first, 100}, {second, 250}, {second, 30}, {fourth, 2000}};
}

// A smooth gradient: far more than 256 colours.
RgbaImage gradient(std::uint32_t w, std::uint32_t h)
{
    RgbaImage image(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &image.pixels[(std::size_t{y} * w + x) * 4];
            // Dividing by the side less one makes the last column and row reach exactly 255, so
            // both sides must be at least 2.
            p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
            p[2] = static_cast<std::uint8_t>((x + y) * 255 / (w + h - 2));
            p[3] = 255;
        }
    return image;
}

// What giflib found in a file, one entry per image in each vector. The rectangles are kept beside
// the composited frames so a test can also check how little was stored.
struct GifRead {
    std::vector<RgbaImage> frames; // composited, as a viewer shows them
    std::vector<int> delays;       // hundredths of a second
    std::vector<GifImageDesc> rectangles;
    bool loops = false;
};

// giflib's read callback over a string. UserData points to the string and the read position, which
// moves on with each call. A request past the end is cut to what is left, down to 0 bytes, and
// giflib sees the short count.
int readMemory(GifFileType* gif, GifByteType* out, int size)
{
    auto* source = static_cast<std::pair<const std::string*, std::size_t>*>(gif->UserData);
    const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(size), source->first->size() - source->second));
    std::memcpy(out, source->first->data() + source->second, static_cast<std::size_t>(n));
    source->second += static_cast<std::size_t>(n);
    return n;
}

// Decodes every image and paints it on one canvas that is never cleared, which is right because
// each image is expected to ask for DISPOSE_DO_NOT. A copy of the canvas after each image is what
// a viewer shows at that moment.
GifRead readGif(const std::string& bytes)
{
    std::pair<const std::string*, std::size_t> source{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, readMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK)
        throw std::runtime_error("giflib cannot read the GIF");
    GifRead read;
    RgbaImage canvas(static_cast<std::uint32_t>(gif->SWidth), static_cast<std::uint32_t>(gif->SHeight));
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control;
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        // An image's own colour table takes precedence over the one of the whole screen.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                // A transparent index leaves the canvas as the earlier frames painted it. With no
                // transparent colour giflib reports -1, which no index equals.
                if (index == control.TransparentColor)
                    continue;
                // The raster covers only the image's rectangle, so Left and Top shift each pixel
                // to its place on the canvas.
                std::uint8_t* p = &canvas.pixels[(std::size_t(d.Top + y) * canvas.width + std::size_t(d.Left + x)) * 4];
                p[0] = map->Colors[index].Red, p[1] = map->Colors[index].Green, p[2] = map->Colors[index].Blue;
                p[3] = 255;
            }
        read.frames.push_back(canvas);
        read.delays.push_back(control.DelayTime);
        read.rectangles.push_back(d);
        for (int k = 0; k < image.ExtensionBlockCount; ++k)
            if (image.ExtensionBlocks[k].Function == APPLICATION_EXT_FUNC_CODE &&
                image.ExtensionBlocks[k].ByteCount == 11 &&
                std::memcmp(image.ExtensionBlocks[k].Bytes, "NETSCAPE2.0", 11) == 0)
                read.loops = i == 0;
    }
    DGifCloseFile(gif, &error);
    return read;
}

// The frames are whole canvases as libwebp's decoder composes them. Each entry of ends is the time
// at which that frame stops being shown, counted from the start, so delays add up in it.
struct WebpRead {
    std::uint32_t width = 0, height = 0, loops = 1;
    std::vector<RgbaImage> frames;
    std::vector<int> ends; // milliseconds
};

WebpRead readWebp(const std::string& bytes)
{
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // MODE_RGBA gives straight alpha, as in RgbaImage, so the bytes can be compared without
    // converting them.
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder)
        throw std::runtime_error("libwebp cannot read the WebP");
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    WebpRead read;
    read.width = info.canvas_width, read.height = info.canvas_height, read.loops = info.loop_count;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* pixels = nullptr;
        int end = 0;
        EXPECT_TRUE(WebPAnimDecoderGetNext(decoder, &pixels, &end));
        RgbaImage frame(read.width, read.height);
        // The decoder owns the buffer and reuses it for the next frame, so the pixels are copied
        // out here.
        std::memcpy(frame.pixels.data(), pixels, frame.pixels.size());
        read.frames.push_back(frame);
        read.ends.push_back(end);
    }
    WebPAnimDecoderDelete(decoder);
    return read;
}

// A fully transparent pixel's colour means nothing.
bool sameSeen(const RgbaImage& a, const RgbaImage& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        if (a.pixels[i + 3] != b.pixels[i + 3])
            return false;
        if (a.pixels[i + 3] != 0 && std::memcmp(&a.pixels[i], &b.pixels[i], 3) != 0)
            return false;
    }
    return true;
}

// The mean absolute difference over all bytes, alpha included, with the largest single difference
// left in worst. Both images must have the same size, and a must not be empty.
double meanError(const RgbaImage& a, const RgbaImage& b, int& worst)
{
    double sum = 0.0;
    worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const int d = std::abs(int(a.pixels[i]) - int(b.pixels[i]));
        // Opaque pictures add nothing through alpha, so the mean of four channels is three
        // quarters of the mean over the colours.
        sum += d;
        worst = std::max(worst, d);
    }
    return sum / static_cast<double>(a.pixels.size());
}

// Checks the pixels against what a GIF can show, since partial alpha is lost, and the delays in
// hundredths of a second: 250 ms reads back as 25.
TEST(GifAnimation, FramesOfFewColoursComeBackExactly)
{
    const std::vector<Timed> frames = fewColours();
    const GifRead read = readGif(encode(makeGifEncoder, frames));
    ASSERT_EQ(read.frames.size(), frames.size());
    EXPECT_TRUE(read.loops);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sameSeen(read.frames[i], visible(frames[i].image)));
    }
    EXPECT_EQ(read.delays, (std::vector<int>{10, 25, 3, 200}));
    // The first frame covers the screen; then only the changed rectangles,
    // and a lone pixel where nothing changed.
    const auto rectangle = [&](std::size_t i) {
        const GifImageDesc& d = read.rectangles[i];
        return std::vector<int>{d.Left, d.Top, d.Width, d.Height};
    };
    EXPECT_EQ(rectangle(0), (std::vector<int>{0, 0, 40, 30}));
    // Two separate shapes share one rectangle: x 5 to 11 with 25 to 30 and y 4 to 8 with 20 to 25
    // span 26 x 22 pixels from 5, 4.
    EXPECT_EQ(rectangle(1), (std::vector<int>{5, 4, 26, 22}));
    EXPECT_EQ(rectangle(2), (std::vector<int>{0, 0, 1, 1}));
    // The corner filled with alpha 100 is transparent in a GIF both before and after, so only the
    // strip at the bottom counts as changed.
    EXPECT_EQ(rectangle(3), (std::vector<int>{0, 28, 10, 2}));
}

TEST(GifAnimation, ManyColoursStayCloseAndLaterFewColoursAreExact)
{
    const RgbaImage first = gradient(200, 150);
    RgbaImage second = first;
    fillRect(second, 50, 50, 90, 70, 0xc08040ffu);
    fillRect(second, 60, 60, 120, 100, 0x204060ffu);
    const GifRead read = readGif(encode(makeGifEncoder, {{first, 100}, {second, 100}}));
    ASSERT_EQ(read.frames.size(), 2u);
    // 200 x 150 colours on a plane in 256 entries: cells of about 12 x 9
    // levels, so a few levels off on average.
    int worst = 0;
    EXPECT_LT(meanError(read.frames[0], first, worst), 3.0);
    EXPECT_LE(worst, 12) << worst;
    // These bounds enclose both filled shapes. Only pixels that differ between the frames must be
    // exact; the others may keep the approximate colours of the first frame.
    for (std::uint32_t y = 50; y < 100; ++y)
        for (std::uint32_t x = 50; x < 120; ++x) {
            const std::size_t at = (std::size_t{y} * 200 + x) * 4;
            if (std::memcmp(&first.pixels[at], &second.pixels[at], 4) != 0) {
                ASSERT_EQ(std::memcmp(&read.frames[1].pixels[at], &second.pixels[at], 4), 0) << x << "," << y;
            }
        }
}

TEST(WebpAnimation, FramesComeBackExactlyWithTheirTimes)
{
    std::vector<Timed> frames = fewColours();
    frames.push_back({gradient(40, 30), 70});
    const WebpRead read = readWebp(encode(makeWebpEncoder, frames));
    EXPECT_EQ(read.width, 40u);
    EXPECT_EQ(read.height, 30u);
    EXPECT_EQ(read.loops, 0u);
    // The third frame repeats the second, which is shown the longer for it.
    ASSERT_EQ(read.frames.size(), 4u);
    // Running sums of the delays, with the repeat merged: 100, then 100 + 250 + 30 = 380, then
    // 2380 and 2450.
    EXPECT_EQ(read.ends, (std::vector<int>{100, 380, 2380, 2450}));
    // Maps each decoded frame to the one it came from; index 2 is left out because it was merged
    // into 1.
    const std::size_t source[] = {0, 1, 3, 4};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sameSeen(read.frames[i], frames[source[i]].image));
    }
}

// Noise: every value of every channel, so each code has all its symbols.
RgbaImage noise(std::uint32_t w, std::uint32_t h, std::uint32_t seed)
{
    RgbaImage image(w, h);
    for (std::uint8_t& byte : image.pixels) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat quickly: its lowest
        // byte has a period of at most 256. The fixed seed makes the same noise on every run.
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return image;
}

TEST(PlainWebpAnimation, FramesComeBackExactlyWithTheirTimes)
{
    // Few colours, a repeated frame, translucent pixels (their colours kept
    // too: lossless), a gradient, noise, a change at odd coordinates and a
    // change of one pixel at the last corner.
    std::vector<Timed> frames = fewColours();
    frames.push_back({gradient(40, 30), 70});
    frames.push_back({noise(40, 30, 7), 40});
    RgbaImage odd = frames.back().image;
    // x 13 to 15 on row 7: both offsets are odd, so the stored rectangle has to start one pixel
    // further left and up.
    fillRect(odd, 13, 7, 16, 8, 0x01020304u);
    frames.push_back({odd, 50});
    RgbaImage corner = odd;
    fillRect(corner, 39, 29, 40, 30, 0xfffefdfcu);
    // 16777215 is the largest duration 24 bits can hold, so it must come back without being cut.
    frames.push_back({corner, 16777215});
    const std::string bytes = encode(makePlainWebpEncoder, frames);
    const WebpRead read = readWebp(bytes);
    EXPECT_EQ(read.width, 40u);
    EXPECT_EQ(read.height, 30u);
    EXPECT_EQ(read.loops, 0u);
    ASSERT_EQ(read.frames.size(), 7u);
    EXPECT_EQ(read.ends, (std::vector<int>{100, 380, 2380, 2450, 2490, 2540, 2540 + 16777215}));
    const std::size_t source[] = {0, 1, 3, 4, 5, 6, 7};
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Stricter than sameSeen: the colours under fully transparent pixels must match as well.
        EXPECT_EQ(read.frames[i].pixels, frames[source[i]].image.pixels);
    }
}

TEST(PlainWebpAnimation, FlatShapesTakeFewBytesAndAnySizeReadsBack)
{
    // A picture of flat shapes, as the page's frames are: far under its raw
    // size.
    RgbaImage shapes = filled(301, 203, 0x808080ffu);
    RgbaImage next = shapes;
    fillRect(next, 10, 10, 200, 120, 0x20a040ffu);
    fillRect(next, 150, 90, 290, 200, 0xc03020ffu);
    const std::string bytes = encode(makePlainWebpEncoder, {{shapes, 100}, {next, 100}});
    // A twentieth of the raw size: 301 x 203 x 4 is 244412 bytes, so the file must stay under
    // 12220.
    EXPECT_LT(bytes.size(), 301u * 203 * 4 / 20) << bytes.size();
    const WebpRead read = readWebp(bytes);
    ASSERT_EQ(read.frames.size(), 2u);
    EXPECT_EQ(read.frames[1].pixels, next.pixels);
    // Sides of one pixel, and a long thin picture.
    for (const auto& [w, h] : {std::pair<std::uint32_t, std::uint32_t>{1, 1}, {1, 9}, {9, 1}, {3000, 2}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        // The seed depends on the size, so each picture gets its own noise. One pixel gives the
        // smallest possible input, and the others try pictures without a left or an upper
        // neighbour for most pixels.
        const RgbaImage picture = noise(w, h, w * 31 + h);
        const WebpRead back = readWebp(encode(makePlainWebpEncoder, {{picture, 10}}));
        ASSERT_EQ(back.frames.size(), 1u);
        EXPECT_EQ(back.frames[0].pixels, picture.pixels);
    }
}

TEST(Animation, TheSameFramesGiveTheSameBytes)
{
    RgbaImage second = gradient(64, 48);
    fillRect(second, 3, 3, 30, 20, 0x804020ffu);
    const std::vector<Timed> frames = {{gradient(64, 48), 100}, {second, 100}};
    for (const Maker make : {makeGifEncoder, makeWebpEncoder, makePlainWebpEncoder}) {
        // Two separate encoders get equal input, so output that hung on addresses, the clock or
        // leftover state could differ here.
        EXPECT_EQ(encode(make, frames), encode(make, frames));
    }
}

TEST(Animation, ASinkThatFailsStopsTheEncoderWithItsError)
{
    for (const Maker make : {makeGifEncoder, makeWebpEncoder, makePlainWebpEncoder}) {
        std::size_t written = 0;
        try {
            std::unique_ptr<AnimationEncoder> encoder = make(64, 48, [&](const std::uint8_t*, std::size_t n) {
                written += n;
                // The limit is on the total, so the first bytes may pass. The plain writer
                // delivers its 44 bytes of header first and its frames in a second call, both from
                // finish; the try block covers addFrame too, for writers that deliver earlier.
                if (written > 100)
                    throw std::runtime_error("disk full");
            });
            encoder->addFrame(gradient(64, 48), 100);
            encoder->finish();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // The text shows that the sink's own error arrived, not one put in its place.
            EXPECT_STREQ(e.what(), "disk full");
        }
    }
}

TEST(Animation, RefusesMisuse)
{
    // Each case is a short run of calls on an 8 x 8 encoder, with a name that SCOPED_TRACE prints
    // when it fails.
    const std::vector<std::pair<std::string, std::function<void(AnimationEncoder&)>>> cases = {
        {"a frame of another size", [](AnimationEncoder& e) { e.addFrame(RgbaImage(9, 8), 100); }},
        {"no frames", [](AnimationEncoder& e) { e.finish(); }},
        {"a frame after the end",
         [](AnimationEncoder& e) {
             e.addFrame(RgbaImage(8, 8), 100);
             e.finish();
             e.addFrame(RgbaImage(8, 8), 100);
         }},
    };
    for (const Maker make : {makeGifEncoder, makeWebpEncoder, makePlainWebpEncoder})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.first);
            // Every case gets a fresh encoder, since a finished one refuses further frames. The
            // sink drops its bytes because only the exception matters.
            std::unique_ptr<AnimationEncoder> encoder = make(8, 8, [](const std::uint8_t*, std::size_t) {});
            EXPECT_THROW(c.second(*encoder), EncodeError);
        }
    // The limits differ by writer: a GIF stores its sides in 16 bits, libwebp stops at 16383, and
    // the plain writer takes 16384, so each is tried one pixel past its own limit. A side of 0 is
    // refused as well.
    EXPECT_THROW(makeGifEncoder(65536, 1, [](const std::uint8_t*, std::size_t) {}), EncodeError);
    EXPECT_THROW(makeWebpEncoder(16384, 1, [](const std::uint8_t*, std::size_t) {}), EncodeError);
    EXPECT_THROW(makePlainWebpEncoder(16385, 1, [](const std::uint8_t*, std::size_t) {}), EncodeError);
    EXPECT_THROW(makePlainWebpEncoder(1, 0, [](const std::uint8_t*, std::size_t) {}), EncodeError);
}

} // namespace
