// SPDX-License-Identifier: MIT
// loadedbackend.cpp - the video table of the tool: FFmpeg's code is a module
// (libprimova-video.so) loaded on first use, so that runs on still pictures
// never load FFmpeg's libraries.
//
// The module is looked for where an install puts it, relative to the
// running program (PRIMOVA_VIDEO_MODULE_INSTALLED), then where the build
// made it (PRIMOVA_VIDEO_MODULE_BUILT).
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "backend_p.h"

namespace primova::video::detail {
namespace {

#ifdef PRIMOVA_VIDEO_MODULE_BUILT
// The folder of the running program, with its slash; empty if unknown.
std::string programFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string program(path, std::size_t(length));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

struct Loaded {
    const Backend* table = nullptr;
    std::string why;
};

Loaded load()
{
    Loaded loaded;
    std::string error;
    for (const std::string& path :
         {programFolder() + PRIMOVA_VIDEO_MODULE_INSTALLED, std::string(PRIMOVA_VIDEO_MODULE_BUILT)}) {
        if (access(path.c_str(), F_OK) != 0)
            continue;
        // Kept for the life of the process: its encoders and readers may
        // live until exit.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            error = dlerror();
            continue;
        }
        using Entry = const Backend* (*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(module, "primova_video_backend"));
        if (!entry) {
            error = dlerror();
            continue;
        }
        loaded.table = entry();
        return loaded;
    }
    loaded.why = "this primova's video support cannot be loaded (" +
                 (error.empty() ? std::string("libprimova-video.so is not installed") : error) + ")";
    return loaded;
}
#endif

} // namespace

const Backend* backend(std::string& why)
{
#ifdef PRIMOVA_VIDEO_MODULE_BUILT
    static const Loaded loaded = load();
    why = loaded.why;
    return loaded.table;
#else
    why = noVideo;
    return nullptr;
#endif
}

} // namespace primova::video::detail
