// What the sound records' list readers answer for a list cut short: one that ends at "END " or
// with its record's bytes is whole; one cut inside a size word has reached its record's end
// (status 1); one whose last record runs past the file has a failed source (status -1). Each
// reader's rule decides which of these fail it.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/PersistenceBase.h"
#include "mediadecode/BVSpeech.h"
#include "media/Sound.h"
#include "scene/Object.h"
#include "support/fileformat/ListCuts.h"
#include "support/TempDir.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

using namespace tvxtest;

// A sound container as the loader hands it its record: attached to a world's tree first.
bool sound(const CutList& list) {
    TempDir dir;
    SWworld world;
    world.tempfiles().settemppath(dir.path().c_str());
    auto* s = static_cast<CTvx_Sound*>(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tvx::fourcc("7403"))));
    if (!s) return false;
    world.getobj()->AddChild(s);
    return load_cut_list(list, [&](CTvx_HunkFile* f) { return s->Load(f); });
}

bool speech(const CutList& list) {
    CTvx_BVSpeech script;
    return load_cut_list(list, [&](CTvx_HunkFile* f) { return script.Load(f); });
}

TEST(SoundRecordLists, ACutListFailsOnlyWhereTheReadersRuleSays) {
    // A sound reads on only while its reader is clean, its record's end reached included. A
    // speech script fails for a failed source, not for the end of its record.
    const ListReader readers[] = {
        {"Sound", "72PS", {}, sound, {true, true, false, false, false}},
        {"SpeechScript", "ZZZY", {}, speech, {true, true, true, false, false}},
    };
    expect_list_answers(readers);
}

}  // namespace
