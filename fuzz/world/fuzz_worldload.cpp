// Fuzz target of whole world files loaded into a fresh world: a download begins, the loader
// reads the file (scene records, animation header, interactivity block) through the world's
// container link, and the world is destroyed afterwards with its twins and its written files.
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/LoadOutcome.h"
#include "fuzz/support/LoadWorld.h"
#include "fuzz/support/MemoryLimits.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/io/Stream.h"
#include "scene/Object.h"
#include "world/core/WorldLookups.h"

namespace {

constexpr size_t kMaxInput = 128 * 1024;

}  // namespace

extern "C" const char* TvxFuzzOutcome() { return tvxfuzz::g_load_outcome; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::snprintf(tvxfuzz::g_load_outcome, sizeof tvxfuzz::g_load_outcome, "not loaded");
    if (size > kMaxInput) return 0;
    std::unique_ptr<SWworld> world = tvxfuzz::fresh_world();
    world->begindownload(tvx::fourcc("0940"));
    CTvx_Stream pipe;
    if (size > 0) pipe.WriteBuffer(reinterpret_cast<const char*>(data), int32_t(size));
    pipe.SetEof(true);
    world->getobj()->Load(&pipe, tvx::fourcc("0940"), tvx::fourcc("TvxF"));
    tvxfuzz::keep_load_outcome(*world->getobj());
    BuildMaterialManagerStuff(world.get(), world->getobj());
    int32_t version = 0;
    world->getobjanimversion(&version);
    world->checkloadcallback();
    tvxfuzz::end_world(world);
    return 0;
}
