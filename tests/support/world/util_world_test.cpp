// The engine utilities' test worlds load into what their description promises.
#include "support/world/UtilWorld.h"

#include "interact/events/Event.h"
#include "interact/values/Property.h"
#include "media/Sound.h"
#include "scene/Object.h"
#include "scene/textures/Texture.h"
#include "support/world/SubWorldFiles.h"
#include "support/TempDir.h"
#include "nodes/Node.h"
#include "world/resources/Resources.h"
#include "world/subworld/SubWorld.h"
#include "world/subworld/SubWorlds.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tvxtest;

// Loads the utility world afresh for each test of the fixture and compares nodes, textures,
// events, properties, resources and the sub-world definition with fixed tables. The constructor
// only records the load's status, because a fatal gtest assertion cannot be used in a constructor;
// each test therefore asserts status_ first, before it follows pointers into the world. The
// sub-world file is loaded separately at the end, in a world of its own.
class UtilWorld : public testing::Test {
protected:
    UtilWorld() {
        // The path must be set before the load, because loading writes resources out as files,
        // which a test below reads back from this directory.
        world_.tempfiles().settemppath(dir_.path().c_str());
        status_ = load_world_file(world_, util_world());
    }

    // A missing texture, or one without 32-bit texels, gives an empty vector, so the comparison
    // fails instead of reading through null. Width is widened to size_t before the multiplication
    // to keep the product out of int range limits.
    std::vector<uint32_t> texels(const char* name) {
        CTvx_Texture* t = world_.gettexture(name);
        if (!t || !t->Get32Bit()) return {};
        return std::vector<uint32_t>(t->Get32Bit(), t->Get32Bit() + size_t(t->GetWidth()) * t->GetHeight());
    }

    // Members are destroyed in reverse order, so the directory has to stand before the world to
    // outlive it.
    TempDir dir_;
    SWworld world_;
    // Starts at a value other than 0, the status the tests take as success.
    int32_t status_ = -1;
};

TEST_F(UtilWorld, HoldsTheNamedNodesWithTheirKinds) {
    ASSERT_EQ(status_, 0);
    struct Row {
        const char* name;
        bool movable;
        bool mesh;
        bool camera;
        const char* parent;
    };
    // Kinds are separate bits of one type value, so they can combine: "left" must have 1 and 32,
    // "cam" 1 and 64, "rig" only 1 of the three, and "pair" none of them.
    const Row rows[] = {
        {"rig", true, false, false, "RootNode"}, {"left", true, true, false, "rig"},
        {"arm", true, false, false, "rig"},      {"cam", true, false, true, "RootNode"},
        {"cam2", true, false, true, "RootNode"}, {"pair", false, false, false, "RootNode"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SWnode* n = world_.getrootnode()->findbyname(r.name);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ((n->gettype() & 1) != 0, r.movable);
        EXPECT_EQ((n->gettype() & 32) != 0, r.mesh);
        EXPECT_EQ((n->gettype() & 64) != 0, r.camera);
        ASSERT_NE(n->getparent(), nullptr);
        EXPECT_STREQ(n->getparent()->getname(), r.parent);
    }
}

TEST_F(UtilWorld, HoldsTheTexturesInOrder) {
    ASSERT_EQ(status_, 0);
    std::vector<std::string> names;
    // Follows the sibling chain from the first texture, so the comparison below also catches a
    // wrong order or an extra texture. The static_cast relies on the chain holding textures only.
    for (CTvx_Container* t = world_.getobj()->GetTexture(); t; t = t->GetNext())
        names.push_back(static_cast<CTvx_Texture*>(t)->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"bricks", "stripes", "sky"}));
    EXPECT_EQ(texels("bricks"), std::vector<uint32_t>(kBricksTexels.begin(), kBricksTexels.end()));
    EXPECT_EQ(texels("stripes"), std::vector<uint32_t>(kStripesTexels.begin(), kStripesTexels.end()));
    EXPECT_EQ(texels("sky"), std::vector<uint32_t>(kSkyTexels.begin(), kSkyTexels.end()));
    EXPECT_EQ(world_.gettexture("stripes")->GetWidth(), kStripesWidth);
}

TEST_F(UtilWorld, HoldsTheEventsWithTheirStatusAndProperties) {
    ASSERT_EQ(status_, 0);
    const struct {
        const char* name;
        bool active;
    } rows[] = {{"Spin", true}, {"Asleep", false}, {"Clicker", true}, {"Done", true}, {"Hello", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SWevent* e = world_.getevent(r.name);
        ASSERT_NE(e, nullptr);
        // The status takes its initial value when the simulation starts.
        EXPECT_EQ(e->getinitialstatus(), r.active);
    }
    // On an event, findbyname looks up a property. "speed" and "hidden" differ in the flag 8: 14
    // is 8 + 4 + 2, 6 is 4 + 2.
    SWproperty2* speed = world_.getevent("Spin")->findbyname("speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->gettype(), 8);
    EXPECT_EQ(speed->getflags(), 14);
    ASSERT_NE(world_.getevent("Spin")->findbyname("hidden"), nullptr);
    EXPECT_EQ(world_.getevent("Spin")->findbyname("hidden")->getflags(), 6);
}

TEST_F(UtilWorld, HoldsTheNodeAndSoundProperties) {
    ASSERT_EQ(status_, 0);
    const struct {
        const char* name;
        int32_t type;
        uint8_t flags;
    } rows[] = {{"count", 2, 14}, {"ratio", 8, 14}, {"on", 4, 14}, {"label", 1, 14}, {"dir", 16, 14},
                {"turn", 32, 14}, {"pose", 64, 14}, {"fixed", 8, 8},  {"secret", 2, 6}};
    SWnode* left = world_.getrootnode()->findbyname("left");
    ASSERT_NE(left, nullptr);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Qualified because a node's plain findbyname searches for nodes, as the call on the root
        // above does.
        SWproperty2* p = left->SWproperties2::findbyname(r.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->gettype(), r.type);
        EXPECT_EQ(p->getflags(), r.flags);
    }
    CTvx_Sound* beep = world_.getsounds()->FindByName("beep");
    ASSERT_NE(beep, nullptr);
    ASSERT_NE(beep->findbyname("volume"), nullptr);
    EXPECT_EQ(beep->findbyname("volume")->getflags(), 14);
    ASSERT_NE(beep->findbyname("muted"), nullptr);
    EXPECT_EQ(beep->findbyname("muted")->getflags(), 6);
}

TEST_F(UtilWorld, HoldsTheResourcesAndTheSubWorldDefinition) {
    ASSERT_EQ(status_, 0);
    std::vector<std::pair<std::string, uint32_t>> got;
    // Walks the list instead of looking up by name, since "notes.txt" and "tiny.dat" each occur
    // twice and both entries must be kept, in order, with their own sizes.
    for (SWresource* r = world_.getresources()->getfirst(); r; r = r->getnext())
        got.emplace_back(r->getname(), r->getcontentsize());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, uint32_t>>{
                       {"logo.bin", kLogoSize}, {"notes.txt", 8}, {"notes.txt", 4}, {"tiny.dat", 2}, {"tiny.dat", 6}}));
    // The later resources of a name wrote the shared file last.
    EXPECT_EQ(dir_.read("notes.txt"), (std::vector<uint8_t>{'w', 'x', 'y', 'z'}));
    // The file holds exactly the six bytes of the second "tiny.dat", with nothing left of the
    // two-byte one.
    EXPECT_EQ(dir_.read("tiny.dat"), (std::vector<uint8_t>{'3', '4', '5', '6', '7', '8'}));
    CTvx_SubWorld* extra = world_.getsubworlds()->GetFirst();
    ASSERT_NE(extra, nullptr);
    EXPECT_STREQ(extra->GetName(), "Extra");
    // Together with the check on the first entry, this proves that the list holds exactly one
    // definition.
    EXPECT_EQ(extra->GetNext(), nullptr);
}

// Uses its own directory and world instead of the fixture, so the names found here can come only
// from the sub-world's file.
TEST(UtilSubWorld, LoadsAsAWorldOfItsOwn) {
    TempDir dir;
    SWworld world;
    world.tempfiles().settemppath(dir.path().c_str());
    ASSERT_EQ(load_world_file(world, util_subworld()), 0);
    EXPECT_NE(world.getrootnode()->findbyname("rig"), nullptr);
    EXPECT_NE(world.gettexture("bricks"), nullptr);
    EXPECT_NE(world.getevent("Wave"), nullptr);
    EXPECT_NE(world.getevent("Spin"), nullptr);
}

}  // namespace
