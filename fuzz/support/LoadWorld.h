// Shared by the world-loading fuzz targets: a private temporary folder for the files a world
// writes, made once per process, a world that uses it, and the check of its budget when it goes.
#pragma once

#include "scene/WorldBudget.h"
#include "world/core/World.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace tvxfuzz {

// The folder, with its trailing separator. Each input's world removes what it wrote when it is
// destroyed, so the folder stays empty between inputs and goes when the process ends.
inline const std::string& private_folder() {
    // The made folder's name lives in plain storage, which outlives the exit handler.
    static char made[] = "/tmp/tvxfuzz-XXXXXX";
    static const std::string folder = [] {
        if (!mkdtemp(made)) return std::string();
        std::atexit([] { rmdir(made); });
        return std::string(made) + "/";
    }();
    return folder;
}

inline std::unique_ptr<SWworld> fresh_world() {
    auto world = std::make_unique<SWworld>();
    if (!private_folder().empty()) world->tempfiles().settemppath(private_folder().c_str());
    world->setjavapath("java/");
    return world;
}

// Ends an input's world and checks its budget: no pool past its limit, and every share given
// back once the world has gone (a holder that keeps its share after its memory went would shrink
// the budget of every later world). Either fault stops the fuzzer on the input.
inline void end_world(std::unique_ptr<SWworld>& world) {
    if (!world) return;
    const std::shared_ptr<tvx::scene::WorldBudget> budget = world->getbudget();
    world.reset();
    if (!budget) return;
    for (int p = 0; p < tvx::scene::WorldBudget::kPools; ++p) {
        const auto pool = tvx::scene::WorldBudget::Pool(p);
        if (budget->Used(pool) > budget->Limit(pool)) __builtin_trap();
        if (pool == tvx::scene::WorldBudget::Pool::kMemory && budget->Used(pool) != 0) __builtin_trap();
    }
}

}  // namespace tvxfuzz
