// Test-only plan of the writes a browser delivers a stream in.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tvxtest {

// The sizes of the writes that deliver `total` bytes: `sizes` in turn, the last one repeated,
// each cut to what is left; sizes of 0 count as 1; no sizes deliver everything at once. No writes
// for 0 bytes.
std::vector<size_t> plan_writes(size_t total, std::span<const size_t> sizes);

}  // namespace tvxtest
