// SPDX-License-Identifier: MIT
// averror_p.h - FFmpeg's error codes as the text of its messages.
#pragma once

#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace primova::video::detail {

inline std::string averrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace primova::video::detail
