// SPDX-License-Identifier: MIT
// primova/rasterizer/scanline.h - the run type, Scanline, and trimScanlines
// at their first path. They live in primova/base/scanline.h, below the shapes
// and pixel kernels that use runs as well as the rasterizer that makes them.
#pragma once

#include <primova/base/scanline.h>
