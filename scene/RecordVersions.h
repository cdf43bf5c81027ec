// File-version tests of the scene records.
#pragma once

#include "fileformat/Bytes.h"

#include <cstdint>

namespace tvx::scene {

// Files older than "0200" nest a group's members in the group's own record and end a material
// record with one more integer. Versions compare as their four digits read little-endian, so the
// last digit weighs most ("0110" is not older).
constexpr bool older_than_0200(uint32_t version) { return version < tvx::fourcc("0200"); }

}  // namespace tvx::scene
