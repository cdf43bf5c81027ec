// The shared body of the coded sound record fuzz targets: one record of a given codec id read by
// its codec into a world whose temporary folder is private to the run. The drivers must end, and
// the only files are directly inside the folder, each registered for removal; after the record
// the folder is emptied as the world's end would empty it.
#pragma once

#include "fuzz/FramedRecord.h"
#include "fuzz/SoundFolder.h"

#include "media/Sound.h"
#include "media/SoundCodecs.h"
#include "world/World.h"
#include "world/WorldEntries.h"

#include <cstdlib>

namespace tvxfuzz {

inline void load_coded_sound_record(uint32_t id, const uint8_t* data, size_t size) {
    // One world for the whole run: making a world costs far more than reading a record.
    static SWworld* world = [] {
        auto* w = new SWworld();
        w->settemppath(sound_folder().c_str());
        return w;
    }();
    struct Record {
        CTvx_Sound* sound;
        SWcodec* codec;
        bool Load(CTvx_HunkFile* file) { return codec->Load(file, SWcodecTarget::for_sound(sound), nullptr); }
    };
    auto* sound = new CTvx_Sound();
    world->getsounds()->Add(sound);
    Record record{sound, world->getcodecs()->getcodecbyid(id)};
    if (!record.codec) std::abort();
    load_framed(&record, data, size, 300);
    if (sound->GetFilename() && !inside_sound_folder(sound->GetFilename())) std::abort();
    for (const SWlistnode* f = world->getfilestoremove()->getfirst(); f; f = f->next)
        if (!inside_sound_folder(static_cast<const TRemoveFileNode*>(f)->path.get())) std::abort();
    world->cleanfilestoremove();
    while (const SWlistnode* f = world->getfilestoremove()->getfirst())
        world->removefiletoremove(static_cast<const TRemoveFileNode*>(f)->path.get());
    // The sound leaves the initialisation queue with the list.
    world->getsounds()->KillNode(sound);
    expect_sound_folder_empty();
}

}  // namespace tvxfuzz
