// Shared by the world-loading fuzz targets: a private temporary folder for the files a world
// writes, made once per process, and a world that uses it.
#pragma once

#include "world/World.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace tvxfuzz {

// The folder, with its trailing separator. Each input's world removes what it wrote when it is
// destroyed, so the folder stays empty between inputs.
inline const std::string& private_folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/tvxfuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return made ? std::string(made) + "/" : std::string();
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
