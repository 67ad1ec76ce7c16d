// SPDX-License-Identifier: MIT
// video.h - clips from Python: primova.approximate_video's frames, read and
// searched by the library's clip search (primova/video/clipsearch.h).
#pragma once

#include <pybind11/pybind11.h>

namespace primovapy {

// _VideoFrames, the iterator behind primova.approximate_video, and
// VIDEO_SUPPORTED.
void registerVideo(pybind11::module_& m);

} // namespace primovapy
