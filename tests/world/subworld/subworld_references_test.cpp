// Sub-world merges whose events hold references other than plain node names: key targets, the
// sprite bank handle of a cursor action, the definition and root names of a load action and the
// frame node of a trackball.
#include "interact/actions/Action.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "scene/sprites/SpriteBank.h"
#include "support/interact/EventRecords.h"
#include "support/world/EventStandIns.h"
#include "support/anim/ChannelRecords.h"
#include "support/anim/TrackballRecords.h"
#include "support/world/RecordingHostWorld.h"
#include "support/scene/SpriteRecords.h"
#include "support/world/SubWorldDownload.h"
#include "support/world/SubWorldFiles.h"
#include "support/world/SubWorldRecords.h"
#include "anim/channels/MotionChannel.h"
#include "interact/input/Key.h"
#include "interact/input/Keyboard.h"
#include "world/subworld/SubWorlds.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tvxtest;

constexpr int32_t kKeyPressKind = 19;
constexpr int32_t kLeftClickKind = 5;
// A key code outside the keyboard's table: its target holds no key.
constexpr int32_t kNoSuchKey = 5000;
constexpr uint32_t kUnknownBank = 77;

Bytes one_sprite_bank(const char* name, uint32_t handle) {
    SpriteSpec spec;
    spec.width = 2;
    spec.height = 1;
    spec.colour = solid_pixels(2, 1, 1, 2, 3);
    spec.mask_rows = {"##"};
    return bank({bank_info(name, handle), sprite_list({sprite(spec)})});
}

// A load action (kind 54): the definition's name, the root name, the rest unused.
Bytes load_body(const char* definition, const char* root) {
    ActionBody b;
    b.texts({definition}).str(root).u32(0).u8(0).u8(0);
    for (int i = 0; i < 16; ++i) b.f32(0.0f);
    return b.bytes();
}

// A trackball action (kind 45) on a node whose channel turns in the frame of another node.
Bytes trackball_body(const char* node, const char* frame) {
    ChannelBase base;
    base.target = frame;
    const Bytes channel =
        ChannelRecord().base(base).record(tag("7443"), trackball_params_body(TrackballParams())).end().bytes();
    return ActionBody().texts({node}).raw(channel).bytes();
}

// The sub-world's events: "Keys", a key press on "A" and on a code without a key, with a
// cursor action on bank 40, one on an unknown bank, two load actions and two trackball actions;
// "Plain", a key press
// on "A" with no action.
Bytes key_events() {
    ActionList actions;
    actions.action(tag("7440"), ActionCommon{0, 1}, ActionBody().u32(40).bytes());
    actions.action(tag("7440"), ActionCommon{0, 2}, ActionBody().u32(kUnknownBank).bytes());
    actions.action(tag("7471"), ActionCommon{0, 3}, load_body("Shop", "left"));
    actions.action(tag("7471"), ActionCommon{0, 4}, load_body("Elsewhere", "nowhere"));
    actions.action(tag("7449"), ActionCommon{0, 5}, trackball_body("rig", "left"));
    actions.action(tag("7449"), ActionCommon{0, 6}, trackball_body("rig", "elsewhere"));
    EventList list(7);
    list.event(kKeyPressKind, EventRecord()
                                  .data(EventData().handle(1).keys(0, {65, kNoSuchKey}).trailer(1, 1, "Keys"))
                                  .actions(actions.end())
                                  .end());
    list.event(kKeyPressKind, EventRecord()
                                  .data(EventData().handle(2).keys(0, {65}).trailer(1, 1, "Plain"))
                                  .actions(ActionList().end())
                                  .end());
    return list.end().bytes();
}

Bytes subworld_file() {
    RecordList list;
    add_wrapped_scene_records(list);
    TaggedBlock block;
    block.record("72SS", sprites_payload({one_sprite_bank("arrow", 40)}))
        .record("WRLD", subworld_payload({.name = "Shop", .url = "other.zo"}))
        .record("72ES", key_events())
        .end();
    return scene_file(list, block);
}

// The world's own: banks 40 and 1, a click event with no action.
Bytes main_file() {
    RecordList list;
    add_wrapped_scene_records(list);
    EventList events(1);
    events.event(kLeftClickKind, EventRecord()
                                     .data(EventData().handle(1).hit_targets(0, {"rig"}).trailer(1, 1, "Click"))
                                     .actions(ActionList().end())
                                     .end());
    TaggedBlock block;
    block.record("72SS", sprites_payload({one_sprite_bank("arrow", 40), one_sprite_bank("dot", 1)}))
        .record("72ES", events.end().bytes())
        .end();
    return scene_file(list, block);
}

class SubWorldReferences : public testing::Test {
protected:
    void SetUp() override {
        world.setbaseurl("http://example.test/main.zo");
        world.import_answer = true;
        ASSERT_EQ(load_world_file(world, main_file()), 0);
        shop = world.getsubworlds()->Add();
        shop->SetName("Shop");
        shop->SetUrl("shop.zo");
        ASSERT_TRUE(world.getsubworlds()->ScheduleDownload(shop, &action, nullptr));
        ASSERT_TRUE(deliver_subworld(world, subworld_file()));
        ASSERT_NE(shop->GetLastInstance(), nullptr);
        keys = world.getevent("Keys");
        ASSERT_NE(keys, nullptr);
    }

    std::vector<SWactionnode*> actions() const {
        std::vector<SWactionnode*> all;
        for (SWactionnode* a = keys->getfirstaction(); a; a = a->getnext()) all.push_back(a);
        return all;
    }
    static uint32_t bank_of(SWactionnode* a) {
        SWactionparameter_node* p = a->getfirstparameter();
        auto* handle = p ? static_cast<uint32_t*>(p->getcontent(tvx::interact::kParamWord)) : nullptr;
        return handle ? *handle : 0xFFFFFFFFu;
    }

    RecordingHostWorld world;
    CTvx_SubWorld* shop = nullptr;
    SWimportzoactionnode action;
    SWevent* keys = nullptr;
};

TEST_F(SubWorldReferences, KeyTargetsAreTheWorldsKeysAndAMissingKeyStaysMissing) {
    SWlist* targets = keys->getkeytargets();
    ASSERT_NE(targets, nullptr);
    std::vector<CTvx_Key*> found;
    for (SWlistnode* n = targets->getfirst(); n; n = n->next) found.push_back(static_cast<keytotest_node*>(n)->key);
    ASSERT_EQ(found.size(), 2u);
    // The temporary world's keyboard went with it: the key must be the world's own "A".
    EXPECT_EQ(found[0], world.getkeyboard()->Get("A"));
    EXPECT_EQ(found[0], world.getkeyboard()->Get(65));
    EXPECT_EQ(found[1], nullptr);
}

TEST_F(SubWorldReferences, AKeyPressOnTheWorldsKeyReachesTheMergedEvent) {
    SWevent* plain = world.getevent("Plain");
    ASSERT_NE(plain, nullptr);
    CTvx_Key* a = world.getkeyboard()->Get("A");
    world.setsimulationstatus(true, false);
    world.events().executeevents();
    ASSERT_EQ(plain->getkeypressed(), nullptr);
    script_press(&world, 65);
    world.events().executeevents();
    EXPECT_EQ(plain->getkeypressed(), a) << "the merged event tests the key the world reports";
}

TEST_F(SubWorldReferences, ACursorActionFollowsItsBanksNewHandle) {
    // The sub-world's bank 40 clashes with the world's; 1 is taken too, so it becomes 2.
    CTvx_SpriteBank* merged = world.getsprites()->Get("arrow0");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->GetHandle(), 2u);
    const std::vector<SWactionnode*> all = actions();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(bank_of(all[0]), 2u);
    EXPECT_EQ(bank_of(all[1]), kUnknownBank) << "a handle the sub-world did not hold stays";
}

TEST_F(SubWorldReferences, ALoadActionNamesTheMergedDefinitionAndNode) {
    ASSERT_NE(world.getsubworlds()->Get("Shop0"), nullptr) << "the sub-world's definition clashed with the world's";
    const std::vector<SWactionnode*> all = actions();
    ASSERT_EQ(all.size(), 6u);
    auto* load = dynamic_cast<SWimportzoactionnode*>(all[2]);
    auto* other = dynamic_cast<SWimportzoactionnode*>(all[3]);
    ASSERT_TRUE(load && other);
    EXPECT_NE(load->findtextparameter("Shop0"), nullptr);
    EXPECT_STREQ(load->getrootname(), "left0");
    EXPECT_NE(other->findtextparameter("Elsewhere"), nullptr) << "names the sub-world did not hold stay";
    EXPECT_STREQ(other->getrootname(), "nowhere");
}

TEST_F(SubWorldReferences, ATrackballFollowsItsNodeAndItsFrameNode) {
    const std::vector<SWactionnode*> all = actions();
    ASSERT_EQ(all.size(), 6u);
    auto* ball = dynamic_cast<SWtransformactionnode*>(all[4]);
    auto* other = dynamic_cast<SWtransformactionnode*>(all[5]);
    ASSERT_TRUE(ball && other);
    ASSERT_TRUE(tvx::anim::motion_channel(ball->GetChannel()) && tvx::anim::motion_channel(other->GetChannel()));
    EXPECT_NE(ball->findtextparameter("rig0"), nullptr);
    EXPECT_STREQ(tvx::anim::motion_channel(ball->GetChannel())->GetTargetFrameName(), "left0");
    EXPECT_STREQ(tvx::anim::motion_channel(other->GetChannel())->GetTargetFrameName(), "elsewhere") << "a name the sub-world did not hold stays";
    // The world's own event has no action, so id 5 stays free and the channel answers to it.
    EXPECT_EQ(ball->id, 5);
    EXPECT_EQ(tvx::anim::motion_channel(ball->GetChannel())->GetActionID(), 5);
}

}  // namespace
