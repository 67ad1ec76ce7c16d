// SPDX-License-Identifier: MIT
// primova/bitmap/bitmap.h - the image view, Bitmap, at its first path. It
// lives in primova/base/bitmap.h, below every part of the library that uses it.
#pragma once

#include <primova/base/bitmap.h>
