// SPDX-License-Identifier: MIT
// ffmpegbackend.cpp - the FFmpeg code's table, and the video module's entry
// point.
#include "backend_p.h"
#include "ffmpeg_p.h"

namespace primova::video::detail {

const Backend& ffmpegBackend()
{
    static const Backend table{openClip, closeClip,          clipSize,          clipRate,
                               expectedFrames, nextFrame, ffmpegVideoEncoder, ffmpegAnimationEncoder};
    return table;
}

} // namespace primova::video::detail

extern "C" __attribute__((visibility("default"))) const primova::video::detail::Backend* primova_video_backend()
{
    return &primova::video::detail::ffmpegBackend();
}
