// Seed corpora for the fuzz targets, written by the test world writer. Each seeds_*.cpp file
// registers one generator per target with TVX_SEEDS(name) { ... add(bytes); ... }.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace tvxseeds {

using Add = std::function<void(const tvxtest::Bytes&)>;
using Generator = void (*)(const Add&);

struct Registration {
    Registration(const char* target, Generator g);
};

std::vector<std::pair<std::string, Generator>>& registry();

// `head` and then `rest`, sized once and copied into (gcc's bounds analysis at -O2 misreads an
// insert at the end of a vector of a byte or two).
inline tvxtest::Bytes joined(std::initializer_list<uint8_t> head, std::span<const uint8_t> rest) {
    tvxtest::Bytes out(head.size() + rest.size());
    std::copy(rest.begin(), rest.end(), std::copy(head.begin(), head.end(), out.begin()));
    return out;
}

}  // namespace tvxseeds

#define TVX_SEEDS(target)                                                             \
    static void tvx_seeds_##target(const tvxseeds::Add& add);                         \
    static tvxseeds::Registration tvx_seeds_reg_##target(#target, tvx_seeds_##target); \
    static void tvx_seeds_##target(const tvxseeds::Add& add)
