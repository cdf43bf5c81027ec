// Helpers of the host tests: a scratch directory, the combined log of host and test plug-in,
// PNG read-back and the check that a private X server is gone.
#pragma once

#include "support/ScratchDir.h"

#include <png.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tvxtest {

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(read_text(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Index of the first line that starts with `prefix` at or after `from`, or -1.
inline int find_line(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
    for (size_t i = size_t(from < 0 ? 0 : from); i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return int(i);
    return -1;
}

inline int count_lines(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const auto& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// The numbers after "key=" in the lines that start with `prefix`, in order.
inline std::vector<long long> values_of(const std::vector<std::string>& lines, const std::string& prefix,
                                        const std::string& key) {
    std::vector<long long> values;
    for (const auto& l : lines) {
        if (l.rfind(prefix, 0) != 0) continue;
        const auto at = l.find(" " + key + "=");
        if (at != std::string::npos) values.push_back(std::atoll(l.c_str() + at + key.size() + 2));
    }
    return values;
}

// The process id of the private server that a log names, or -1.
inline pid_t server_pid_in(const std::vector<std::string>& lines) {
    const int i = find_line(lines, "Xvfb started pid=");
    return i < 0 ? -1 : pid_t(std::atol(lines[size_t(i)].c_str() + 17));
}

// Whether no process of that id is left (neither running nor a zombie).
inline bool process_gone(pid_t pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

struct Rgb {
    int r, g, b;
};

// Reads an 8-bit RGB PNG; answers false for anything else.
inline bool read_png(const std::string& path, int& width, int& height, std::vector<Rgb>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return false;
    width = int(image.width);
    height = int(image.height);
    pixels.clear();
    for (size_t i = 0; i + 2 < buffer.size(); i += 3) pixels.push_back({buffer[i], buffer[i + 1], buffer[i + 2]});
    return true;
}

}  // namespace tvxtest
