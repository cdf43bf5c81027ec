// The render and texture procedures of the action catalogue, run through the event engine with
// the real catalogue: the background (colour, texture copy, fallback, windows), hiding, bilinear
// filtering and the hotspot alter ego, each with its anti-aliasing invalidation.
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "scene/nodes/Background.h"
#include "scene/nodes/Dummy.h"
#include "scene/materials/Material.h"
#include "scene/Object.h"
#include "scene/textures/TexCI24.h"
#include "support/interact/ActionRig.h"
#include "support/render/RecordingWindowManager.h"
#include "world/nodes/Hotspot.h"
#include "nodes/Movable.h"
#include "world/nodes/NamedSelection.h"
#include "world/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using tvx::interact::kEventWorldStep;
using tvxtest::ActionRig;
using tvxtest::RecordingWindowManager;
using tvxtest::WindowManagerSeam;

// Kind numbers that pick an action out of the catalogue. They are paired at each rig.action call
// with the node class whose fields the test goes on to set.
constexpr int32_t kBackground = 19, kHide = 21, kUnhide = 22, kBilinear = 23, kAlterEgo = 58;

// ---- background ----

class BackgroundAction : public ::testing::Test {
protected:
    // The node is handed back before a frame has run, so a test can still set its colour, texture
    // name or mode. The action takes effect only in the next rig.frame().
    SWsetbackgroundactionnode* background_action() {
        return rig.action<SWsetbackgroundactionnode>(rig.event(kEventWorldStep), kBackground);
    }
    // Reads the pointer afresh from the world object on each call. A later run of the action
    // replaces the background, so a pointer kept from before that run may serve only for comparing
    // addresses.
    CTvx_Background* background() const { return rig.world.getobj()->GetBackground(); }
    // Copies the pixels into a vector so that two textures can be compared by content rather than
    // by address. A texture whose Get32Bit() is null yields an empty vector. The cast makes the
    // multiplication of width and height run in size_t.
    std::vector<uint32_t> texels(CTvx_Texture* t) const {
        const uint32_t* p = t->Get32Bit();
        return p ? std::vector<uint32_t>(p, p + size_t(t->GetWidth()) * t->GetHeight()) : std::vector<uint32_t>{};
    }

    ActionRig rig;
};

struct ColourCase {
    const char* label;
    float r, g, b;
    // Packed as 0xRRGGBB: red 1.0, green 0.5 and blue 0.0 give 0xFF, 0x80 and 0x00, hence
    // 0xFF8000.
    int32_t colour;
};

class BackgroundColour : public BackgroundAction, public ::testing::WithParamInterface<ColourCase> {};

// Values beyond the byte range saturate instead of wrapping: 1.5 x 255 + 0.5 = 383 is expected as
// 255, while its low byte alone would be 127. Negative values, minus infinity and NaN are expected
// as 0, and 1e30 and plus infinity as 255. With no texture name set, the background must carry the
// colour and no texture.
TEST_P(BackgroundColour, EachChannelIsTheWholePartOfCTimes255PlusAHalfKeptToAByte) {
    const ColourCase& c = GetParam();
    SWsetbackgroundactionnode* set = background_action();
    set->color[0] = c.r;
    set->color[1] = c.g;
    set->color[2] = c.b;
    rig.frame();
    ASSERT_NE(background(), nullptr);
    EXPECT_EQ(background()->GetColor(), c.colour);
    EXPECT_EQ(background()->GetTex(), nullptr);
    EXPECT_TRUE(background()->GetUpdate()) << "marked for update";
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// 0.5 x 255 + 0.5 = 128; 0.2 x 255 + 0.5 = 51.5 gives 51; 0.999 x 255 + 0.5 = 255.245 gives 255;
// 0.003 x 255 + 0.5 = 1.265 gives 1; 0.1 x 255 + 0.5 = 26.
INSTANTIATE_TEST_SUITE_P(
    Colours, BackgroundColour,
    ::testing::Values(ColourCase{"OrangeOfTheWorkedExample", 1.0f, 0.5f, 0.0f, 0xFF8000},
                      ColourCase{"TheNodesDefaultBlue", 0.0f, 0.0f, 1.0f, 0x0000FF},
                      ColourCase{"RoundingBelowAndAtTheTop", 1.5f, 0.2f, 0.999f, 0xFF33FF},
                      ColourCase{"SmallValues", 0.001f, 0.003f, 1e30f, 0x0001FF},
                      ColourCase{"OutOfRangeAndNotANumber", 2.0f, -1.0f, kNaN, 0xFF0000},
                      ColourCase{"Infinities", -kInf, kInf, 0.1f, 0x00FF1A}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(BackgroundAction, ATextureIsCopiedAsTheBackgroundAndEveryWindowGetsItAtOnce) {
    // Stands before the windows are made, because the checks below downcast their managers to
    // RecordingWindowManager without a runtime test.
    WindowManagerSeam seam;
    Tvx_XWindow record = tvxtest::window_record(64, 48);
    SWwindow* a = rig.world.windows().newwindow(&record, false, 1);
    SWwindow* b = rig.world.windows().newwindow(&record, false, 1);
    SWwindow* bare = rig.world.windows().newwindow(&record, false, 0);  // no window manager
    ASSERT_NE(a->getwindowsmanager(), nullptr);
    ASSERT_EQ(bare->getwindowsmanager(), nullptr);
    // Six different values in a 3 x 2 layout, so a texel that is lost, repeated or moved in the
    // copy shows up in the comparison.
    const uint32_t sky_texels[6] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203};
    auto* sky = new CTvx_TexCI24("sky", 3, 2, sky_texels);
    rig.world.getobj()->AddTexture(sky);
    SWsetbackgroundactionnode* set = background_action();
    set->SetTextureName("sky");
    set->mode = 0;
    rig.frame();

    CTvx_Background* first = background();
    ASSERT_NE(first, nullptr);
    CTvx_Texture* copy = first->GetTex();
    ASSERT_NE(copy, nullptr);
    // The background must hold a texture object of its own with equal texels. The named texture
    // stays in the world object and is not handed over.
    EXPECT_NE(copy, sky);
    EXPECT_NE(dynamic_cast<CTvx_TexCI24*>(copy), nullptr);
    EXPECT_STREQ(copy->GetName(), "bgtexture");
    EXPECT_EQ(copy->GetWidth(), 3u);
    EXPECT_EQ(copy->GetHeight(), 2u);
    EXPECT_EQ(texels(copy), texels(sky));
    EXPECT_EQ(first->GetMode(), 0);
    EXPECT_EQ(set->GetTexture(), sky) << "found once and kept";
    for (SWwindow* w : {a, b}) {
        auto* m = static_cast<RecordingWindowManager*>(w->getwindowsmanager());
        // Only the last recorded call is compared, so earlier SetBackground calls on the same
        // manager do not matter.
        const auto calls = m->calls_of("SetBackground");
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().p, first);
    }

    // A second run replaces the first background, which the object deletes: every window holds
    // the new one when the run ends, before anything can draw.
    for (SWevent* e = rig.world.events().getfirstevent(); e; e = e->getnext()) e->reset();
    // The loop above resets the events so that this second frame runs the action again and builds
    // another background.
    rig.frame();
    CTvx_Background* second = background();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    for (SWwindow* w : {a, b})
        EXPECT_EQ(static_cast<RecordingWindowManager*>(w->getwindowsmanager())->calls_of("SetBackground").back().p,
                  second);
}

// The node keeps the texture it found, so deleting that texture has to clear the kept pointer. The
// next run must then search by name and find the replacement. The two textures share the name
// "sky" and differ in their single texel, which tells from the background alone which one was
// copied.
TEST_F(BackgroundAction, ADeletedTextureIsLookedUpByNameAgain) {
    const uint32_t old_texels[1] = {0x111111};
    const uint32_t new_texels[1] = {0x222222};
    auto* sky = new CTvx_TexCI24("sky", 1, 1, old_texels);
    rig.world.getobj()->AddTexture(sky);
    SWsetbackgroundactionnode* set = background_action();
    set->SetTextureName("sky");
    rig.frame();
    ASSERT_NE(background()->GetTex(), nullptr);
    EXPECT_EQ(texels(background()->GetTex()), std::vector<uint32_t>{0x111111});

    sky->Disconnect();
    delete sky;  // as a sub-world takes its textures along
    // Checked before the replacement is added: the node must already read null here, not the
    // address of the deleted texture.
    EXPECT_EQ(set->GetTexture(), nullptr);
    auto* again = new CTvx_TexCI24("sky", 1, 1, new_texels);
    rig.world.getobj()->AddTexture(again);
    for (SWevent* e = rig.world.events().getfirstevent(); e; e = e->getnext()) e->reset();
    rig.frame();
    EXPECT_EQ(set->GetTexture(), again);
    ASSERT_NE(background()->GetTex(), nullptr);
    EXPECT_EQ(texels(background()->GetTex()), std::vector<uint32_t>{0x222222});
}

// Covers two ways of having nothing to copy: "empty" is found but has null texels, and "missing"
// matches no texture. Both passes share one rig, so the second adds its action beside the first.
// Green is used because it differs from the node's default blue, which proves that the colour set
// here was the one applied.
TEST_F(BackgroundAction, ATextureWithoutTexelsOrAMissingOneFallsBackToTheColour) {
    auto* empty = new CTvx_TexCI24();
    empty->SetName("empty");
    rig.world.getobj()->AddTexture(empty);
    ASSERT_EQ(empty->Get32Bit(), nullptr);
    for (const char* name : {"empty", "missing"}) {
        SWsetbackgroundactionnode* set = background_action();
        set->SetTextureName(name);
        set->color[0] = 0.0f;
        set->color[1] = 1.0f;
        set->color[2] = 0.0f;
        rig.frame();
        ASSERT_NE(background(), nullptr) << name;
        EXPECT_EQ(background()->GetTex(), nullptr) << name;
        EXPECT_EQ(background()->GetColor(), 0x00FF00) << name;
    }
}

TEST_F(BackgroundAction, InvalidatesTheAntialiasing) {
    background_action();
    // Arming has to come before the frame, since the later check asks whether that frame undid the
    // armed state.
    rig.arm_antialiasing();
    rig.frame();
    EXPECT_TRUE(rig.antialiasing_invalidated());
}

// ---- hiding ----

// Arm > Hand > Finger, and a Pair selection of Arm and Finger.
class HideAction : public ::testing::Test {
protected:
    void SetUp() override {
        arm = rig.movable("Arm");
        hand = rig.movable("Hand", arm);
        finger = rig.movable("Finger", hand);
        auto* pair = new SWnamedselection();
        pair->setname("Pair");
        pair->add(arm);
        pair->add(finger);
        // The qualified call hangs the selection itself under the root node, while the plain add
        // calls above put members into the selection.
        pair->SWnode::add(rig.world.getrootnode());
    }
    // Reads the status stored on each node, which is not inherited: hiding Arm alone leaves Hand
    // and Finger reported as not hidden.
    std::vector<bool> hidden() const { return {arm->gethidestatus(), hand->gethidestatus(), finger->gethidestatus()}; }

    ActionRig rig;
    SWmovable *arm = nullptr, *hand = nullptr, *finger = nullptr;
};

struct HideCase {
    const char* label;
    int32_t type;
    const char* name;
    bool subtree;
    // Starting state given to all three nodes. The unhide cases begin hidden, so a node the action
    // does not reach stays true in the result.
    bool all_hidden_before;
    std::vector<bool> hidden;  // arm, hand, finger
    // False for the names that match no node: a run that reaches nothing must leave the
    // anti-aliasing alone.
    bool invalidates;
};

class HideRun : public HideAction, public ::testing::WithParamInterface<HideCase> {};

TEST_P(HideRun, ReachesTheSubtreeOnlyWithItsFlag) {
    const HideCase& c = GetParam();
    // The starting state is written before arming, so that only the action's own changes can count
    // as an invalidation.
    for (SWmovable* n : {arm, hand, finger}) n->sethidestatus(c.all_hidden_before);
    auto* action = rig.action<SWhideunhideactionnode>(rig.event(kEventWorldStep), c.type, {c.name});
    action->subtree = c.subtree;
    rig.arm_antialiasing();
    rig.frame();
    EXPECT_EQ(hidden(), c.hidden);
    EXPECT_EQ(rig.antialiasing_invalidated(), c.invalidates);
}

// UnhideSubtree starts from {true, true, true} and names Hand: Hand and Finger become visible
// while Arm, above them, stays hidden. SelectionMembersAlone hides Arm and Finger but skips Hand,
// which lies between them in the tree and is no member. With the subtree flag, Hand is reached
// through Arm.
INSTANTIATE_TEST_SUITE_P(
    Cases, HideRun,
    ::testing::Values(HideCase{"HideAlone", kHide, "Arm", false, false, {true, false, false}, true},
                      HideCase{"HideSubtree", kHide, "Arm", true, false, {true, true, true}, true},
                      HideCase{"HideLeaf", kHide, "Finger", true, false, {false, false, true}, true},
                      HideCase{"UnhideAlone", kUnhide, "Arm", false, true, {false, true, true}, true},
                      HideCase{"UnhideSubtree", kUnhide, "Hand", true, true, {true, false, false}, true},
                      HideCase{"SelectionMembersAlone", kHide, "Pair", false, false, {true, false, true}, true},
                      HideCase{"SelectionMembersWithSubtrees", kHide, "Pair", true, false, {true, true, true}, true},
                      HideCase{"UnknownName", kHide, "Leg", true, false, {false, false, false}, false},
                      HideCase{"NamesAreExact", kHide, "arm", true, false, {false, false, false}, false}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- bilinear filtering ----

TEST(BilinearAction, SwitchesEveryMaterialAndDoesNothingWithoutAParameter) {
    ActionRig rig;
    CTvx_Material* m[2] = {new CTvx_Material(), new CTvx_Material()};
    // An unrelated flag set beforehand shows that switching the filter touches only its own bit:
    // 0x40 becomes 0x48 when switched on and 0x40 again when switched off.
    m[1]->SetFlags(0x40);
    for (CTvx_Material* x : m) rig.world.getobj()->AddMaterial(x);
    constexpr uint32_t kBilinearBit = 0x8;

    // This action gets no parameter, so it must neither set the bit nor invalidate.
    rig.action(rig.event(kEventWorldStep), kBilinear);
    rig.arm_antialiasing();
    rig.frame();
    EXPECT_EQ(m[0]->GetFlags() & kBilinearBit, 0u);
    EXPECT_FALSE(rig.antialiasing_invalidated());

    SWactionnode* on = rig.action(rig.event(kEventWorldStep), kBilinear);
    uint8_t one = 1;
    on->addparameter(&one, tvx::interact::kParamByte, true);
    // No new arming is needed here: the first frame was just shown to leave the armed state
    // intact, so the invalidation checked below comes from this one.
    rig.frame();
    EXPECT_EQ(m[0]->GetFlags(), kBilinearBit);
    EXPECT_EQ(m[1]->GetFlags(), 0x40u | kBilinearBit);
    EXPECT_TRUE(rig.antialiasing_invalidated());

    SWactionnode* off = rig.action(rig.event(kEventWorldStep), kBilinear);
    uint8_t zero = 0;
    off->addparameter(&zero, tvx::interact::kParamByte, true);
    rig.frame();
    EXPECT_EQ(m[0]->GetFlags(), 0u);
    EXPECT_EQ(m[1]->GetFlags(), 0x40u);
}

// ---- hotspot alter ego ----

// A 2 x 2 "wall" texture with the hotspot "Spot" over its top left texel, whose alter ego is one
// texel.
class AlterEgoAction : public ::testing::Test {
protected:
    // The top byte is filled in because corner() forces it to 0xFF before comparing. Only the 24
    // colour bits can therefore make a difference.
    static constexpr uint32_t kWall = 0xFF000000u | 0x123456u;
    static constexpr uint32_t kEgo = 0xFF000000u | 0xABCDEFu;

    void SetUp() override {
        const uint32_t wall_texels[4] = {kWall, kWall, kWall, kWall};
        wall = new CTvx_TexCI24("wall", 2, 2, wall_texels);
        rig.world.getobj()->AddTexture(wall);
        spot = new SWhotspot();
        spot->setname("Spot");
        spot->settexname("wall");
        // Half of a 2 x 2 texture is one texel each way, which matches the 1 x 1 patch size and
        // the 1 x 1 alter ego texture set below.
        spot->setrect(0.0f, 0.0f, 0.5f, 0.5f);
        spot->setpatchsize(1, 1);
        const uint32_t ego[1] = {kEgo};
        spot->SetAlterEgo(new CTvx_TexCI24("ego", 1, 1, ego));
        spot->SWnode::add(rig.world.getrootnode());
        // A node that can be found by name but is no hotspot, needed by the last test.
        rig.movable("Plain");
    }
    // Arms just before the frame, so a hotspot state prepared by the caller does not count as an
    // invalidation by the action.
    void run(uint8_t mode, const char* name = "Spot") {
        rig.action<SWsetalteregoactionnode>(rig.event(kEventWorldStep), kAlterEgo, {name})->mode = mode;
        rig.arm_antialiasing();
        rig.frame();
    }
    // Looks at the wall's own texel, since showing the alter ego changes the wall texture and
    // hiding it must bring the old texel back.
    uint32_t corner() const { return wall->Get32Bit()[0] | 0xFF000000u; }

    ActionRig rig;
    CTvx_TexCI24* wall = nullptr;
    SWhotspot* spot = nullptr;
};

struct EgoCase {
    const char* label;
    uint8_t mode;
    bool shown_before;
    bool shown_after;
    bool invalidates;  // only when the hotspot reports a change
};

class AlterEgoRun : public AlterEgoAction, public ::testing::WithParamInterface<EgoCase> {};

TEST_P(AlterEgoRun, ModeOneShowsTwoTogglesOthersHide) {
    const EgoCase& c = GetParam();
    if (c.shown_before) {
        // The setter returns true when it changed the status. The assertion thus also confirms
        // that the hotspot started out hidden.
        ASSERT_TRUE(spot->SetAlterEgoStatus(true));
    }
    run(c.mode);
    EXPECT_EQ(spot->GetAlterEgoStatus(), c.shown_after);
    EXPECT_EQ(corner(), c.shown_after ? kEgo : kWall);
    EXPECT_EQ(rig.antialiasing_invalidated(), c.invalidates);
}

// Asking for the state already present, as in OnWhenOn and OffWhenOff, changes nothing and must
// not invalidate. A toggle changes the state from either side, so both of its cases invalidate.
// Mode 7 acts like 0.
INSTANTIATE_TEST_SUITE_P(Modes, AlterEgoRun,
                         ::testing::Values(EgoCase{"OnFromOff", 1, false, true, true},
                                           EgoCase{"OnWhenOn", 1, true, true, false},
                                           EgoCase{"ToggleFromOff", 2, false, true, true},
                                           EgoCase{"ToggleFromOn", 2, true, false, true},
                                           EgoCase{"OffFromOn", 0, true, false, true},
                                           EgoCase{"OffWhenOff", 0, false, false, false},
                                           EgoCase{"AnyOtherModeIsOff", 7, true, false, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// Both actions hang on one event and run in the same frame, which run() cannot set up because it
// adds one action per call. The first toggle puts kEgo into the corner, and the second must
// restore kWall.
TEST_F(AlterEgoAction, ToggledTwiceReturnsToTheFirstState) {
    SWevent* e = rig.event(kEventWorldStep);
    rig.action<SWsetalteregoactionnode>(e, kAlterEgo, {"Spot"})->mode = 2;
    rig.action<SWsetalteregoactionnode>(e, kAlterEgo, {"Spot"})->mode = 2;
    rig.frame();
    EXPECT_FALSE(spot->GetAlterEgoStatus());
    EXPECT_EQ(corner(), kWall);
}

// "Plain" names a node of another type and "Nowhere" names no node. Mode 1 is used because it
// would show the alter ego if the action wrongly reached Spot, which starts hidden.
TEST_F(AlterEgoAction, NodesThatAreNoHotspotsDoNothing) {
    for (const char* name : {"Plain", "Nowhere"}) {
        run(1, name);
        EXPECT_FALSE(rig.antialiasing_invalidated()) << name;
    }
    EXPECT_FALSE(spot->GetAlterEgoStatus());
}

}  // namespace
