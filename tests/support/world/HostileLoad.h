// Test-only loading of a whole world file as the plug-in loads one (a download into a fresh world,
// then the material set-up), in this process or in a child process whose peak memory and time
// are measured.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SWworld;

namespace tvxtest {

// What a loaded world's materials 1 .. n ended up with.
struct MaterialOutcome {
    bool found = false;             // the material of that id exists
    bool textured = false;          // a texture with texels is attached
    uint32_t diffuse_word = 0;      // the material's colour word once initialised
};

struct HostileLoadResult {
    int32_t status = 0;                  // the world root's load status
    int textures = 0;                    // textures in the texture group
    int textures_with_texels = 0;
    std::vector<MaterialOutcome> materials;
};

// Hands `file` whole to `world`'s download, as one stream that ends with it; the root's load status.
int32_t download_world(SWworld& world, const Bytes& file);

// Loads `file` into a fresh world and looks at materials 1 .. `materials`.
HostileLoadResult load_hostile(const Bytes& file, int materials);

struct ChildLoad {
    bool exited_ok = false;   // the child loaded the world and exited with 0
    double seconds = 0;       // wall time of the load in the child
    uint64_t peak_kib = 0;    // the child's peak resident memory
    int textures_with_texels = 0;
    std::string failure;      // how the child ended otherwise
};

// Loads `file` in a forked child, under an address-space limit when one is given (MiB).
ChildLoad load_in_child(const Bytes& file, std::optional<uint64_t> address_space_mib = std::nullopt);

}  // namespace tvxtest
