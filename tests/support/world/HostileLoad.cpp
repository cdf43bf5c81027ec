// Test-only hostile world loading, in process and in a measured child.
#include "support/world/HostileLoad.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/io/Stream.h"
#include "scene/materials/Material.h"
#include "scene/Object.h"
#include "scene/textures/Texture.h"
#include "scene/textures/TextureContainer.h"
#include "world/core/World.h"
#include "world/core/WorldLookups.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tvxtest {

// Feeds a world file held in memory to a fresh world and reports what came of it. load_hostile
// passes the bytes through download_world, sets up materials, initialises the root and then counts
// textures and inspects materials. load_in_child runs that same load in a forked process, so a
// crash or an exhausted address space ends the child and not the tests. Its result joins three
// sources: a report sent over a pipe, the exit status, and the resource usage from wait4.
int32_t download_world(SWworld& world, const Bytes& file) {
    world.begindownload(tvx::fourcc("0940"));
    CTvx_Stream pipe;
    if (!file.empty()) pipe.WriteBuffer(reinterpret_cast<const char*>(file.data()), int32_t(file.size()));
    pipe.SetEof(true);
    return world.getobj()->Load(&pipe, tvx::fourcc("0940"), tvx::fourcc("TvxF"));
}

HostileLoadResult load_hostile(const Bytes& file, int materials) {
    HostileLoadResult out;
    auto world = std::make_unique<SWworld>();
    out.status = download_world(*world, file);
    CTvx_Object* root = world->getobj();
    BuildMaterialManagerStuff(world.get(), root);
    root->Init();
    if (CTvx_TextureContainer* group = root->GetTextureGroup())
        for (CTvx_Container* c = group->GetChild(); c; c = c->GetNext())
            if (auto* t = dynamic_cast<CTvx_Texture*>(c)) {
                ++out.textures;
                if (t->Get32Bit()) ++out.textures_with_texels;
            }
    // Material ids start at 1, so the outcome of id n sits at index n - 1; with 0 materials the
    // loop does not run, which is how load_in_child calls it.
    for (int id = 1; id <= materials; ++id) {
        MaterialOutcome m;
        if (CTvx_Material* material = root->GetMaterial(id)) {
            m.found = true;
            m.textured = material->GetAttachedTexture() != nullptr;
            material->InitOnNeed();
            m.diffuse_word = material->GetDiffCol32();
        }
        out.materials.push_back(m);
    }
    return out;
}

namespace {

// Crosses the pipe as raw bytes, so it must stay free of pointers and owning members such as
// strings.
struct ChildReport {
    double seconds;
    int32_t textures_with_texels;
};

}  // namespace

ChildLoad load_in_child(const Bytes& file, std::optional<uint64_t> address_space_mib) {
    ChildLoad out;
    int fds[2];
    if (pipe(fds) != 0) {
        out.failure = "no pipe";
        return out;
    }
    // Output still buffered here would be copied into the child and printed a second time by the
    // child's own flush.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        out.failure = "no fork";
        return out;
    }
    if (pid == 0) {
        close(fds[0]);
        // Set after the fork, so the limit binds the child alone. MiB become bytes by the shift:
        // 64 << 20 is 67108864.
        if (address_space_mib) {
            const rlimit limit{*address_space_mib << 20, *address_space_mib << 20};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        }
        const auto start = std::chrono::steady_clock::now();
        const HostileLoadResult r = load_hostile(file, 0);
        const ChildReport report{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                                 r.textures_with_texels};
        const bool written = write(fds[1], &report, sizeof report) == ssize_t(sizeof report);
        std::fflush(nullptr);
        // _exit skips the exit handlers and static destructors inherited from the parent.
        _exit(written && r.status >= 0 ? 0 : 2);
    }
    // The parent's copy of the write end must go first, or the read below would wait forever on a
    // child that died without reporting.
    close(fds[1]);
    ChildReport report{};
    const bool got = read(fds[0], &report, sizeof report) == ssize_t(sizeof report);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        out.failure = "lost the child";
        return out;
    }
    out.peak_kib = uint64_t(usage.ru_maxrss);
    out.exited_ok = got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // A child whose load status was negative exits with 2 but has sent its report, so its time and
    // count are kept.
    if (got) {
        out.seconds = report.seconds;
        out.textures_with_texels = report.textures_with_texels;
    }
    if (!out.exited_ok)
        out.failure = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                          : "exit " + std::to_string(WEXITSTATUS(status));
    return out;
}

}  // namespace tvxtest
