// File-version tests of the scene records.
#pragma once

#include "fileformat/records/Records.h"

#include <cstdint>

namespace tvx::scene {

// Files older than "0200" nest a group's members in the group's own record and end a material
// record with one more integer. Versions compare as their four digits read little-endian, so the
// last digit weighs most ("0110" is not older).
constexpr bool older_than_0200(uint32_t version) { return version < tvx::records::kVersion0200; }

}  // namespace tvx::scene

namespace tvx::scene {

// The four version digits of a file read back as a decimal number ("0501" gives 501), as the
// loaders of movable nodes compare them; reading stops at the first byte that is not a digit.
constexpr uint32_t decimal_version(uint32_t version) {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t c = (version >> (8 * i)) & 0xFF;
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Movable meshes read sub-records from 501 on; cameras read them above 500.
constexpr uint32_t kFirstMovableSubRecords = 501;

}  // namespace tvx::scene
