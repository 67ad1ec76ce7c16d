// SPDX-License-Identifier: MIT
// animation.cpp - one canvas, the shapes drawn onto it a frame's worth at a
// time, each frame handed to every encoder and still writer in turn.
#include "animation.h"

#include <algorithm>
#include <memory>

#include <primova/image/animencode.h>
#include <primova/video/videoencode.h>

#include "error.h"
#include "imageencode.h"
#include "render.h"

namespace primova_tool {

// Rounds the division up so that the frames that add shapes number at most defaultFrames: 120
// shapes give (120 + 49) / 50 = 3 per frame. With no shapes the quotient is 0 and the maximum
// makes it 1, which keeps the result fit to divide by in frameCount.
std::uint32_t shapesPerFrame(std::uint32_t every, std::size_t shapes)
{
    if (every > 0)
        return every;
    return static_cast<std::uint32_t>(std::max<std::size_t>(1, (shapes + defaultFrames - 1) / defaultFrames));
}

std::size_t frameCount(std::size_t shapes, std::uint32_t every)
{
    // One frame for the start plus the steps, rounded up: 120 shapes at 3 a frame give 1 + 122 / 3
    // = 41. every must not be 0.
    return 1 + (shapes + every - 1) / every;
}

namespace {

// The stream belongs to the PendingOutputs; the encoder is owned here and writes to that stream
// through its sink.
struct Animated {
    TempStream* file;
    std::unique_ptr<primova::image::AnimationEncoder> encoder;
};

// Encoder failures name the output.
template <typename Work>
void forOutput(const std::string& path, Work work)
{
    // Only EncodeError is translated. A ToolError from the stream already names its file and
    // passes through as it is.
    try {
        work();
    } catch (const EncodeError& e) {
        throw ToolError(path, e.what());
    }
}

std::unique_ptr<primova::image::AnimationEncoder> makeEncoder(OutputKind kind, Size size,
                                                              const primova::image::ByteSink& sink)
{
    switch (kind) {
    case OutputKind::Gif:
        return primova::image::makeGifEncoder(size.width, size.height, sink);
    case OutputKind::Mp4:
    case OutputKind::WebM:
        return primova::video::makeVideoAnimationEncoder(kind == OutputKind::Mp4 ? primova::video::VideoCodec::H264Mp4
                                                                                 : primova::video::VideoCodec::Vp9WebM,
                                                         size.width, size.height, sink);
    // Every kind not listed above becomes WebP, so a new animated kind needs its own case.
    default:
        return primova::image::makeWebpEncoder(size.width, size.height, sink);
    }
}

} // namespace

RgbaImage writeAnimations(const Picture& picture, const std::vector<OutputRequest>& animated,
                          const FramePattern* stills, const AnimationSettings& settings, PendingOutputs& pending,
                          std::vector<WrittenOutput>& written)
{
    const Size size = picture.outputSize;
    std::vector<Animated> outputs;
    for (const OutputRequest& request : animated) {
        // The sink keeps this reference for as long as the encoder lives. That works because
        // PendingOutputs holds its streams in a list, where adding another does not move them.
        TempStream& file = pending.openStream(request.path);
        const primova::image::ByteSink sink = [&file](const std::uint8_t* data, std::size_t n) { file.write(data, n); };
        forOutput(request.path, [&] {
            outputs.push_back({&file, makeEncoder(request.kind, size, sink)});
        });
    }
    TempSequence* sequence = nullptr;
    if (stills) {
        // Copied into the name function, which commit() still calls after this function has
        // returned, when the caller's pattern may be gone.
        const FramePattern pattern = *stills;
        sequence = &pending.openSequence(pattern.folder(), [pattern](std::size_t n) { return pattern.name(n); });
    }

    const std::vector<primova::ShapeResult>& results = picture.results;
    const std::uint32_t every = shapesPerFrame(settings.every, results.size());
    const std::size_t frames = frameCount(results.size(), every);
    RgbaImage canvas = startCanvas(picture);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        if (frame > 0) {
            // The shapes new in this frame: at 3 a frame, frame 2 draws 3 to 5. With 121 shapes
            // the last frame, 41, starts at 120 and the minimum cuts its end from 123 to 121.
            const std::size_t from = (frame - 1) * every, to = std::min(results.size(), frame * std::size_t{every});
            const std::vector<primova::ShapeResult> step(results.begin() + static_cast<std::ptrdiff_t>(from),
                                                         results.begin() + static_cast<std::ptrdiff_t>(to));
            // Earlier shapes are already on the canvas, so only the new ones are drawn.
            drawResultsOnCanvas(step, picture.workSize.width, picture.workSize.height, picture.bounds, canvas);
        }
        // A run without shapes has a single frame, which gets finalDelay.
        const std::uint32_t delay = frame + 1 == frames ? settings.finalDelay : settings.delay;
        for (Animated& output : outputs)
            forOutput(output.file->path(), [&] { output.encoder->addFrame(canvas, delay); });
        if (sequence) {
            // The final name is for error messages; the sequence itself stores the file under its
            // number.
            const std::string name = stills->name(frame);
            std::string bytes;
            forOutput(name, [&] { bytes = stills->jpeg() ? encodeJpeg(canvas, jpegQuality) : encodePng(canvas); });
            sequence->add(bytes);
        }
    }
    // The order matters: finish() may still send bytes through the sink, and a closed stream
    // refuses them. The size is read last so that it counts those too.
    for (Animated& output : outputs) {
        forOutput(output.file->path(), [&] { output.encoder->finish(); });
        output.encoder.reset();
        output.file->close();
        written.push_back({output.file->path(), output.file->size()});
    }
    // One entry stands for all the stills. There is always a frame 0, so size() - 1 cannot wrap
    // round.
    if (sequence)
        written.push_back({std::to_string(sequence->size()) + " frames " + stills->name(0) + " to " +
                               stills->name(sequence->size() - 1),
                           sequence->bytes()});
    return canvas;
}

} // namespace primova_tool
