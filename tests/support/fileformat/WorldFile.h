// Test-only assembly of whole world files: clear header, preamble and scrambled body, with the
// faults tests need (wrong magic or version, truncation, an unscrambled body).
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tvxtest {

// Scrambles (or descrambles: it is its own inverse) a body with the keystream seeded by `seed`.
// Each byte first steps the state, then is XORed with the low 8 bits of the new state.
Bytes scramble(std::span<const uint8_t> body, uint32_t seed);

// One keystream step, written out here independently of the reader.
uint32_t keystream_step(uint32_t state);

struct WorldFileOptions {
    std::string magic = "TvxF";               // four characters
    std::string version = "0300";             // four ASCII digits
    uint32_t seed = 0x1234567u;
    uint32_t spare = 0;                       // the preamble word the viewer ignores
    std::optional<int32_t> total_length;      // default: the file's size in bytes
    bool scrambled = true;                    // false: body stored as is (unit tests only)
    std::optional<size_t> truncate_at;        // cut the finished file after this many bytes
};

// Clear header (magic and version), preamble (seed, spare word, total length), scrambled body.
Bytes world_file(std::span<const uint8_t> body, const WorldFileOptions& options = {});

}  // namespace tvxtest
