// What a world pays for its sub-worlds: the id look-ups of a merge grow with what is merged, not
// with the world it merges into, and a world tree holds a bounded number of instances and
// levels, refusing further loads with one line while the world goes on.
#include "interact/actions/Action.h"
#include "interact/events/Event.h"
#include "interact/events/Events.h"
#include "support/OutputCapture.h"
#include "support/interact/EventRecords.h"
#include "support/world/RecordingHostWorld.h"
#include "support/world/SubWorldDownload.h"
#include "support/world/SubWorldFiles.h"
#include "support/world/SubWorldRecords.h"
#include "support/world/WorldTwinScene.h"
#include "world/Limits.h"
#include "world/subworld/SubWorlds.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::interact::kEventManual;

constexpr int32_t kManualKind = 3;

// A sub-world whose one manual event "Bell" holds an action of each id, in order; with a
// definition name, the file also defines a sub-world of that name.
Bytes subworld_with_actions(const std::vector<int32_t>& ids, const char* definition = nullptr) {
    ActionList actions;
    for (int32_t id : ids) actions.action(tag("7410"), ActionCommon{0, id}, ActionBody().texts({"Bell"}).bytes());
    EventList list(int32_t(ids.size()) + 1);
    list.event(kManualKind,
               EventRecord().data(EventData().handle(3).trailer(1, 1, "Bell")).actions(actions.end()).end());
    RecordList scene;
    add_wrapped_scene_records(scene);
    TaggedBlock block;
    block.record("72ES", list.end().bytes());
    if (definition) block.record("WRLD", subworld_payload({.name = definition, .url = "next.zo"}));
    block.end();
    return scene_file(scene, block);
}

// A loaded main world whose host accepts every download.
void prepare(RecordingHostWorld& world) {
    world.setbaseurl("http://example.test/main.zo");
    world.import_answer = true;
    RecordList main;
    add_scene_records(main);
    ASSERT_EQ(load_world_file(world, scene_file(main)), 0);
}

// The world's own actions hold the ids 1 to count, in one event.
void hold_ids(SWworld& world, int32_t count) {
    SWevent* e = world.events().addevent(false, kEventManual);
    for (int32_t id = 1; id <= count; ++id) e->addaction(nullptr)->id = id;
}

class SubWorldBudget : public testing::Test {
protected:
    void SetUp() override {
        prepare(world);
        shop = subworlds->Add();
        shop->SetName("Shop");
        shop->SetUrl("shop.zo");
    }

    // Downloads the file into a new instance of the definition; answers the id look-ups the merge
    // made.
    uint64_t merge(CTvx_SubWorld* definition, const Bytes& file) {
        const uint64_t before = world.events().actionidprobes();
        EXPECT_TRUE(subworlds->ScheduleDownload(definition, &action, nullptr));
        EXPECT_TRUE(deliver_subworld(world, file));
        return world.events().actionidprobes() - before;
    }

    std::vector<int32_t> merged_ids(CTvx_SubWorldInstance* instance) {
        std::vector<int32_t> ids;
        for (CTvx_SW_Node* r = instance->actions.GetFirst(); r; r = r->GetNext()) ids.push_back(int32_t(r->GetNewID()));
        return ids;
    }

    RecordingHostWorld world;
    CTvx_SubWorlds* subworlds = world.getsubworlds();
    CTvx_SubWorld* shop = nullptr;
    SWimportzoactionnode action;
};

TEST_F(SubWorldBudget, ClashingActionIdsTakeTheSmallestIdsFreeInTheWorldAndTheInstance) {
    hold_ids(world, 500);
    // 3 is the world's: 501. 501 is free in the world but now the instance's: 502. The second 3:
    // 503. 700 is free everywhere and stays.
    merge(shop, subworld_with_actions({3, 501, 3, 700}));
    EXPECT_EQ(merged_ids(shop->GetLastInstance()), (std::vector<int32_t>{501, 502, 503, 700}));
    // A second copy: every id is taken by now; the smallest free ones follow 503, skipping 700.
    merge(shop, subworld_with_actions({3, 501, 3, 700}));
    EXPECT_EQ(merged_ids(shop->GetLastInstance()), (std::vector<int32_t>{504, 505, 506, 507}));
    // Unloading the first copy frees its ids for the next merge.
    subworlds->Unload(shop, shop->GetFirstInstance(), false, false);
    merge(shop, subworld_with_actions({3, 501, 3, 700}));
    EXPECT_EQ(merged_ids(shop->GetLastInstance()), (std::vector<int32_t>{501, 502, 503, 700}));
}

TEST_F(SubWorldBudget, AMergesIdLookUpsGrowWithWhatItMergesNotWithTheWorld) {
    // Every id clashes. A walk of the candidates from 1 would test each against all of the
    // world's actions; the index answers each action with a look-up of its own id and one for
    // the first free id.
    auto all_clashing = [](int32_t count) {
        std::vector<int32_t> ids;
        for (int32_t id = 1; id <= count; ++id) ids.push_back(id);
        return ids;
    };
    struct Case {
        int32_t world_actions;
        int32_t merged_actions;
    };
    std::vector<uint64_t> probes;
    for (const Case& c : {Case{10, 8}, Case{2000, 8}, Case{2000, 64}}) {
        SCOPED_TRACE(testing::Message() << c.world_actions << " world actions, " << c.merged_actions << " merged");
        RecordingHostWorld fresh;
        prepare(fresh);
        hold_ids(fresh, c.world_actions);
        CTvx_SubWorld* definition = fresh.getsubworlds()->Add();
        definition->SetUrl("shop.zo");
        const uint64_t before = fresh.events().actionidprobes();
        ASSERT_TRUE(fresh.getsubworlds()->ScheduleDownload(definition, &action, nullptr));
        ASSERT_TRUE(deliver_subworld(fresh, subworld_with_actions(all_clashing(c.merged_actions))));
        probes.push_back(fresh.events().actionidprobes() - before);
        EXPECT_EQ(probes.back(), uint64_t(2 * c.merged_actions));
    }
    EXPECT_EQ(probes[0], probes[1]) << "the world's size does not count";
}

TEST_F(SubWorldBudget, PastItsMostInstancesAWorldRefusesLoadsWithOneLineAndGoesOn) {
    using tvx::world::kMaxSubWorldInstances;
    CTvx_SubWorld* other = subworlds->Add();
    other->SetUrl("other.zo");
    OutputCapture out(OutputCapture::kStdout);
    // Queued downloads count: the first is asked for, the rest wait.
    for (uint32_t i = 0; i < kMaxSubWorldInstances; ++i) ASSERT_TRUE(subworlds->ScheduleDownload(shop, &action, nullptr));
    EXPECT_EQ(subworlds->GetLiveInstances(), kMaxSubWorldInstances);
    EXPECT_FALSE(subworlds->ScheduleDownload(shop, &action, nullptr));
    EXPECT_FALSE(subworlds->ScheduleDownload(other, &action, nullptr)) << "the cap is the world's, not the definition's";
    EXPECT_EQ(out.take(), "Tarvex: the world holds 256 sub-world instances, its most; further sub-world loads are refused\n")
        << "one line, for the first refusal only";
    EXPECT_EQ(shop->GetInstanceCount(), kMaxSubWorldInstances);
    EXPECT_EQ(other->GetInstanceCount(), 0u);

    // The world goes on: the download asked for merges, and an unload makes room for one more.
    ASSERT_TRUE(deliver_subworld(world, subworld_with_actions({1})));
    EXPECT_NE(world.getevent("Bell"), nullptr);
    subworlds->Unload(shop, shop->GetFirstInstance(), false, false);
    EXPECT_EQ(world.getevent("Bell"), nullptr);
    EXPECT_EQ(subworlds->GetLiveInstances(), kMaxSubWorldInstances - 1);
    EXPECT_TRUE(subworlds->ScheduleDownload(other, &action, nullptr));
    EXPECT_EQ(subworlds->GetLiveInstances(), kMaxSubWorldInstances);
    // Removing a definition gives back every instance it held.
    subworlds->Remove(shop);
    EXPECT_EQ(subworlds->GetLiveInstances(), 1u);
    EXPECT_EQ(out.take(), "");
}

TEST_F(SubWorldBudget, SubWorldsNestAtMostTheirLevelsDeep) {
    using tvx::world::kMaxSubWorldLevels;
    OutputCapture out(OutputCapture::kStdout);
    // Each download defines one more sub-world, one level below the one it was made for.
    CTvx_SubWorld* next = shop;
    for (uint32_t level = 0; level < kMaxSubWorldLevels; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        EXPECT_EQ(next->GetLevel(), level);
        ASSERT_TRUE(subworlds->ScheduleDownload(next, &action, nullptr));
        ASSERT_TRUE(deliver_subworld(world, subworld_with_actions({1}, "Deeper")));
        CTvx_SubWorld* last = nullptr;
        for (CTvx_SubWorld* d = subworlds->GetFirst(); d; d = d->GetNext()) last = d;
        ASSERT_NE(last, next) << "the file's definition was merged";
        next = last;
    }
    EXPECT_EQ(next->GetLevel(), kMaxSubWorldLevels);
    EXPECT_EQ(out.take(), "");
    EXPECT_FALSE(subworlds->ScheduleDownload(next, &action, nullptr));
    EXPECT_FALSE(subworlds->ScheduleDownload(next, &action, nullptr));
    EXPECT_EQ(out.take(), "Tarvex: sub-worlds nest 8 levels deep at most; deeper sub-world loads are refused\n");
    EXPECT_EQ(next->GetInstanceCount(), 0u);
    // A shallower definition still loads.
    EXPECT_TRUE(subworlds->ScheduleDownload(shop, &action, nullptr));
}

}  // namespace
