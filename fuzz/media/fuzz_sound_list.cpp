// Fuzz target of the sound records: the first byte picks the interactivity block's sound list
// ("7401"/"7402" entries, 0) or a "7403" sound container attached to the world's tree before its
// record is read (1); the rest is the payload. The world has a private temporary folder. The sound
// list must stay consistent, every file must lie directly inside the folder, and destroying the
// world must leave the folder empty.
#include "fuzz/support/FramedRecord.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/SoundFolder.h"

#include "fileformat/records/PersistenceBase.h"
#include "media/Sound.h"
#include "scene/Object.h"
#include "world/core/World.h"
#include "world/core/WorldEntries.h"

#include <cstdlib>

namespace {

void check(SWworld& world) {
    CTvx_Sounds* sounds = world.getsounds();
    int32_t n = 0;
    for (CTvx_Sound* s = sounds->GetFirst(); s; s = s->GetNext()) {
        if (++n > 1000000 || s->GetSoundGroup() != sounds) std::abort();
        if (s->GetFilename() && !tvxfuzz::inside_sound_folder(s->GetFilename())) std::abort();
        for (CTvx_Sound* t = s->GetNext(); t && n < 2000; t = t->GetNext())
            if (t == s) std::abort();  // listed twice
    }
    for (const SWlistnode* f = world.tempfiles().getfilestoremove()->getfirst(); f; f = f->next)
        if (!tvxfuzz::inside_sound_folder(static_cast<const TRemoveFileNode*>(f)->path.get())) std::abort();
    if (sounds->GetFirstPlaying()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 64u * 1024u) return 0;
    {
        SWworld world;
        world.tempfiles().settemppath(tvxfuzz::sound_folder().c_str());
        if (data[0] % 2 == 0) {
            tvxfuzz::load_framed(world.getsounds(), data + 1, size - 1, 300);
        } else {
            auto* sound = static_cast<CTvx_Sound*>(
                static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tvx::fourcc("7403"))));
            world.getobj()->AddChild(sound);
            tvxfuzz::load_framed(sound, data + 1, size - 1, 300);
        }
        check(world);
        // The sounds that were queued are made ready (their headers read); nothing plays.
        world.soundruntime().runsoundqueues();
        check(world);
    }
    tvxfuzz::expect_sound_folder_empty();
    return 0;
}
