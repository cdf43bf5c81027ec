// The interactivity block read into a world: the table's owners in file order, which rows raise
// the initialised flag, the failure rules, the handle counter's max rule, and a block that
// never learnt its world.
#include "fileformat/io/Bytes.h"
#include "fileformat/Handles.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "interact/expressions/Expression.h"
#include "scene/mesh/CloneManager.h"
#include "scene/Object.h"
#include "scene/sprites/SpriteBank.h"
#include "support/interact/EventRecords.h"
#include "support/interact/ExpressionRecords.h"
#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/MemoryReader.h"
#include "support/interact/PropertyRecords.h"
#include "support/interact/SelectionRecords.h"
#include "support/scene/SpriteRecords.h"
#include "support/anim/SubMotionRecords.h"
#include "support/world/WorldTwinScene.h"
#include "nodes/CameraNode.h"
#include "nodes/Movable.h"
#include "world/core/SimulationInterface.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tvxtest;
using tvx::fourcc;

// Reads the block as the loader would: created by its factory, attached to the world's engine
// object (where the motion link gives it the world), then loaded from its sized record.
bool load_block(SWworld& world, const Bytes& payload) {
    auto* block = static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(fourcc("SMTN")));
    world.getobj()->AddChild(block);
    SizedRecord r(payload);
    return block->Load(&r.record);
}

Bytes events_payload() { return EventList(0).event(0, EventRecord().end()).end().bytes(); }

TEST(InteractivityBlock, IsMadeByItsFactoryWithItsSavePriority) {
    auto* c = static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(fourcc("SMTN")));
    ASSERT_NE(dynamic_cast<SWsimulationinterface*>(c), nullptr);
    EXPECT_EQ(c->GetPriority(), 170);
    EXPECT_FALSE(c->GetSaveable());
    delete c;
}

// Which sub-records raise the initialised flag: every handled tag except expressions, events
// and named selections; an empty block raises nothing.
struct RaiseCase {
    const char* name;
    std::vector<std::pair<const char*, Bytes>> records;
    bool raised;
};

class InteractivityBlockRaise : public testing::TestWithParam<RaiseCase> {};

TEST_P(InteractivityBlockRaise, RaisesTheInitialisedFlagAsTheTableSays) {
    SWworld world;
    TaggedBlock b;
    for (const auto& [tag, payload] : GetParam().records)
        b.record(TaggedBlock::tvx_tag(*reinterpret_cast<const char(*)[5]>(tag)), payload);
    EXPECT_TRUE(load_block(world, b.end().bytes()));
    EXPECT_EQ(world.getinitialised(), GetParam().raised);
}

const int32_t kNoMembers[] = {0};
const RaiseCase kRaiseCases[] = {
    {"Empty", {}, false},
    {"ExpressionsEventsSelection",
     {{"72EX", simple_expression_list(0, "1", "one", 0)}, {"72ES", events_payload()}, {"NSCN", nscn_payload("s", 1, {})}},
     false},
    {"UnknownTag", {{"ZZZZ", Bytes{1, 2, 3}}}, false},
    {"HandleCounter", {{"SMNH", smnh_payload(1)}}, true},
    {"ObjectProperties", {{"SMOP", smop_payload({})}}, true},
    {"SubMotions", {{"SMBK", smbk_payload({})}}, true},
    {"Resources", {{"7600", resources_payload({})}}, true},
    {"JavaClasses", {{"SMJC", smjc_payload(std::nullopt, {})}}, true},
    {"Hotspot", {{"TXHS", txhs_payload({})}}, true},
    {"Tooltip", {{"TTIP", Bytes{}}}, true},
    {"Sprites", {{"72SS", sprites_payload({})}}, true},
    {"SoundList", {{"7400", Bytes{}}}, true},
    {"SubWorld", {{"WRLD", Bytes{}}}, true},
};
INSTANTIATE_TEST_SUITE_P(Rows, InteractivityBlockRaise, testing::ValuesIn(kRaiseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InteractivityBlock, TheHandleCounterIsRaisedNeverLowered) {
    // Both worlds first: a world takes handles for its own properties when it is made.
    SWworld world;
    SWworld second;
    const uint32_t above = createhandle() + 1000;
    ASSERT_TRUE(load_block(world, TaggedBlock().record("SMNH", smnh_payload(above)).end().bytes()));
    EXPECT_EQ(createhandle(), above + 1) << "the next handle is the stored value plus 1";
    // A second world whose stored counter lies below the live handles does not rewind it.
    ASSERT_TRUE(load_block(second, TaggedBlock().record("SMNH", smnh_payload(5)).end().bytes()));
    EXPECT_EQ(createhandle(), above + 2);
}

TEST(InteractivityBlock, FailureRulesEndTheBlockAfterWhatCameBefore) {
    const struct {
        const char* name;
        Bytes failing;
        const char* tag;
    } kCases[] = {
        // A missing value reads as 0 with status 1: that fails too.
        {"HandleCounterShort", Bytes{1, 2}, "SMNH"},
        // The property reader's answer is not used: its reader in error is (here a record whose
        // size word is cut).
        {"PropertiesCutShort", ByteWriter().tag("OPSB").u16(5).bytes(), "SMOP"},
        {"JavaClassTooLong", smjc_payload(std::nullopt, std::vector<JavaClassEntry>{{.name = "A", .image = {}, .size = 9}}),
         "SMJC"},
        {"ResourceTooLong", resources_payload(std::vector<ResourceEntry>{{.name = "a", .contents = {1}, .length = 50}}),
         "7600"},
        // A sprite side beyond the cap fails its sprite, its bank and the list.
        {"SpriteTooLarge",
         sprites_payload({bank({bank_info("big", 7), sprite_list({sprite({sprite_size(5000, 16, 2, "s")})})})}), "72SS"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        WorldTwinScene s;
        const uint32_t h = createhandle();
        TaggedBlock b;
        b.record("SMOP", smop_payload(std::vector<OpsbEntry>{{"rig", simple_property_list(2, "before", StoredValue::integer(1))}}))
            .record(TaggedBlock::tvx_tag(*reinterpret_cast<const char(*)[5]>(c.tag)), c.failing)
            .record("SMNH", smnh_payload(h + 500))
            .end();
        EXPECT_FALSE(load_block(s.world, b.bytes()));
        EXPECT_NE(s.rig_node->SWproperties2::findbyname("before"), nullptr) << "what came before stays";
        EXPECT_LT(createhandle(), h + 500) << "what comes after is not read";
    }
}

TEST(InteractivityBlock, HotspotsAndSelectionsJoinTheGraphWhateverTheirReadersSay) {
    SWworld world;
    // A hotspot record without its closing tag and a selection whose count runs past its members:
    // both readers answer false.
    const Bytes hotspot = txhs_payload({txhb_hunk({.texture = std::nullopt, .name = "h"})}, false);
    const int32_t members[] = {1};
    TaggedBlock b;
    b.record("TXHS", hotspot).record("NSCN", nscn_payload("sel", 2, members, 40)).end();
    EXPECT_TRUE(load_block(world, b.bytes()));
    SWnode* root = world.getrootnode();
    ASSERT_EQ(root->getnumchildren(), 2);
    EXPECT_TRUE(root->getchild(0)->gettype() & tvx::nodes::kNodeHotspot);
    EXPECT_TRUE(root->getchild(1)->gettype() & tvx::nodes::kNodeSelection);
}

TEST(InteractivityBlock, EachEventsRecordShakesTheCloneManager) {
    SWworld world;
    // Without a clone manager the events load all the same.
    EXPECT_TRUE(load_block(world, TaggedBlock().record("72ES", events_payload()).end().bytes()));
    world.begindownload(fourcc("0940"));
    EXPECT_TRUE(load_block(world, TaggedBlock().record("72ES", events_payload()).end().bytes()));
    EXPECT_TRUE(world.getclonemanager()->IsShaked());
    EXPECT_FALSE(world.getclonemanager()->IsShaked()) << "asking clears the flag";
    // A failing events record does not shake it.
    EXPECT_FALSE(load_block(world, TaggedBlock().record("72ES", Bytes{1}).end().bytes()));
    EXPECT_FALSE(world.getclonemanager()->IsShaked());
    ASSERT_NE(world.events().getfirstevent()->getnext(), nullptr);
    EXPECT_EQ(world.events().getfirstevent()->getnext()->getnext(), nullptr) << "two events read";
}

TEST(InteractivityBlock, UnknownTagsBetweenHandledOnesAreSkipped) {
    WorldTwinScene s;
    TaggedBlock b;
    b.record("SMOP", smop_payload(std::vector<OpsbEntry>{{"rig", simple_property_list(2, "a", StoredValue::integer(1))}}))
        .record("QQQQ", Bytes(33, 0xEE))
        .record("SMOP", smop_payload(std::vector<OpsbEntry>{{"cam", simple_property_list(2, "b", StoredValue::integer(2))}}))
        .end();
    EXPECT_TRUE(load_block(s.world, b.bytes()));
    EXPECT_NE(s.rig_node->SWproperties2::findbyname("a"), nullptr);
    EXPECT_NE(s.camera_node->SWproperties2::findbyname("b"), nullptr);
}

TEST(InteractivityBlock, ABlockWithoutAWorldReadsNothing) {
    SWworld world;
    SWsimulationinterface block;  // never attached: no motion link gave it a world
    const uint32_t h = createhandle();
    SizedRecord r(TaggedBlock().record("SMNH", smnh_payload(h + 100)).end().bytes());
    EXPECT_FALSE(block.Load(&r.record));
    EXPECT_EQ(createhandle(), h + 1);
}

}  // namespace

namespace {

TEST(InteractivityBlock, SpriteBanksAreAddedAndAFailingBankKeepsThoseBeforeIt) {
    SWworld world;
    SpriteSpec good;
    good.width = 2;
    good.height = 1;
    good.colour = solid_pixels(2, 1, 1, 2, 3);
    good.mask_rows = {"##"};
    const Bytes banks = sprites_payload({bank({bank_info("arrow", 40), sprite_list({sprite(good)})}),
                                         bank({bank_info("bad", 41), sprite_list({sprite({sprite_size(2, 1, 3, "odd")})})})});
    EXPECT_FALSE(load_block(world, TaggedBlock().record("72SS", banks).record("SMNH", smnh_payload(1)).end().bytes()));
    EXPECT_TRUE(world.getinitialised());
    CTvx_SpriteBank* first = world.getsprites()->GetFirst();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "arrow");
    EXPECT_EQ(first->GetHandle(), 40u);
    ASSERT_NE(first->GetFirst(), nullptr);
    EXPECT_EQ(first->GetFirst()->GetWidth(), 2);
    EXPECT_EQ(first->GetNext(), nullptr);
}

}  // namespace
