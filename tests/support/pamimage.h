// SPDX-License-Identifier: MIT
// pamimage.h - RGBA pixels in a PAM file (Netpbm's P7), the undecoded form in
// which builds without a PNG decoder (WebAssembly) get the test photos.
#pragma once

#include <string>

#include "testimage.h"

namespace primova_test {

// Throws std::runtime_error when the file cannot be read or is not an 8-bit
// four-channel PAM.
Image readPam(const std::string& path);
void writePam(const std::string& path, const Image& image);

} // namespace primova_test
