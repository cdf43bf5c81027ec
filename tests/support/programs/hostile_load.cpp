// Loads each hostile world (textures, scene objects, animation, Java classes, expressions, events
// and sub-worlds) in a child process of its own and prints its file size, load time, peak resident
// memory and the textures that kept texels (the sound worlds have tvx_hostile_sound_load, which
// also measures their disk):
//   tvx_hostile_load [--limit-as=MiB] [name ...]
// With names, only those fixtures; with --write=DIR, writes the fixture files there instead. The
// worlds whose start classes spin or fork (java_*) are for the host program with --java=jvm, which
// hostile_host_table.sh runs them with; here they only load.
#include "support/world/HostileLoad.h"
#include "support/anim/HostileAnimWorlds.h"
#include "support/scene/HostileSceneWorlds.h"
#include "support/scene/HostileWorlds.h"
#include "support/world/ExpressionWorlds.h"
#include "support/world/HostileEventWorlds.h"
#include "support/world/JavaWorlds.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// The worlds whose start classes hold a core or fork for ever, each carrying its class and the
// classes nested in it; none when the classes were not built.
std::vector<tvxtest::HostileFixture> hostile_java_fixtures() {
    std::vector<tvxtest::HostileFixture> out;
#ifdef TVX_HOSTILE_JAVA_CLASSES
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(TVX_HOSTILE_JAVA_CLASSES) / "hostile";
    const struct {
        const char* world;
        const char* start;
    } kinds[] = {
        {"java_spin_run", "SpinRun"},
        {"java_spin_constructor", "SpinConstructor"},
        {"java_spin_static", "SpinStatic"},
        {"java_fork", "Fork"},
    };
    for (const auto& k : kinds) {
        std::vector<std::string> names;
        std::vector<tvxtest::Bytes> images;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
            const std::string file = e.path().filename().string();
            const std::string stem = e.path().stem().string();
            if (e.path().extension() != ".class" || (stem != k.start && stem.rfind(std::string(k.start) + "$", 0) != 0))
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            names.push_back("hostile/" + stem);
        }
        if (images.empty()) continue;
        std::vector<tvxtest::JavaClassEntry> classes;
        for (size_t i = 0; i < images.size(); ++i) classes.push_back({names[i], images[i]});
        out.push_back({k.world, tvxtest::java_carrying_world(std::string("hostile/") + k.start, classes), 0});
    }
#endif
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<uint64_t> limit;
    std::string write_dir;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--limit-as=", 11) == 0)
            limit = std::strtoull(argv[i] + 11, nullptr, 10);
        else if (std::strncmp(argv[i], "--write=", 8) == 0)
            write_dir = argv[i] + 8;
        else
            names.emplace_back(argv[i]);
    }
    int failures = 0;
    std::printf("%-22s %9s %9s %10s %9s\n", "world", "bytes", "seconds", "peak MiB", "textured");
    std::vector<tvxtest::HostileFixture> fixtures = tvxtest::hostile_fixtures();
    for (std::vector<tvxtest::HostileFixture> more :
         {tvxtest::hostile_scene_fixtures(), tvxtest::hostile_anim_fixtures(), tvxtest::hostile_expression_fixtures(),
          tvxtest::hostile_event_fixtures(), hostile_java_fixtures()})
        fixtures.insert(fixtures.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    for (const tvxtest::HostileFixture& f : fixtures) {
        if (!names.empty() && std::find(names.begin(), names.end(), f.name) == names.end()) continue;
        if (!write_dir.empty()) {
            const std::string path = write_dir + "/" + f.name + ".zo";
            std::FILE* out = std::fopen(path.c_str(), "wb");
            if (!out || std::fwrite(f.file.data(), 1, f.file.size(), out) != f.file.size()) ++failures;
            if (out) std::fclose(out);
            continue;
        }
        const tvxtest::ChildLoad r = tvxtest::load_in_child(f.file, limit);
        std::printf("%-22s %9zu %9.3f %10.1f %5d/%-3d %s\n", f.name.c_str(), f.file.size(), r.seconds,
                    double(r.peak_kib) / 1024.0, r.textures_with_texels, f.textures, r.failure.c_str());
        if (!r.exited_ok) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
