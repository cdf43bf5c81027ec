// A kind is one row: an action kind and a channel kind that no stored world has, each added as a
// row of its own (MadeUpActionKinds.def, MadeUpChannelKinds.def) and a channel class registered in
// this file, are seen by the catalogue, the record reader and node factory, the channel factory,
// the sub-world merge and the attach, none of which names them.
#include "anim/channels/MotionChannel.h"
#include "fileformat/records/HunkFile.h"
#include "interact/actions/Action.h"
#include "interact/actions/ActionKinds.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "support/anim/ChannelRecords.h"
#include "support/interact/ActionRig.h"
#include "support/interact/EventRecords.h"
#include "support/world/RecordingHostWorld.h"
#include "support/world/SubWorldDownload.h"
#include "support/world/SubWorldFiles.h"
#include "support/world/SubWorldRecords.h"
#include "world/core/World.h"
#include "world/events/ActionProcedures.h"
#include "world/events/ChannelKinds.h"
#include "world/subworld/SubWorlds.h"
#include "tests/kinds/MadeUpKind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMadeUpType = 61;
// The made-up channel's own record: one 32-bit strength.
constexpr uint32_t kStrengthTag = tvxtest::tag("7ZZ1");

// Calls of the made-up channel kind's rules, and the nodes the attach was handed.
struct RuleCalls {
    int bind = 0;
    int run = 0;
    std::vector<std::string> attached;
    int handed_clones = 0;  // attaches handed the engine's clone rather than the action's channel
};
RuleCalls g_calls;

}  // namespace

// A channel class of the made-up kind: it keeps the strength its record gives.
class CTvx_MotionMadeUp : public CTvx_MotionChannel {
public:
    CTvx_MotionMadeUp() : CTvx_MotionChannel(tvx::anim::kChannelMadeUp) {}
    CTvx_MotionChannel* Clone() override {
        auto* c = new CTvx_MotionMadeUp();
        Copy(c);
        c->strength = strength;
        return c;
    }
    bool Load(CTvx_HunkFile* file) override { return LoadRecord(file); }
    int32_t strength = 0;

protected:
    void LoadTag(uint32_t tag, CTvx_HunkFile* file) override {
        if (tag == kStrengthTag) file->Get(strength);
    }
};

TVX_MOTION_CHANNEL_CLASS(CTvx_MotionMadeUp, tvx::anim::kChannelMadeUp);

namespace tvx::world {

void made_up_bind(CTvx_MotionChannel*, SWnode*) { ++g_calls.bind; }

// Over the node's subtree when the strength asks for it.
bool made_up_run(ActionContext&, CTvx_MotionChannel* channel, SWnode*) {
    ++g_calls.run;
    return static_cast<CTvx_MotionMadeUp*>(channel)->strength > 1;
}

// Each node takes a clone of its own.
CTvx_MotionChannel* made_up_attach(ActionContext& context, SWmovable* m, SWnode* node, CTvx_MotionChannel* channel) {
    g_calls.attached.push_back(node->getname());
    g_calls.handed_clones += channel->IsActionClone();
    return attach_clone(context, m, node, channel);
}

}  // namespace tvx::world

namespace {

using namespace tvxtest;
using tvx::interact::ActionKindRow;

Bytes made_up_channel(const char* frame, int32_t strength) {
    ChannelBase base;
    base.target = frame;
    ByteWriter own;
    own.i32(strength);
    return ChannelRecord().base(base).record(kStrengthTag, own.bytes()).end().bytes();
}

TEST(MadeUpKind, TheCatalogueListsItInItsOwnGroup) {
    const ActionKindRow* row = tvx::interact::action_kind(kMadeUpType);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->channel);
    EXPECT_EQ(row->merge, tvx::interact::ActionMerge::kChannelTarget);
    int32_t type = -1, variant = -1;
    ASSERT_TRUE(tvx::interact::action_record(tag("74Z1"), type, variant));
    EXPECT_EQ(type, kMadeUpType);
    EXPECT_EQ(variant, 0);

    RecordingHostWorld world;
    SWaction* action = world.getactions()->findaction(kMadeUpType);
    ASSERT_NE(action, nullptr);
    EXPECT_STREQ(action->getname(), "Made-up motion");
    const SWactiongroup* last = nullptr;
    for (const SWactiongroup* g = world.getactions()->getfirst(); g; g = g->getnext()) last = g;
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->getname(), "Made-up") << "a new group comes after every group of the rows before it";
    EXPECT_EQ(last->getfirst(), action);
    EXPECT_EQ(world.events().getprocedure(kMadeUpType), &tvx::world::motion_transformcontroller);
}

TEST(MadeUpKind, TheChannelFactoryMakesItsRegisteredClass) {
    std::unique_ptr<CTvx_MotionChannel> made(tvx::anim::make_channel(tvx::anim::kChannelMadeUp));
    ASSERT_NE(dynamic_cast<CTvx_MotionMadeUp*>(made.get()), nullptr);
    RecordingHostWorld world;
    SWactionchannel* channel = world.events().makeactionchannel(kMadeUpType);
    ASSERT_NE(dynamic_cast<CTvx_MotionMadeUp*>(tvx::anim::motion_channel(channel)), nullptr);
    delete tvx::anim::motion_channel(channel);
    EXPECT_FALSE(tvx::world::channel_kind(tvx::anim::kChannelMadeUp).shared);
}

// A sub-world whose key event holds two made-up actions on "rig": one whose channel turns in the
// frame of "left", and one in the frame of a node the sub-world does not hold.
Bytes subworld_file() {
    ActionList actions;
    actions.action(tag("74Z1"), ActionCommon{0, 1},
                   ActionBody().texts({"rig"}).raw(made_up_channel("left", 3)).bytes());
    actions.action(tag("74Z1"), ActionCommon{0, 2},
                   ActionBody().texts({"rig"}).raw(made_up_channel("elsewhere", 1)).bytes());
    EventList list(1);
    list.event(19, EventRecord().data(EventData().handle(1).keys(0, {65}).trailer(1, 1, "Keys")).actions(actions.end()).end());
    RecordList records;
    add_wrapped_scene_records(records);
    TaggedBlock block;
    block.record("WRLD", subworld_payload({.name = "Shop", .url = "other.zo"})).record("72ES", list.end().bytes()).end();
    return scene_file(records, block);
}

TEST(MadeUpKind, TheLoaderReadsItsRecordAndTheMergeRenamesWhatItsRowNames) {
    RecordingHostWorld world;
    world.setbaseurl("http://example.test/main.zo");
    world.import_answer = true;
    RecordList records;
    add_wrapped_scene_records(records);
    ASSERT_EQ(load_world_file(world, scene_file(records)), 0);
    CTvx_SubWorld* shop = world.getsubworlds()->Add();
    shop->SetName("Shop");
    shop->SetUrl("shop.zo");
    SWimportzoactionnode load;
    ASSERT_TRUE(world.getsubworlds()->ScheduleDownload(shop, &load, nullptr));
    ASSERT_TRUE(deliver_subworld(world, subworld_file()));
    SWevent* keys = world.getevent("Keys");
    ASSERT_NE(keys, nullptr);

    std::vector<SWtransformactionnode*> nodes;
    for (SWactionnode* a = keys->getfirstaction(); a; a = a->getnext()) {
        ASSERT_NE(a->kind, nullptr);
        EXPECT_EQ(a->kind->gettype(), kMadeUpType);
        EXPECT_EQ(a->kind, world.getactions()->findaction(kMadeUpType)) << "bound to the world's catalogue";
        nodes.push_back(dynamic_cast<SWtransformactionnode*>(a));
        ASSERT_NE(nodes.back(), nullptr) << "the row's node class";
    }
    ASSERT_EQ(nodes.size(), 2u);
    const struct {
        const char* frame;
        int32_t strength;
    } expected[] = {{"left0", 3}, {"elsewhere", 1}};
    for (size_t i = 0; i < nodes.size(); ++i) {
        auto* channel = dynamic_cast<CTvx_MotionMadeUp*>(tvx::anim::motion_channel(nodes[i]->GetChannel()));
        ASSERT_NE(channel, nullptr) << i;
        EXPECT_EQ(channel->strength, expected[i].strength) << "read by the class's own record reader";
        EXPECT_STREQ(channel->GetTargetFrameName(), expected[i].frame) << i;
        // The texts name nodes: "rig" clashed with the world's and was merged as "rig0".
        EXPECT_NE(nodes[i]->findtextparameter("rig0"), nullptr) << i;
    }
}

class MadeUpRun : public testing::Test {
protected:
    void SetUp() override {
        g_calls = {};
        arm = rig.movable("Arm");
        hand = rig.movable("Hand", arm);
        event = rig.event(3, "Run");
        node = rig.action<SWtransformactionnode>(event, kMadeUpType, {"Arm"});
        ASSERT_NE(node, nullptr);
        node->SetController(rig.world.events().makeactionchannel(kMadeUpType));
        channel = dynamic_cast<CTvx_MotionMadeUp*>(tvx::anim::motion_channel(node->GetChannel()));
        ASSERT_NE(channel, nullptr);
    }
    // The made-up channels each node runs.
    static std::vector<CTvx_MotionMadeUp*> attached(SWmovable* m) {
        std::vector<CTvx_MotionMadeUp*> found;
        for (SWcontrollernode* e = m->getfirstcontroller(); e; e = e->getnext())
            if (auto* c = dynamic_cast<CTvx_MotionMadeUp*>(tvx::anim::motion_channel(e->getchannel()))) found.push_back(c);
        return found;
    }

    ActionRig rig;
    SWmovable* arm = nullptr;
    SWmovable* hand = nullptr;
    SWevent* event = nullptr;
    SWtransformactionnode* node = nullptr;
    CTvx_MotionMadeUp* channel = nullptr;
};

TEST_F(MadeUpRun, TheRowsRulesBindRunAndAttachAClonePerNode) {
    const struct {
        int32_t strength;
        std::vector<std::string> attached;  // the nodes the attach is handed, in order
        size_t on_hand;
    } cases[] = {
        {1, {"Arm"}, 0},          // the node alone
        {2, {"Arm", "Hand"}, 1},  // the run asks for the subtree
    };
    for (const auto& c : cases) {
        g_calls = {};
        channel->strength = c.strength;
        const size_t on_arm = attached(arm).size();
        const size_t on_hand = attached(hand).size();
        rig.world.events().executeaction(event, node, nullptr, false);
        EXPECT_EQ(g_calls.bind, 1) << c.strength;
        EXPECT_EQ(g_calls.run, 1) << c.strength;
        EXPECT_EQ(g_calls.attached, c.attached) << c.strength;
        EXPECT_EQ(g_calls.handed_clones, int(c.attached.size())) << "the row clones the channel for each call";
        const std::vector<CTvx_MotionMadeUp*> arms = attached(arm);
        ASSERT_EQ(arms.size(), on_arm + 1) << c.strength;
        EXPECT_NE(arms.back(), channel) << "a cloned kind never attaches the action's own channel";
        EXPECT_TRUE(arms.back()->IsActionClone());
        EXPECT_EQ(arms.back()->strength, c.strength);
        EXPECT_EQ(attached(hand).size(), on_hand + c.on_hand) << c.strength;
    }
}

}  // namespace
