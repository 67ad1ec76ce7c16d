// SPDX-License-Identifier: MIT
// rawimage.cpp - the test photos for builds without libpng: each PNG of
// tests/data was decoded beforehand by the native loader (decodepixels.cpp)
// into PRIMOVA_PIXELS_DIR/<name>.pam, so the pixels are exactly the native ones.
#include "pamimage.h"
#include "testimage.h"

namespace primova_test {

Image loadPng(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return readPam(std::string(PRIMOVA_PIXELS_DIR) + "/" + name + ".pam");
}

} // namespace primova_test
