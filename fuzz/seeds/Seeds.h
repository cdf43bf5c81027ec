// Seed corpora for the fuzz targets, written by the test world writer. Each seeds_*.cpp file
// registers one generator per target with TVX_SEEDS(name) { ... add(bytes); ... }.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <functional>
#include <string>
#include <vector>

namespace tvxseeds {

using Add = std::function<void(const tvxtest::Bytes&)>;
using Generator = void (*)(const Add&);

struct Registration {
    Registration(const char* target, Generator g);
};

std::vector<std::pair<std::string, Generator>>& registry();

}  // namespace tvxseeds

#define TVX_SEEDS(target)                                                             \
    static void tvx_seeds_##target(const tvxseeds::Add& add);                         \
    static tvxseeds::Registration tvx_seeds_reg_##target(#target, tvx_seeds_##target); \
    static void tvx_seeds_##target(const tvxseeds::Add& add)
