// SPDX-License-Identifier: MIT
// videoframe.cpp - the frame sizes a codec takes.
#include <primova/video/videoencode.h>

namespace primova::video {

void videoFrameSize(VideoCodec codec, std::uint32_t& width, std::uint32_t& height)
{
    // H.264 in 4:2:0 wants even sides.
    if (codec == VideoCodec::H264Mp4) {
        width &= ~1u;
        height &= ~1u;
    }
}

} // namespace primova::video
