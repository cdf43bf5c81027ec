// The body of the sound codec record fuzz targets: one whole record through a codec of the
// registry into a private temporary folder. Decoding must end; files may appear only directly
// inside the folder, each one registered for removal with the world, and nothing may be left once
// the world's files go.
#pragma once

#include "fuzz/support/FramedRecord.h"
#include "fuzz/support/SoundFolder.h"

#include "fileformat/io/Bytes.h"
#include "media/Sound.h"
#include "media/SoundCodecs.h"
#include "scene/Object.h"
#include "world/core/World.h"
#include "world/core/WorldEntries.h"

#include <cstdlib>
#include <memory>

namespace tvxfuzz {

inline void load_sound_record(uint32_t codec_id, const uint8_t* data, size_t size) {
    // The codec behind the registry's interface: Load(file, target, extra).
    struct Record {
        CTvx_Sound* sound;
        SWcodec* codec;
        bool Load(CTvx_HunkFile* file) { return codec->Load(file, SWcodecTarget::of(sound)); }
    };
    // One world for the whole run: making a world costs far more than reading a record. After
    // each input its files are removed as the world's end would remove them, and its sound goes.
    static SWworld* world = [] {
        auto* w = new SWworld();
        w->tempfiles().settemppath(sound_folder().c_str());
        return w;
    }();
    // The files of an input stay charged to the world's disk pool while its budget lives: each
    // input starts with a budget of its own, as each world would.
    world->getobj()->SetBudget(std::make_shared<tvx::scene::WorldBudget>());
    auto* sound = new CTvx_Sound();
    world->getsounds()->Add(sound);
    Record record{sound, world->getcodecs()->getcodecbyid(codec_id)};
    if (!record.codec) std::abort();
    load_framed(&record, data, size, 300);
    if (sound->GetFilename() && !inside_sound_folder(sound->GetFilename())) std::abort();
    for (const SWlistnode* f = world->tempfiles().getfilestoremove()->getfirst(); f; f = f->next)
        if (!inside_sound_folder(static_cast<const TRemoveFileNode*>(f)->path.get())) std::abort();
    world->tempfiles().cleanfilestoremove();
    while (const SWlistnode* f = world->tempfiles().getfilestoremove()->getfirst())
        world->tempfiles().removefiletoremove(static_cast<const TRemoveFileNode*>(f)->path.get());
    world->getsounds()->KillNode(sound);
    expect_sound_folder_empty();
}

}  // namespace tvxfuzz
