// SPDX-License-Identifier: MIT
// video/clipwriter.cpp - one frame drawn, then given to every output.
#include "clipwriter.h"

#include <algorithm>
#include <cmath>

#include <primova/image/animencode.h>
#include <primova/image/encode.h>

#include "../error.h"
#include "../imageencode.h"
#include "clipdocument.h"

namespace primova_tool {

// Draws a frame once and hands that one raster to the open encoders and the stills, while the clip
// document grows as text in memory. The constructor opens the streams, add() is called once per
// frame in clip order, and finish() once at the end, since it gives up the encoders. An Output
// holds either a video or a frames encoder, and the other pointer stays null; add() and finish()
// choose by testing video. The streams belong to the PendingOutputs passed in, which must outlive
// the writer and is still to be committed by the caller.
struct ClipWriter::Output {
    TempStream* file;
    std::unique_ptr<primova::video::VideoEncoder> video;                     // .mp4, .webm
    std::unique_ptr<primova::image::AnimationEncoder> frames; // .gif, .webp
};

namespace {

// Encoder failures name the output.
template <typename Work>
void forOutput(const std::string& path, Work work)
{
    // Only EncodeError is turned into a ToolError here; other exceptions pass through unchanged.
    try {
        work();
    } catch (const primova::image::EncodeError& e) {
        throw ToolError(path, e.what());
    }
}

} // namespace

void checkClipOutputs(const std::vector<OutputRequest>& requests)
{
    for (const OutputRequest& request : requests)
        if (!isAnimated(request.kind) && request.kind != OutputKind::Json)
            throw ToolError(request.path,
                            "a clip is written as .mp4, .webm, .gif, .webp, .json (the clip document) or --frames",
                            exitUsage);
}

ClipWriter::ClipWriter(const std::vector<OutputRequest>& requests, const std::string& stills, Size outputSize,
                       Rational rate, PendingOutputs& pending)
    : m_pending(pending), m_rate(rate)
{
    // Checked before a stream is opened. The choice of encoder below relies on it, as it takes
    // whatever is not Json, Mp4, WebM or Gif for WebP.
    checkClipOutputs(requests);
    for (const OutputRequest& request : requests) {
        // A .json output gets no stream: its text is complete only after the last frame, so just
        // the path is kept for finish().
        if (request.kind == OutputKind::Json) {
            m_documents.push_back(request.path);
            continue;
        }
        auto output = std::make_unique<Output>();
        output->file = &pending.openStream(request.path);
        // The sink copies this pointer, not the local output, which is moved into m_outputs while
        // the encoder goes on writing.
        TempStream* file = output->file;
        const primova::image::ByteSink sink = [file](const std::uint8_t* data, std::size_t n) { file->write(data, n); };
        forOutput(request.path, [&] {
            const std::uint32_t w = outputSize.width, h = outputSize.height;
            // The video encoder gets the inverse of the rate as well: at 30000/1001 frames per
            // second that is 1001/30000, the length of one frame, which add() counts as 1.
            if (request.kind == OutputKind::Mp4 || request.kind == OutputKind::WebM)
                output->video = primova::video::makeVideoEncoder(request.kind == OutputKind::Mp4
                                                                     ? primova::video::VideoCodec::H264Mp4
                                                                     : primova::video::VideoCodec::Vp9WebM,
                                                                 w, h, {rate.den, rate.num}, rate, sink);
            else
                output->frames = request.kind == OutputKind::Gif ? primova::image::makeGifEncoder(w, h, sink)
                                                                 : primova::image::makeWebpEncoder(w, h, sink);
        });
        m_outputs.push_back(std::move(output));
    }
    if (!stills.empty()) {
        m_stills = std::make_unique<FramePattern>(stills);
        // The naming function keeps its own copy of the pattern, so it does not depend on this
        // writer's m_stills.
        const FramePattern pattern = *m_stills;
        m_sequence = &pending.openSequence(pattern.folder(), [pattern](std::size_t n) { return pattern.name(n); });
    }
}

ClipWriter::~ClipWriter() = default;

void ClipWriter::add(const Picture& frame)
{
    OutputMaker maker(frame);
    const RgbaImage& canvas = maker.raster();
    // Each frame's delay in milliseconds, from its time rounded, so that
    // rounding never adds up over a long clip.
    const auto at = [this](std::size_t k) {
        return std::llround(1000.0 * static_cast<double>(k) * m_rate.den / m_rate.num);
    };
    // At 30 frames per second the times are 0, 33, 67 and 100 ms, so the delays are 33, 34 and 33.
    // At 2000 the second frame runs from 1 to 1 ms, and that 0 is raised to 1.
    const auto delay = static_cast<std::uint32_t>(std::max<long long>(1, at(m_frames + 1) - at(m_frames)));
    for (const auto& output : m_outputs)
        forOutput(output->file->path(), [&] {
            if (output->video)
                output->video->addFrame(canvas, 1);
            else
                output->frames->addFrame(canvas, delay);
        });
    if (m_sequence) {
        std::string bytes;
        forOutput(m_stills->name(m_frames),
                  [&] { bytes = m_stills->jpeg() ? encodeJpeg(canvas, jpegQuality) : encodePng(canvas); });
        m_sequence->add(bytes);
    }
    if (!m_documents.empty())
        m_document += clipDocumentFrame(frame.document, frame.results, m_frames == 0);
    // Counted last, because the delay, the still's name and the first-frame flag above all need
    // this frame's own index.
    ++m_frames;
}

void ClipWriter::finish(std::vector<WrittenOutput>& written)
{
    for (const auto& output : m_outputs) {
        forOutput(output->file->path(), [&] {
            if (output->video)
                output->video->finish();
            else
                output->frames->finish();
        });
        // The encoders hold the sink that writes to this file, so they are destroyed before it is
        // closed; the size is read after that.
        output->video.reset();
        output->frames.reset();
        output->file->close();
        written.push_back({output->file->path(), output->file->size()});
    }
    // The stills are listed as a single entry: three frames give the names of 0 and 2 with the
    // byte count of the sequence.
    if (m_sequence)
        written.push_back({std::to_string(m_sequence->size()) + " frames " + m_stills->name(0) + " to " +
                               m_stills->name(m_sequence->size() - 1),
                           m_sequence->bytes()});
    if (!m_documents.empty()) {
        // Built once, then the same bytes go to each .json path.
        const std::string bytes = clipDocument(m_rate, m_document);
        for (const std::string& path : m_documents) {
            m_pending.add({path, bytes});
            written.push_back({path, bytes.size()});
        }
    }
}

} // namespace primova_tool
