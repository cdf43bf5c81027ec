// Test-only writer of the trackball's own channel records: the parameters "7443" and the
// exclusive flag "7472". It never calls product code.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <array>
#include <cstdint>

namespace tvxtest {

// "7443": duration and friction as doubles, three button modes, six speeds, two flags.
struct TrackballParams {
    double duration = 1000.0;
    double friction = 2000.0;
    std::array<uint8_t, 3> modes{3, 6, 7};
    std::array<float, 6> speeds{100, 100, 100, 100, 100, 100};
    int8_t spin_enabled = 1;
    int8_t keep_translation = 0;
};

Bytes trackball_params_body(const TrackballParams& p);
Bytes trackball_exclusive_body(int8_t exclusive);

}  // namespace tvxtest
