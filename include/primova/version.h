// SPDX-License-Identifier: MIT
// primova/version.h - the library's version.
#pragma once

#define PRIMOVA_VERSION_MAJOR 1
#define PRIMOVA_VERSION_MINOR 0
#define PRIMOVA_VERSION_PATCH 0
#define PRIMOVA_VERSION_STRING "1.0.0"

#include <primova/export.h>

namespace primova {
// The version of the library actually loaded, "1.0.0".
PRIMOVA_API const char* versionString();
} // namespace primova
