// Runs a fuzz target over every file of its seed corpus folder and of its reproducer folder
// (fuzz/regress/<name>/, crash inputs kept in the tree), so that ctest replays both without
// libFuzzer.
#include "fuzz/support/FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [REPRODUCER_DIR...]\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        // Only the seed corpus must exist: a target without reproducers has no folder for them.
        std::error_code missing;
        if (i > 1 && !fs::is_directory(argv[i], missing)) continue;
        for (const auto& e : fs::directory_iterator(argv[i]))
            if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no inputs in %s\n", argv[1]);
        return 1;
    }
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        if (TvxFuzzOutcome) std::printf("%s: %s\n", f.filename().c_str(), TvxFuzzOutcome());
    }
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}
