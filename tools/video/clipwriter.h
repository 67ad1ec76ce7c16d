// SPDX-License-Identifier: MIT
// video/clipwriter.h - the outputs of a clip: each frame's shapes drawn at
// the output size and handed to the video and animation encoders and the
// stills as it comes, the clip document gathered, all written at the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../animation.h"
#include "../atomicwrite.h"
#include "../framepattern.h"
#include "../outputs.h"
#include <primova/video/videoencode.h>

namespace primova_tool {

using primova::video::Rational;

// What a clip can be written as: the videos, the animations, --frames and
// the clip document; throws ToolError (status 2) for another output.
void checkClipOutputs(const std::vector<OutputRequest>& requests);

class ClipWriter {
public:
    // rate: frames per second; stills: the --frames pattern or empty.
    ClipWriter(const std::vector<OutputRequest>& requests, const std::string& stills, Size outputSize,
               Rational rate, PendingOutputs& pending);
    ~ClipWriter();
    // The next frame: its shapes and start on the working grid, drawn whole.
    void add(const Picture& frame);
    std::size_t frames() const { return m_frames; }
    // Closes every output into pending (still to commit) and lists them.
    void finish(std::vector<WrittenOutput>& written);

private:
    struct Output;
    std::vector<std::unique_ptr<Output>> m_outputs;
    std::unique_ptr<FramePattern> m_stills;
    TempSequence* m_sequence = nullptr;
    std::vector<std::string> m_documents; // the .json outputs' paths
    std::string m_document;               // the frames' documents so far
    PendingOutputs& m_pending;
    Rational m_rate;
    std::size_t m_frames = 0;
};

} // namespace primova_tool
