// Writes the sample world that `./build.sh show` opens.
#include "support/SampleWorld.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.zo\n", argv[0]);
        return 1;
    }
    const tvxtest::Bytes world = tvxtest::sample_world();
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(world.data(), 1, world.size(), out) == world.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
