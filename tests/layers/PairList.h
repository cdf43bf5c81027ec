// The known-lists of the layer tests: one pair of words a line ("file class", "from to",
// "file namespace"), '#' starting a comment.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace tvxtest::layers {

inline std::set<std::pair<std::string, std::string>> read_pairs(const std::filesystem::path& list) {
    std::set<std::pair<std::string, std::string>> pairs;
    std::ifstream in(list);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string first, second;
        if (fields >> first >> second) pairs.insert({first, second});
    }
    return pairs;
}

}  // namespace tvxtest::layers
