// Writes the seed corpus of every fuzz target into OUT_DIR/<target>/.
#include "fuzz/seeds/Seeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace tvxseeds {

// Gathers seed generators while statics initialise, then runs each with a callback that writes
// every input to a numbered file in its target's directory. The list is a function-local static,
// so it exists before the first registration in whatever order the seed files initialise.
std::vector<std::pair<std::string, Generator>>& registry() {
    static std::vector<std::pair<std::string, Generator>> r;
    return r;
}

Registration::Registration(const char* target, Generator g) { registry().emplace_back(target, g); }

}  // namespace tvxseeds

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    for (auto& [name, gen] : tvxseeds::registry()) {
        fs::path dir = fs::path(argv[1]) / name;
        fs::create_directories(dir);
        // Numbering restarts per entry, so two entries sharing a name would overwrite each other's
        // files.
        int n = 0;
        gen([&](const tvxtest::Bytes& b) {
            char file[32];
            std::snprintf(file, sizeof file, "seed-%03d", n++);
            std::ofstream(dir / file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        });
    }
    return 0;
}
