// What the world's list readers answer for a list cut short: one that ends at "END " or with its
// record's bytes is whole; one cut inside a size word has reached its record's end (status 1);
// one whose last record runs past the file has a failed source (status -1). Each reader's rule
// decides which of these fail it.
#include "interact/actions/Action.h"
#include "interact/events/Event.h"
#include "support/fileformat/ListCuts.h"
#include "world/nodes/Hotspot.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

using namespace tvxtest;

// Runs `read` on the list's record with a world whose events hold one manual event.
template <class Read>
std::function<bool(const CutList&)> with_event(Read read) {
    return [read](const CutList& list) {
        SWworld world;
        world.ForceLoadFileVersion(930);
        SWevent* e = world.events().addevent(true, 3);
        return load_cut_list(list, [&](CTvx_HunkFile* f) { return read(world, e, f); });
    };
}

// The common fields of an action record: the hit flag, id, three parents, the wait flag.
Bytes action_common() {
    ByteWriter w;
    w.u8(0).i32(0).i32(-1).i32(-1).i32(-1).u8(0);
    return w.take();
}

TEST(WorldRecordLists, ACutListFailsOnlyWhereTheReadersRuleSays) {
    // The event lists fail for a failed source after any record, read or skipped, not for the
    // end of their record; a hotspot stands whatever its reader's status; an action answers
    // whether its reader is clean once its background list is read.
    const ListReader readers[] = {
        {"Events", "7303", Bytes{100, 0, 0, 0},
         with_event([](SWworld& w, SWevent*, CTvx_HunkFile* f) { return w.events().Load(f); }),
         {true, true, true, false, false}},
        {"Event", "7399", {}, with_event([](SWworld&, SWevent* e, CTvx_HunkFile* f) { return e->Load(f); }),
         {true, true, true, false, false}},
        {"Actions", "7415", {}, with_event([](SWworld&, SWevent* e, CTvx_HunkFile* f) { return e->LoadActions(f); }),
         {true, true, true, false, false}},
        {"DelayPatch", "7458", {},
         with_event([](SWworld& w, SWevent* e, CTvx_HunkFile* f) {
             return e->addaction(w.getactions()->findaction(19))->LoadPatch(f);
         }),
         {true, true, true, false, false}},
        {"BackgroundAction", "BGTN", action_common(),
         with_event([](SWworld& w, SWevent* e, CTvx_HunkFile* f) {
             return e->addaction(w.getactions()->findaction(19))->Load(f, 0);
         }),
         {true, true, false, false, false}},
        {"Hotspot", "TXHB", {},
         [](const CutList& list) {
             SWhotspot spot;
             return load_cut_list(list, [&](CTvx_HunkFile* f) { return spot.Load(f); });
         },
         {true, true, true, true, true}},
    };
    expect_list_answers(readers);
}

}  // namespace
