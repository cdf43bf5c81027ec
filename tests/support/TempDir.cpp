// Test-only private temporary folder.
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tvxtest {

// Makes a uniquely named folder; mkdtemp writes the final name into the pattern itself, so the
// path is taken from it afterwards. The trailing slash lets read() simply append a file name.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tvxtest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> TempDir::read(const std::string& name, bool* found) const {
    std::ifstream in(path_ + name, std::ios::binary);
    // Set before the early return, so an empty file (true) can be told from one that cannot be
    // opened (false).
    if (found) *found = bool(in);
    if (!in) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tvxtest
