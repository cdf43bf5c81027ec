// Scene-graph nodes: tree edits and the child count they keep, child and level lookups, the
// depth-first searches, typed walks, destruction, the "SMBK" record of named key ranges and the
// outline dump.
#include "nodes/Motion.h"
#include "interact/values/Property.h"
#include "support/fileformat/MemoryReader.h"
#include "support/anim/SubMotionRecords.h"
#include "nodes/CameraNode.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "nodes/NodeWalk.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

// A node of any type, for the dump, that counts its destructions.
struct Counted : SWnode {
    // Without a deaths counter the destructor counts nothing, so trees that only need names can
    // leave it out.
    explicit Counted(const char* name, uint8_t type = 0, int* deaths = nullptr) : SWnode(type), deaths_(deaths) {
        setname(name);
    }
    ~Counted() override {
        if (deaths_) ++*deaths_;
    }
    // Borrowed from the test: the int has to outlive the node, because the destructor writes to
    // it.
    int* deaths_;
};

// The names of the node's children, in chain order.
std::vector<std::string> children_of(const SWnode* n) {
    std::vector<std::string> out;
    // An unnamed child gives an empty string, since building a std::string from a null pointer is
    // undefined.
    for (SWnode* c = n->getfirstchild(); c; c = c->getnextsibling()) out.push_back(c->getname() ? c->getname() : "");
    return out;
}

using Names = std::vector<std::string>;

TEST(NodeTree, AddInsertSiblingAndRemoveAllKeepOrderAndCount) {
    // The root lives on the stack and takes its heap children with it when it dies. A node
    // detached from it must be deleted by the test or added again.
    Counted root("root");
    auto* a = new Counted("a");
    auto* b = new Counted("b");
    auto* c = new Counted("c");
    a->add(&root);
    c->add(&root);
    // b goes directly behind a and before c, although c was added earlier.
    a->insertsibling(b);
    EXPECT_EQ(children_of(&root), (Names{"a", "b", "c"}));
    EXPECT_EQ(root.getnumchildren(), 3);
    EXPECT_EQ(b->getparent(), &root);
    // Insertion after the last child keeps appending at the real end.
    auto* d = new Counted("d");
    c->insertsibling(d);
    auto* e = new Counted("e");
    e->add(&root);
    EXPECT_EQ(children_of(&root), (Names{"a", "b", "c", "d", "e"}));

    auto* under = new Counted("under");
    under->add(e);
    // removeall takes e out together with its subtree, unlike remove, which hands the children up.
    // The root's count drops from 5 to 4, and "under" was never part of it because only direct
    // children count.
    e->removeall();
    EXPECT_EQ(children_of(&root), (Names{"a", "b", "c", "d"}));
    EXPECT_EQ(root.getnumchildren(), 4);
    EXPECT_EQ(e->getparent(), nullptr);
    EXPECT_EQ(e->getnextsibling(), nullptr);
    EXPECT_EQ(children_of(e), (Names{"under"})) << "the subtree stays with the node";
    // The last child went: a new child follows d, not the detached e.
    e->add(&root);
    EXPECT_EQ(children_of(&root), (Names{"a", "b", "c", "d", "e"}));
    a->removeall();
    // a has no parent any more, so nothing else would delete it.
    delete a;
    EXPECT_EQ(children_of(&root), (Names{"b", "c", "d", "e"}));

    // Edits given nothing, or a node outside a tree, change nothing.
    Counted loose("loose");
    loose.removeall();
    loose.remove();
    b->insertsibling(nullptr);
    Counted x("x");
    loose.insertsibling(&x);  // no parent: nothing
    EXPECT_EQ(x.getparent(), nullptr);
    EXPECT_EQ(loose.getnumchildren(), 0);
    EXPECT_EQ(root.getnumchildren(), 4);
    // A null parent does not detach the node; b stays where it was.
    b->add(nullptr);
    EXPECT_EQ(b->getparent(), &root);

    // A node inserted while still in a tree moves; one above the anchor is refused.
    auto* under_b = new Counted("under_b");
    under_b->add(b);
    // under_b leaves b, whose count falls from 1 to 0, and lands between d and e, which takes the
    // root from 4 to 5.
    d->insertsibling(under_b);
    EXPECT_EQ(children_of(&root), (Names{"b", "c", "d", "under_b", "e"}));
    EXPECT_EQ(b->getnumchildren(), 0);
    auto* deeper = new Counted("deeper");
    deeper->add(c);
    // c is the parent of deeper. Placing it beside deeper would make c its own child and cut the
    // loop off from the root.
    deeper->insertsibling(c);
    // A node as its own sibling would link to itself, and a walk along the chain would not end.
    deeper->insertsibling(deeper);
    EXPECT_EQ(c->getparent(), &root);
    EXPECT_EQ(children_of(c), (Names{"deeper"}));
    EXPECT_EQ(root.getnumchildren(), 5);
}

// remove takes out one node and keeps its children in the tree. They go to the end of the former
// parent's chain, not into the gap the node leaves, so "last" comes before "c1".
TEST(NodeTree, RemoveHandsTheChildrenToTheFormerParentInOrder) {
    Counted parent("p");
    auto* first = new Counted("first");
    auto* middle = new Counted("middle");
    auto* last = new Counted("last");
    for (SWnode* n : {(SWnode*)first, (SWnode*)middle, (SWnode*)last}) n->add(&parent);
    for (const char* name : {"c1", "c2", "c3"}) (new Counted(name))->add(middle);
    middle->remove();
    EXPECT_EQ(children_of(&parent), (Names{"first", "last", "c1", "c2", "c3"}));
    // Three children before, one removed and three handed up.
    EXPECT_EQ(parent.getnumchildren(), 5);
    // The moved children need their parent pointer changed as well; the chain and the count alone
    // would not show a stale one.
    for (SWnode* c = parent.getfirstchild(); c; c = c->getnextsibling()) EXPECT_EQ(c->getparent(), &parent);
    EXPECT_EQ(middle->getparent(), nullptr);
    EXPECT_EQ(middle->getfirstchild(), nullptr);
    EXPECT_EQ(middle->getnumchildren(), 0);
    // The former parent's end moved to c3.
    (new Counted("after"))->add(&parent);
    EXPECT_EQ(children_of(&parent).back(), "after");
    EXPECT_EQ(parent.getnumchildren(), 6);
    // middle is detached and empty by now, so deleting it touches neither the parent nor the
    // children handed up.
    delete middle;
}

struct ChildCase {
    const char* name;
    int32_t index;
    // Expected name of the child found at the index.
    const char* expected;  // null: no node
};

class NodeChild : public testing::TestWithParam<ChildCase> {};

// With three children the valid indexes are 0 to 2. The count itself, a negative index and a huge
// one give null instead of running past the end of the chain.
TEST_P(NodeChild, CountsFromZeroAlongTheChain) {
    Counted root("root");
    for (const char* n : {"a", "b", "c"}) (new Counted(n))->add(&root);
    SWnode* c = root.getchild(GetParam().index);
    if (!GetParam().expected) {
        EXPECT_EQ(c, nullptr);
        return;
    }
    // ASSERT ends the test here, before the name of a null node is read.
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->getname(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Indexes, NodeChild,
                         testing::Values(ChildCase{"First", 0, "a"}, ChildCase{"Last", 2, "c"},
                                         ChildCase{"AtTheCount", 3, nullptr}, ChildCase{"Negative", -1, nullptr},
                                         ChildCase{"Huge", 0x7FFFFFFF, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// Levels are 0 for a child of the root and 1 for a grandchild. The root and a node outside any
// tree both give -1, so the level cannot tell them apart; getroot can, being null for the loose
// node.
TEST(NodeTree, LevelCountsFromTheRootsChildren) {
    SWworld world;
    SWrootnode* root = world.getrootnode();
    auto* child = new SWmovable();
    auto* grandchild = new SWmovable();
    child->add(root);
    grandchild->add(child);
    EXPECT_EQ(root->getlevel(), -1);
    EXPECT_EQ(child->getlevel(), 0);
    EXPECT_EQ(grandchild->getlevel(), 1);
    SWnode loose;
    EXPECT_EQ(loose.getlevel(), -1);
    EXPECT_EQ(root->gettype(), 16);
    EXPECT_STREQ(root->getname(), "RootNode");
    EXPECT_EQ(root->getid(), -1);
    EXPECT_EQ(child->getroot(), root);
    EXPECT_EQ(loose.getroot(), nullptr);
}

// The tree is top (a (a_child), b (unnamed)), with the name "twin" on both a_child and b. A
// breadth-first search would find b first; depth first finds a_child.
TEST(NodeLookup, FirstMatchDepthFirstParentsBeforeChildren) {
    Counted top("same");
    auto* a = new Counted("a");
    auto* a_child = new Counted("twin");
    auto* b = new Counted("twin");
    a->add(&top);
    a_child->add(a);
    b->add(&top);
    // It gives the search for an empty name below a node it could wrongly match.
    auto* unnamed = new SWnode();
    unnamed->add(b);
    EXPECT_EQ(top.findbyname("same"), &top) << "the start node itself comes first";
    EXPECT_EQ(top.findbyname("twin"), a_child) << "a's subtree before its later sibling";
    EXPECT_EQ(b->findbyname("twin"), b);
    EXPECT_EQ(top.findbyname("TWIN"), nullptr) << "case matters";
    EXPECT_EQ(top.findbyname(nullptr), nullptr);
    EXPECT_EQ(top.findbyname(""), nullptr) << "unnamed nodes never match";
    // Ids may repeat as names do, and the lookup by id follows the same order. Starting at b finds
    // b, since a_child is outside its subtree.
    a_child->setid(7);
    b->setid(7);
    EXPECT_EQ(top.findbyid(7), a_child);
    EXPECT_EQ(b->findbyid(7), b);
    EXPECT_EQ(top.findbyid(8), nullptr);
}

// A node that ends the walk at itself, as a node standing for others does: its children are not
// walked into.
struct WalkStop : Counted {
    using Counted::Counted;
    // The node itself is still reported through fn. The false only keeps the walk out of its
    // children, and the walk goes on with the nodes after it.
    bool visit(SWvisitor fn, void* a, void* b) override {
        fn(this, a, b);
        return false;
    }
};

// A visitor with state of its own: a walk must call the caller's object, not a copy of it.
struct Collect {
    Names names;
    // The name goes straight into a std::string, so a node walked with this visitor must have one.
    void operator()(SWnode* n) { names.push_back(n->getname()); }
};

TEST(NodeWalk, TypedWalksVisitWhatDispatchAndExecuteVisitInTheirOrder) {
    // top - a - a1
    //         - a2 (ends the walk) - a21
    //     - b - b1
    Counted top("top");
    auto* a = new Counted("a");
    auto* a1 = new Counted("a1");
    auto* a2 = new WalkStop("a2");
    auto* a21 = new Counted("a21");
    auto* b = new Counted("b");
    auto* b1 = new Counted("b1");
    a->add(&top);
    a1->add(a);
    a2->add(a);
    a21->add(a2);
    b->add(&top);
    b1->add(b);

    Collect all;
    tvx::nodes::walk_nodes(&top, all);
    // a21 is missing because a2 returned false, yet b and b1 still follow.
    EXPECT_EQ(all.names, (Names{"top", "a", "a1", "a2", "b", "b1"}));
    Collect sub;
    // a has a later sibling b. A walk that climbs back up from a2 must stop at its start node and
    // not step across to b.
    tvx::nodes::walk_nodes(a, sub);
    EXPECT_EQ(sub.names, (Names{"a", "a1", "a2"})) << "the walk stays under its start";
    Collect alone;
    // visit_node reports one node and does not go down to a1 and a2.
    tvx::nodes::visit_node(a, alone);
    EXPECT_EQ(alone.names, (Names{"a"}));
    int visits = 0;
    tvx::nodes::walk_nodes(b, [&visits](SWnode*) { ++visits; });
    EXPECT_EQ(visits, 2);
}

// The name has a current value and one to return to. setname sets both, while writing through the
// property changes only the current one, so reset goes from "window" back to "door".
TEST(NodeName, ResetReturnsToTheLastNameSetAndVisibilityStartsOn) {
    SWnode n;
    EXPECT_TRUE(n.isvisibletoendusers());
    n.setendusersvisibility(false);
    EXPECT_FALSE(n.isvisibletoendusers());
    n.setname("door");
    SWproperty2* p = n.SWproperties2::findbyname("Name");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getflags(), 9);
    p->setcurvalue("window");
    EXPECT_STREQ(n.getname(), "window");
    n.reset();
    EXPECT_STREQ(n.getname(), "door");
}

// Deleting a counts 4 deaths, a and its three leaves. Deleting top later adds top, b and c, which
// makes 7.
TEST(NodeLifetime, DestroyingANodeDestroysItsSubtreeAndLeavesItsParent) {
    int deaths = 0;
    auto* top = new Counted("top", 0, &deaths);
    auto* a = new Counted("a", 0, &deaths);
    auto* b = new Counted("b", 0, &deaths);
    a->add(top);
    b->add(top);
    for (int i = 0; i < 3; ++i) (new Counted("leaf", 0, &deaths))->add(a);
    // a is deleted while still in the tree, so its destructor has to unlink it from top first.
    // Otherwise top would keep a dangling child and a wrong count.
    delete a;
    EXPECT_EQ(deaths, 4);
    EXPECT_EQ(children_of(top), (Names{"b"}));
    EXPECT_EQ(top->getnumchildren(), 1);
    (new Counted("c", 0, &deaths))->add(top);
    // The new child lands behind b, so the chain's end was still right after a was deleted.
    EXPECT_EQ(children_of(top), (Names{"b", "c"}));
    delete top;
    EXPECT_EQ(deaths, 7);
}

TEST(NodeLifetime, DeepChainIsDestroyedAndWalkedWithoutRecursion) {
    // Deep enough that one stack frame per level would overflow a default thread stack.
    constexpr int kDepth = 200000;
    int deaths = 0;
    auto* top = new Counted("top", 0, &deaths);
    SWnode* at = top;
    for (int i = 0; i < kDepth; ++i) {
        auto* n = new Counted("n", 0, &deaths);
        n->add(at);
        at = n;
    }
    // Only the deepest node gets this name, so the search has to go down the whole chain to find
    // it.
    at->setname("bottom");
    EXPECT_EQ(top->findbyname("bottom"), at);
    int visits = 0;
    // The lambda captures nothing, so it can be passed as a plain function pointer; the counter
    // travels through the first void pointer.
    top->dispatch([](SWnode*, void* count, void*) { ++*static_cast<int*>(count); }, &visits, nullptr);
    // The chain has kDepth nodes below top, and top itself is visited too.
    EXPECT_EQ(visits, kDepth + 1);
    delete top;
    EXPECT_EQ(deaths, kDepth + 1);
}

// ---- "SMBK" ----

// root - door (movable, one motion)
//      - lid (movable, no motion)
//      - group (plain) - knob (movable, one motion)
struct SubMotionTree {
    // Members are initialised in the order they are declared, and the constructor body adds the
    // nodes to this world's root.
    SWworld world;
    // Plain pointers kept for the checks; the nodes hang in the world's tree once the constructor
    // has run.
    SWmovable* door = new SWmovable();
    SWmovable* lid = new SWmovable();
    SWnode* group = new SWnode();
    SWmovable* knob = new SWmovable();
    SubMotionTree() {
        door->setname("door");
        lid->setname("lid");
        group->setname("group");
        knob->setname("knob");
        door->add(world.getrootnode());
        lid->add(world.getrootnode());
        group->add(world.getrootnode());
        knob->add(group);
        // The first motion added is the one getfirstmotion returns, so this is the motion that
        // door's ranges must go to.
        door->addmotion(new SWmotion());
        knob->addmotion(new SWmotion());
        // A second motion that must stay untouched.
        door->addmotion(new SWmotion());
    }
    bool load(const Bytes& record) {
        // A new reader for every load, so a second load on the same tree starts at the beginning
        // of its own record.
        MemoryReader r(record);
        // Loading starts at the root, and the names in the record are looked up in the tree below
        // it. That is how knob is found inside group.
        return world.getrootnode()->LoadSubMotions(&r.hunk);
    }
};

struct RangeView {
    uint32_t id;
    // A copy of the text, so that two ranges compare by their names' letters and not by pointer.
    std::string name;
    int32_t first, last;
    // Compares the four fields in turn, so a range with the right keys but a wrong id or name also
    // fails.
    bool operator==(const RangeView&) const = default;
};

// The ranges of the node's first motion after its default one.
std::vector<RangeView> ranges_of(SWmovable* node) {
    std::vector<RangeView> out;
    // The node must have at least one motion, since the result of getfirstmotion is used
    // unchecked. This cannot be called for lid.
    SWsubmotion* s = node->getfirstmotion()->getfirstsubmotion();
    // A fatal ASSERT only works in functions returning void. This check lets the function go on,
    // so the loop below guards against null itself.
    EXPECT_TRUE(s && s->isdefault());
    for (s = s ? s->getnext() : nullptr; s; s = s->getnext())
        out.push_back({s->getid(), s->getname() ? s->getname() : "", s->getfirstkey(), s->getlastkey()});
    return out;
}

TEST(SubMotions, RangesGoToTheFirstMotionOfEachNamedMovable) {
    SubMotionTree t;
    const SubMotionEntry entries[] = {
        {"door", {{7, "open", 0, 10}, {8, "close", 11, 20}}},
        {"knob", {{3, "turn", 5, 6}}},
    };
    EXPECT_TRUE(t.load(smbk_payload(entries)));
    EXPECT_EQ(ranges_of(t.door), (std::vector<RangeView>{{7, "open", 0, 10}, {8, "close", 11, 20}}));
    EXPECT_EQ(ranges_of(t.knob), (std::vector<RangeView>{{3, "turn", 5, 6}}));
    // Only the default range is there, so nothing comes after it.
    EXPECT_EQ(t.door->getfirstmotion()->GetNext()->getfirstsubmotion()->getnext(), nullptr)
        << "the second motion gets nothing";
}

// Four entries have no place to go. Their ranges must still be read, or the reader would stand in
// the wrong spot when door's entry comes and "swing" would be lost.
TEST(SubMotions, EntriesForNodesThatCannotTakeRangesAreReadAndSkipped) {
    SubMotionTree t;
    // The root is named first, then nodes that are missing, without motion or not movable;
    // the last entry must still arrive where it belongs.
    const SubMotionEntry entries[] = {
        {"RootNode", {{1, "r1", 0, 1}, {2, "r2", 2, 3}}},
        {"nobody", {{4, "x", 0, 0}}},
        {"lid", {{5, "y", 0, 0}}},
        {"group", {{6, "z", 0, 0}}},
        {"door", {{9, "swing", 1, 2}}},
    };
    EXPECT_TRUE(t.load(smbk_payload(entries)));
    EXPECT_EQ(ranges_of(t.door), (std::vector<RangeView>{{9, "swing", 1, 2}}));
    // knob could take ranges but is not named in the record, so it keeps only its default one.
    EXPECT_EQ(ranges_of(t.knob), (std::vector<RangeView>{}));
    // A record with no entries is valid and loads as a success.
    EXPECT_TRUE(t.load(smbk_payload(std::span<const SubMotionEntry>{})));
}

struct BrokenSmbk {
    const char* name;
    // The payload as the loader sees it. Counts in it may claim more than the bytes that follow.
    Bytes record;
    // Ranges door ends with.
    size_t door_ranges;
};

std::vector<BrokenSmbk> broken_smbk() {
    const SubMotionEntry one[] = {{"door", {{7, "open", 0, 10}}}};
    // The last value is the range count written for door. It claims 0x7FFFFFFF ranges while one
    // follows, so the load keeps that one and then fails at the end of the data.
    const SubMotionEntry lying[] = {{"door", {{7, "open", 0, 10}}, 0x7FFFFFFF}};
    return {
        {"Empty", {}, 0},
        {"MoreNodesThanWritten", smbk_payload(one, 3), 1},
        {"HugeNodeCount", smbk_payload({}, 0x7FFFFFFF), 0},
        {"HugeRangeCount", smbk_payload(lying), 1},
        {"NegativeCountsReadNothing", smbk_payload({}, -5), 0},
    };
}

class SubMotionsBroken : public testing::TestWithParam<BrokenSmbk> {};

TEST_P(SubMotionsBroken, StopAtTheFirstReadErrorKeepingWhatWasRead) {
    SubMotionTree t;
    const bool ok = t.load(GetParam().record);
    // The negative node count is the one case that succeeds: it reads no entries and hits no
    // error. The case is picked by its name, so renaming it means changing this line too.
    EXPECT_EQ(ok, std::string(GetParam().name) == "NegativeCountsReadNothing");
    // Ranges read before the error stay. "MoreNodesThanWritten" claims 3 nodes and holds 1, so
    // door ends with its one range although the load failed.
    EXPECT_EQ(ranges_of(t.door).size(), GetParam().door_ranges);
}

// ValuesIn copies the cases out of the returned vector, so the temporary may go away before the
// tests run.
INSTANTIATE_TEST_SUITE_P(Records, SubMotionsBroken, testing::ValuesIn(broken_smbk()),
                         [](const auto& info) { return std::string(info.param.name); });

// The root's entry cannot take ranges, so the cuts also fall inside data that is read only to be
// skipped.
TEST(SubMotions, EveryCutOfARecordFailsWithoutHarm) {
    const SubMotionEntry entries[] = {{"RootNode", {{1, "r", 0, 1}}}, {"door", {{7, "open", 0, 10}, {8, "x", 1, 1}}}};
    const Bytes full = smbk_payload(entries);
    // n stops one short of the full size, as the whole record would load.
    for (size_t n = 0; n < full.size(); ++n) {
        // A fresh tree for each cut keeps ranges from an earlier, longer or shorter read out of
        // this one.
        SubMotionTree t;
        EXPECT_FALSE(t.load(Bytes(full.begin(), full.begin() + std::ptrdiff_t(n)))) << "cut at " << n;
    }
}

// ---- dump ----

std::string dumped(SWnode* n, int32_t level) {
    // open_memstream allocates this buffer and grows it as text is written; the caller has to free
    // it.
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    n->dump(f, level);
    // The pointer and the size are only reliable after a flush or close, so the stream is closed
    // before the text is copied.
    std::fclose(f);
    std::string out(text, size);
    std::free(text);
    return out;
}

struct TypeWordCase {
    uint8_t type;
    // The words expected after the name and the five blanks.
    const char* words;
};

class NodeDump : public testing::TestWithParam<TypeWordCase> {};

TEST_P(NodeDump, TypeWordsAfterTheMovableBitIsTakenOff) {
    Counted n("n", GetParam().type);
    // The dump begins with a line break and ends without one. At level 0 there is no indent before
    // the name.
    EXPECT_EQ(dumped(&n, 0), std::string("\nn     ") + GetParam().words);
}

// Bit 1 gives "Movable", and the rest must match a known type exactly. 3 leaves 2, "Hotspot"; 1
// leaves 0, "Unknown". 6 is 4 and 2 together, which matches none and writes nothing, and 255
// leaves 254, so only "Movable " with its blank remains.
INSTANTIATE_TEST_SUITE_P(Types, NodeDump,
                         testing::Values(TypeWordCase{0, "Unknown"}, TypeWordCase{1, "Movable Unknown"},
                                         TypeWordCase{2, "Hotspot"}, TypeWordCase{4, "Named Selection"},
                                         TypeWordCase{16, "Root"}, TypeWordCase{32, "Mesh"},
                                         TypeWordCase{33, "Movable Mesh"}, TypeWordCase{64, "Camera"},
                                         TypeWordCase{65, "Movable Camera"}, TypeWordCase{128, "Light"},
                                         TypeWordCase{3, "Movable Hotspot"}, TypeWordCase{6, ""},
                                         TypeWordCase{255, "Movable "}),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });

// The root is at level 0, cam and plain at 1, and thing at 2. plain's line is one blank of indent,
// no name and five blanks, six in a row before "Unknown".
TEST(NodeDump, OutlineIndentsOneBlankPerLevel) {
    SWworld world;
    auto* cam = new SWcameranode();
    cam->setname("cam");
    cam->add(world.getrootnode());
    auto* thing = new SWmovable();
    thing->setname("thing");
    thing->add(cam);
    auto* plain = new SWnode();
    plain->add(world.getrootnode());
    EXPECT_EQ(dumped(world.getrootnode(), 0),
              "\nRootNode     Root\n cam     Movable Camera\n  thing     Movable Unknown\n" + std::string(1 + 5, ' ') +
                  "Unknown")
        << "an unnamed node writes its indent and the five blanks";
    // The indent counts from the level passed in and not from the node's place in the tree: cam
    // gets 2 blanks and its child 3. plain, cam's sibling, is not written.
    EXPECT_EQ(dumped(cam, 2), "\n  cam     Movable Camera\n   thing     Movable Unknown");
}

}  // namespace
