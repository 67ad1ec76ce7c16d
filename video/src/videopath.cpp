// SPDX-License-Identifier: MIT
// videopath.cpp - which inputs are clips.
#include <cctype>
#include <string>

#include <primova/video/clipreader.h>

namespace primova::video {

// Tells by the extension alone, in either letter case, whether a path names a clip: "a/b.MOV" is
// one, while in "a.mp4/b" the dot lies before the last slash and so starts no extension.
bool isVideoPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string extension = path.substr(dot + 1);
    // tolower takes no negative values other than EOF, hence the cast to unsigned char.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* video : {"mp4", "webm", "mkv", "mov", "m4v", "avi", "ogv"})
        if (extension == video)
            return true;
    return false;
}

} // namespace primova::video
