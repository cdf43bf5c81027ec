// A private temporary folder for the sound fuzz targets, made once per process: every world a
// target makes writes its sound files there, and destroying the world must leave it empty again.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tvxfuzz {

// The folder's path with a trailing '/'. It goes when the process ends: each input's world leaves
// it empty, so a run leaves nothing behind.
inline const std::string& sound_folder() {
    // The made folder's name lives in plain storage, which outlives the exit handler.
    static char made[] = "/tmp/tvxfuzz-sound-XXXXXX";
    static const std::string path = [] {
        if (!mkdtemp(made)) std::abort();
        std::atexit([] { rmdir(made); });
        return std::string(made) + "/";
    }();
    return path;
}

// Whether a path names a file directly inside the folder (no further folder, not the folder).
inline bool inside_sound_folder(const char* path) {
    const std::string& folder = sound_folder();
    if (!path || std::strncmp(path, folder.c_str(), folder.size()) != 0) return false;
    const char* base = path + folder.size();
    return *base && !std::strchr(base, '/') && std::strcmp(base, ".") != 0 && std::strcmp(base, "..") != 0;
}

// Aborts when anything is left in the folder.
inline void expect_sound_folder_empty() {
    DIR* d = opendir(sound_folder().c_str());
    if (!d) std::abort();
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        std::fprintf(stderr, "left behind: %s\n", e->d_name);
        std::abort();
    }
    closedir(d);
}

}  // namespace tvxfuzz
