// SPDX-License-Identifier: MIT
// version.cpp - the version of the loaded library.
#include <primova/version.h>

namespace primova {

const char* versionString()
{
    return PRIMOVA_VERSION_STRING;
}

} // namespace primova
