// Golden frames: a whole picture kept as a table of row-band checksums beside the test that draws
// it, compared exactly, so that a change anywhere in the pixel path shows. The pictures' key
// pixels are checked independently by their tests; the table only guards against change.
//
// A table is regenerated only for a stated reason (a deliberate change of the pixels, named in the
// commit that carries the new table): run the test with TVX_GOLDEN_REGENERATE=1 in the
// environment; it writes the table next to this header and fails, so that no run passes by it.
#pragma once

#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tvxtest {

// Rows per checksum band: small enough to say where a change is, few enough to keep tables short.
constexpr int32_t kGoldenBandRows = 8;

// 64-bit FNV-1a over the pixels' 32-bit values, low byte first.
inline uint64_t fnv1a_pixels(const uint32_t* p, size_t n) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < n; ++i)
        for (int b = 0; b < 4; ++b) {
            h ^= (p[i] >> (8 * b)) & 0xFFu;
            h *= 0x100000001B3ull;
        }
    return h;
}

// The table of a width x height picture: a size line, then one checksum per band of rows.
inline std::string golden_table(const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    std::ostringstream out;
    out << "size " << width << ' ' << height << " band " << kGoldenBandRows << '\n';
    for (int32_t y = 0; y < height; y += kGoldenBandRows) {
        const int32_t rows = std::min(kGoldenBandRows, height - y);
        char line[40];
        std::snprintf(line, sizeof line, "%016llx\n",
                      static_cast<unsigned long long>(
                          fnv1a_pixels(pixels.data() + size_t(y) * size_t(width), size_t(rows) * size_t(width))));
        out << line;
    }
    return out.str();
}

inline std::filesystem::path golden_path(const std::string& name) {
    return std::filesystem::path(tvxtest::test_source_dir()) / "render" / "golden" / (name + ".golden");
}

// Compares the picture with the committed table `name`.golden; lines starting with '#' in the
// file are comments (why the picture looks as it does, when it was last regenerated and why).
inline ::testing::AssertionResult matches_golden(const std::string& name, const std::vector<uint32_t>& pixels,
                                                 int32_t width, int32_t height) {
    if (pixels.size() != size_t(width) * size_t(height))
        return ::testing::AssertionFailure() << "picture has " << pixels.size() << " pixels, not " << width << " x "
                                             << height;
    const std::string actual = golden_table(pixels, width, height);
    const std::filesystem::path path = golden_path(name);
    if (std::getenv("TVX_GOLDEN_REGENERATE") != nullptr) {
        std::string comments;
        if (std::ifstream old(path); old) {
            for (std::string line; std::getline(old, line);)
                if (line.rfind('#', 0) == 0) comments += line + '\n';
        }
        std::ofstream(path) << comments << actual;
        return ::testing::AssertionFailure() << "regenerated " << path << ": commit it with the reason";
    }
    std::ifstream in(path);
    if (!in) return ::testing::AssertionFailure() << "no golden table " << path;
    std::string expected;
    for (std::string line; std::getline(in, line);)
        if (line.rfind('#', 0) != 0) expected += line + '\n';
    if (expected == actual) return ::testing::AssertionSuccess();
    // Name the bands that changed, so that a reader knows where to look.
    std::istringstream e(expected), a(actual);
    std::string el, al;
    std::getline(e, el);
    std::getline(a, al);
    if (el != al) return ::testing::AssertionFailure() << "golden " << name << ": " << el << " but drawn " << al;
    std::ostringstream bands;
    for (int32_t band = 0; std::getline(a, al); ++band) {
        if (!std::getline(e, el)) el.clear();
        if (el != al) bands << " rows " << band * kGoldenBandRows << "-" << band * kGoldenBandRows + kGoldenBandRows - 1;
    }
    return ::testing::AssertionFailure() << "golden " << name << " differs in" << bands.str();
}

}  // namespace tvxtest
