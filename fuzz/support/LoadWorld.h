// Shared by the world-loading fuzz targets: a private temporary folder for the files a world
// writes, made once per process, and a world that uses it.
#pragma once

#include "world/core/World.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace tvxfuzz {

// The folder, with its trailing separator. Each input's world removes what it wrote when it is
// destroyed, so the folder stays empty between inputs and goes when the process ends.
inline const std::string& private_folder() {
    // The made folder's name lives in plain storage, which outlives the exit handler.
    static char made[] = "/tmp/tvxfuzz-XXXXXX";
    static const std::string folder = [] {
        if (!mkdtemp(made)) return std::string();
        std::atexit([] { rmdir(made); });
        return std::string(made) + "/";
    }();
    return folder;
}

inline std::unique_ptr<SWworld> fresh_world() {
    auto world = std::make_unique<SWworld>();
    if (!private_folder().empty()) world->settemppath(private_folder().c_str());
    world->setjavapath("java/");
    return world;
}

}  // namespace tvxfuzz
