// Writes the sample world that `./build.sh show` opens, with the Java start class when its class
// file is given; or, with --readme, the world that the README's Java example runs on.
#include "support/world/SampleWorld.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

void usage(FILE* to, const char* program) {
    std::fprintf(to, "usage: %s FILE.zo [START.class]\n       %s --readme FILE.zo\n", program, program);
}

}  // namespace

int main(int argc, char** argv) {
    // Asked for help, it says how it is used rather than writing a world under that name.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout, argv[0]);
        return 0;
    }
    const bool readme = argc == 3 && std::strcmp(argv[1], "--readme") == 0;
    // Any other word starting with '-' where the file belongs is a mistake, not a file name.
    const bool option_as_file = !readme && argc >= 2 && argv[1][0] == '-';
    if (option_as_file || (!readme && argc != 2 && argc != 3)) {
        usage(stderr, argv[0]);
        return 1;
    }
    const char* path = readme ? argv[2] : argv[1];
    std::vector<uint8_t> start_class;
    if (!readme && argc == 3) {
        std::ifstream in(argv[2], std::ios::binary);
        start_class.assign(std::istreambuf_iterator<char>(in), {});
        if (!in.good() && !in.eof()) start_class.clear();
        if (start_class.empty()) {
            std::fprintf(stderr, "%s: no class file\n", argv[2]);
            return 1;
        }
    }
    const tvxtest::Bytes world = readme ? tvxtest::readme_example_world() : tvxtest::sample_world(start_class);
    FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::perror(path);
        return 1;
    }
    const bool written = std::fwrite(world.data(), 1, world.size(), out) == world.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(path);
        return 1;
    }
    return 0;
}
