// Fuzz target of whole "7499" records through the raw sound codec into a private temporary
// folder: files only directly inside it, and every one of them registered for removal.
#include "fuzz/FramedRecord.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/SoundFolder.h"

#include "media/Sound.h"
#include "media/SoundCodecs.h"
#include "world/World.h"
#include "world/WorldEntries.h"

#include <cstdlib>

namespace {

// The codec behind the registry's interface: Load(file, target, extra).
struct Record {
    CTvx_Sound* sound;
    SWcodec* codec;
    bool Load(CTvx_HunkFile* file) { return codec->Load(file, SWcodecTarget::for_sound(sound), nullptr); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256u * 1024u) return 0;
    // One world for the whole run: making a world costs far more than reading a record. After
    // each input its files are removed as the world's end would remove them, and its sound goes.
    static SWworld* world = [] {
        auto* w = new SWworld();
        w->settemppath(tvxfuzz::sound_folder().c_str());
        return w;
    }();
    auto* sound = new CTvx_Sound();
    world->getsounds()->Add(sound);
    Record record{sound, world->getcodecs()->getcodecbyid(tvx::fourcc("7499"))};
    if (!record.codec) std::abort();
    tvxfuzz::load_framed(&record, data, size, 300);
    if (sound->GetFilename() && !tvxfuzz::inside_sound_folder(sound->GetFilename())) std::abort();
    for (const SWlistnode* f = world->getfilestoremove()->getfirst(); f; f = f->next)
        if (!tvxfuzz::inside_sound_folder(static_cast<const TRemoveFileNode*>(f)->path.get())) std::abort();
    world->cleanfilestoremove();
    while (const SWlistnode* f = world->getfilestoremove()->getfirst())
        world->removefiletoremove(static_cast<const TRemoveFileNode*>(f)->path.get());
    world->getsounds()->KillNode(sound);
    tvxfuzz::expect_sound_folder_empty();
    return 0;
}
