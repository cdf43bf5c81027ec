// Test-only private folder under the system's temporary directory, removed with its contents
// when the object goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvxtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's path with a trailing '/', as the world takes its temporary folder.
    const std::string& path() const { return path_; }
    // The names of the files in the folder, sorted.
    std::vector<std::string> files() const;
    // A file's contents; nullopt-like empty with `found` false when it does not exist.
    std::vector<uint8_t> read(const std::string& name, bool* found = nullptr) const;

private:
    std::string path_;
};

}  // namespace tvxtest
