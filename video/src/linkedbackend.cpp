// SPDX-License-Identifier: MIT
// linkedbackend.cpp - the video table of a program that links FFmpeg's code
// in (the Python module), or of a build without FFmpeg.
#include "backend_p.h"

namespace primova::video::detail {

const Backend* backend(std::string& why)
{
#ifdef PRIMOVA_VIDEO_LINKED
    (void)why;
    return &ffmpegBackend();
#else
    why = noVideo;
    return nullptr;
#endif
}

} // namespace primova::video::detail
