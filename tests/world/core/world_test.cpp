// The world's engine tree: its textures looked up by name.
#include "world/core/World.h"

#include "nodes/Movable.h"
#include "nodes/Node.h"

#include "scene/nodes/Dummy.h"
#include "scene/Object.h"
#include "scene/textures/TexCI24.h"
#include "scene/textures/TextureContainer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Two texture groups, the second holding a texture that shares a name with one in the first.
class WorldTextures : public ::testing::Test {
protected:
    void SetUp() override {
        CTvx_Object* obj = world.getobj();
        ASSERT_NE(obj, nullptr);
        const uint32_t red[2] = {0xFF0000, 0xFF0000};
        const uint32_t blue[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        const uint32_t green[1] = {0xFF00};
        first = new CTvx_TexCI24("wood", 2, 1, red);
        obj->AddTexture(first);
        obj->AddTexture(new CTvx_TexCI24("Stone", 2, 2, blue));
        auto* second_group = new CTvx_TextureContainer();
        obj->AddChild(second_group);
        second_group->AddChild(new CTvx_TexCI24("wood", 1, 1, green));
        late = new CTvx_TexCI24("glass", 1, 1, green);
        second_group->AddChild(late);
    }

    SWworld world;
    CTvx_TexCI24* first = nullptr;
    CTvx_TexCI24* late = nullptr;
};

TEST_F(WorldTextures, FirstExactMatchAcrossGroups) {
    EXPECT_EQ(world.gettexture("wood"), first);
    EXPECT_EQ(world.gettexture("glass"), late);
    EXPECT_EQ(world.gettexture("stone"), nullptr);  // case matters
    EXPECT_EQ(world.gettexture("woo"), nullptr);
    EXPECT_EQ(world.gettexture(nullptr), nullptr);
}

TEST_F(WorldTextures, SizeAndTexelsOnlyWhenFound) {
    uint32_t w = 77, h = 88;
    uint32_t* texels = world.gettexture("Stone", &w, &h);
    ASSERT_NE(texels, nullptr);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(texels[3] & 0xFFFFFFu, 0xFFu);

    w = 77;
    h = 88;
    EXPECT_EQ(world.gettexture("none", &w, &h), nullptr);
    EXPECT_EQ(w, 77u);
    EXPECT_EQ(h, 88u);
}

// Visitor that appends the node's name and a separator to the string given as a.
void record(SWnode* node, void* a, void*) {
    auto* out = static_cast<std::string*>(a);
    *out += node->getname() ? node->getname() : "?";
    *out += ' ';
}

// A node that visits itself but keeps the walk out of its children.
class Closed : public SWnode {
protected:
    bool visit(SWvisitor fn, void* a, void* b) override {
        SWnode::visit(fn, a, b);
        return false;
    }
};

// root( a( a1 a2( x ) ) shut( hidden ) b )
struct Tree {
    Tree() {
        a->setname("a");
        a->setid(1);
        a->add(world.getrootnode());
        auto* a1 = new SWnode();
        a1->setname("a1");
        a1->add(a);
        a2->setname("a2");
        a2->setid(7);
        a2->add(a);
        auto* x = new SWnode();
        x->setname("x");
        x->setid(7);
        x->add(a2);
        shut->setname("shut");
        shut->add(world.getrootnode());
        auto* hidden = new SWnode();
        hidden->setname("hidden");
        hidden->add(shut);
        b->setname("b");
        b->setid(1);
        b->add(world.getrootnode());
    }
    SWworld world;
    SWnode* a = new SWnode();
    SWnode* a2 = new SWnode();
    SWnode* shut = new Closed();
    SWnode* b = new SWnode();
};

TEST(NodeWalks, DispatchVisitsParentsFirstAndHonoursClosedNodes) {
    Tree t;
    std::string seen;
    t.world.getrootnode()->dispatch(record, &seen, nullptr);
    EXPECT_EQ(seen, "RootNode a a1 a2 x shut b ");

    seen.clear();
    t.a->dispatch(record, &seen, nullptr);  // the subtree only, not the siblings after it
    EXPECT_EQ(seen, "a a1 a2 x ");

    seen.clear();
    t.a2->execute(record, &seen, nullptr);
    EXPECT_EQ(seen, "a2 ");
}

TEST(NodeWalks, FindByIdTakesTheFirstInWalkOrder) {
    Tree t;
    SWnode* root = t.world.getrootnode();
    EXPECT_EQ(root->findbyid(1), t.a);
    EXPECT_EQ(root->findbyid(7), t.a2);
    EXPECT_EQ(root->findbyid(-1), root);
    EXPECT_EQ(t.b->findbyid(7), nullptr);  // only below the start
    EXPECT_EQ(root->findbyid(99), nullptr);
}

TEST(NodeWalks, FindByMeshAnswersOnlyMovableTwins) {
    // The engine nodes outlive the world, whose stop at destruction still visits its twins.
    CTvx_Dummy engine_a, engine_b;
    SWworld world;
    auto* plain = new SWnode();
    plain->add(world.getrootnode());
    auto* m = new SWmovable();
    m->add(plain);
    EXPECT_EQ(m->replacemesh(&engine_a), nullptr);
    EXPECT_EQ(world.getrootnode()->findbymesh(&engine_a), m);
    EXPECT_EQ(world.getrootnode()->findbymesh(&engine_b), nullptr);
    EXPECT_EQ(m->replacemesh(&engine_b), &engine_a);
    EXPECT_EQ(world.getrootnode()->findbymesh(&engine_a), nullptr);
    EXPECT_EQ(plain->findbymesh(&engine_b), m);
}

}  // namespace
