// Loads each hostile sound world in a child process of its own, with a temporary folder of its
// own, and prints its file size, the load's time, the most its folder held and what it held once
// the world had gone:
//   tvx_hostile_sound_load [--unbounded] [--cap=SECONDS] [--write=DIR] [name ...]
// With --write=DIR, writes the fixture files there instead.
// --unbounded gives each world a disk pool without limit (the viewer as it was before the pool);
// a load still running after the cap (default 60 s) is killed and said to be stopped.
#include "fileformat/io/Bytes.h"
#include "fileformat/io/Stream.h"
#include "scene/Limits.h"
#include "scene/Object.h"
#include "support/media/HostileSoundWorlds.h"
#include "world/core/World.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

void load(const tvxtest::Bytes& file, const std::string& folder, bool unbounded) {
    auto world = std::make_unique<SWworld>();
    world->tempfiles().settemppath(folder.c_str());
    if (unbounded)
        world->getobj()->SetBudget(std::make_shared<tvx::scene::WorldBudget>(
            tvx::scene::kWorldMemoryBytes, tvx::scene::kWorldProceduralTexels, UINT64_MAX));
    world->begindownload(tvx::fourcc("0940"));
    CTvx_Stream pipe;
    pipe.WriteBuffer(reinterpret_cast<const char*>(file.data()), int32_t(file.size()));
    pipe.SetEof(true);
    world->getobj()->Load(&pipe, tvx::fourcc("0940"), tvx::fourcc("TvxF"));
}

}  // namespace

int main(int argc, char** argv) {
    bool unbounded = false;
    double cap = 60;
    std::string write_dir;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write=", 8) == 0)
            write_dir = argv[i] + 8;
        else if (std::strcmp(argv[i], "--unbounded") == 0)
            unbounded = true;
        else if (std::strncmp(argv[i], "--cap=", 6) == 0)
            cap = std::atof(argv[i] + 6);
        else
            names.emplace_back(argv[i]);
    }
    const char* base = std::getenv("TMPDIR");
    const std::string root = std::string(base && *base ? base : "/tmp") + "/";
    std::printf("%-22s %9s %9s %14s %12s\n", "world", "bytes", "seconds", "peak disk", "disk after");
    int failures = 0;
    for (const tvxtest::HostileFixture& f : tvxtest::hostile_sound_fixtures()) {
        if (!names.empty() && std::find(names.begin(), names.end(), f.name) == names.end()) continue;
        if (!write_dir.empty()) {
            std::FILE* out = std::fopen((write_dir + "/" + f.name + ".zo").c_str(), "wb");
            if (!out || std::fwrite(f.file.data(), 1, f.file.size(), out) != f.file.size()) ++failures;
            if (out) std::fclose(out);
            continue;
        }
        std::string folder = root + "tvxsoundXXXXXX";
        if (!mkdtemp(folder.data())) return 2;
        folder += "/";
        std::fflush(nullptr);
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            load(f.file, folder, unbounded);
            _exit(0);  // the world has gone, and with it its files
        }
        uint64_t peak = 0;
        bool stopped = false;
        int status = 0;
        for (;;) {
            peak = std::max(peak, tvxtest::folder_bytes(folder));
            if (waitpid(pid, &status, WNOHANG) == pid) break;
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > cap) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                stopped = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uint64_t after = tvxtest::folder_bytes(folder);
        std::printf("%-22s %9zu %8.2f%s %11.1f MiB %8.1f MiB %s\n", f.name.c_str(), f.file.size(), seconds,
                    stopped ? "+" : " ", double(peak) / 1048576.0, double(after) / 1048576.0,
                    stopped ? "(stopped)" : (WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "(failed)"));
        std::fflush(stdout);
        if (!stopped && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) ++failures;
        std::filesystem::remove_all(folder);
    }
    return failures == 0 ? 0 : 1;
}
