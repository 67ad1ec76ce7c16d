// SPDX-License-Identifier: MIT
// primova/bitmap/rgba.h - the colour type, rgba, at its first path. It lives
// in primova/base/rgba.h, below every part of the library that uses it.
#pragma once

#include <primova/base/rgba.h>
