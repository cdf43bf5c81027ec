// Named selections: the "NSCN" record against a tree, members without duplicates, and the
// dispatch and execute walks handed on to the members, bounded for selections that contain
// themselves.
#include "interact/values/Property.h"
#include "support/fileformat/MemoryReader.h"
#include "support/interact/SelectionRecords.h"
#include "world/nodes/NamedSelection.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using tvxtest::Bytes;

// Reads the payload as the interactivity block hands a record over: a sized block.
bool load(SWnamedselection* s, SWworld* world, const Bytes& payload) {
    tvxtest::SizedRecord r(payload);
    return s->Load(world, &r.record);
}

SWnode* node(SWnode* parent, int32_t id, const char* name) {
    auto* n = new SWnode;
    n->setid(id);
    n->setname(name);
    n->add(parent);
    return n;
}

std::vector<std::string> members(const SWnamedselection& s) {
    std::vector<std::string> out;
    for (SWmns_node* e = s.getfirst(); e; e = e->getnext()) out.emplace_back(e->getnode()->getname());
    return out;
}

// root: a(1) [a1(5)], b(2), c(3), d(5)
class Selection : public ::testing::Test {
protected:
    void SetUp() override {
        SWnode* root = world.getrootnode();
        a = node(root, 1, "a");
        a1 = node(a, 5, "a1");
        b = node(root, 2, "b");
        c = node(root, 3, "c");
        d = node(root, 5, "d");
    }

    SWworld world;
    SWnode *a, *a1, *b, *c, *d;
};

TEST_F(Selection, LoadsNameIdAndTheMembersFoundById) {
    auto* s = new SWnamedselection;
    const int32_t ids[] = {2, 9, 1, 2, 5};
    EXPECT_TRUE(load(s, &world, tvxtest::nscn_payload("group", 40, ids)));
    s->SWnode::add(world.getrootnode());
    EXPECT_EQ(s->gettype(), 4);
    EXPECT_STREQ(s->getname(), "group");
    EXPECT_EQ(s->getid(), 40);
    // 9 finds nothing, the second 2 is a member already, 5 is the first depth first (a1, not d).
    EXPECT_EQ(members(*s), (std::vector<std::string>{"b", "a", "a1"}));
    tvx::Text initial;
    ASSERT_TRUE(s->SWproperties2::findbyname("Name")->getinitialvalue(initial));
    EXPECT_STREQ(initial.get(), "group");
}

// Ids end at the first read error, whatever the count says.
struct BrokenCase {
    const char* label;
    Bytes payload;
    std::vector<std::string> want;
};

class SelectionRecords : public Selection, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(SelectionRecords, EndAtTheFirstReadError) {
    SWnamedselection s;
    EXPECT_TRUE(load(&s, &world, GetParam().payload));
    EXPECT_EQ(members(s), GetParam().want);
}

const int32_t kTwo[] = {3, 1};

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionRecords,
    ::testing::Values(BrokenCase{"CountBeyondTheIds", tvxtest::nscn_payload("s", 1, kTwo, 1000), {"c", "a"}},
                      BrokenCase{"HugeCount", tvxtest::nscn_payload("s", 1, kTwo, INT32_MAX), {"c", "a"}},
                      BrokenCase{"NegativeCount", tvxtest::nscn_payload("s", 1, kTwo, -3), {}},
                      BrokenCase{"CountShort", tvxtest::nscn_payload("s", 1, kTwo, 1), {"c"}},
                      // A member id cut after two bytes.
                      BrokenCase{"IdCut", [] {
                                     Bytes p = tvxtest::nscn_payload("s", 1, kTwo);
                                     p.resize(p.size() - 2);
                                     return p;
                                 }(), {"c"}},
                      BrokenCase{"NameCut", Bytes{9, 0, 0, 0, 's'}, {}},
                      BrokenCase{"Empty", Bytes{}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Selection, AddGetAndRemoveKeepOneEntryPerNode) {
    SWnamedselection s;
    SWmns_node* first = s.add(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s.add(a), first);
    EXPECT_EQ(s.add(nullptr), nullptr);
    s.add(b);
    s.add(c);
    EXPECT_EQ(s.getnummembers(), 3);
    EXPECT_EQ(s.get(a), first);
    EXPECT_EQ(s.get(d), nullptr);
    s.remove(b);
    s.remove(d);  // not a member: nothing
    EXPECT_EQ(members(s), (std::vector<std::string>{"a", "c"}));
    s.remove(first);
    SWmns_node stranger(a);
    s.remove(&stranger);  // not an entry of this selection: nothing
    EXPECT_EQ(members(s), (std::vector<std::string>{"c"}));
}

// Visits by node name, in order.
void record(SWnode* n, void* log, void*) {
    static_cast<std::vector<std::string>*>(log)->emplace_back(n->getname() ? n->getname() : "?");
}

TEST_F(Selection, DispatchAndExecuteReachTheMembers) {
    SWnamedselection s;
    s.setname("sel");
    s.add(a);
    s.add(c);
    std::vector<std::string> log;
    s.dispatch(record, &log, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a1", "c"}));
    log.clear();
    s.execute(record, &log, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(Selection, AWholeTreeWalkReachesMembersTwice) {
    auto* s = new SWnamedselection;
    s->SWnode::add(world.getrootnode());
    s->setname("sel");
    s->add(a);
    s->add(d);
    std::vector<std::string> log;
    world.getrootnode()->dispatch(record, &log, nullptr);
    // The selection itself is not visited, nor are its own children walked.
    const std::vector<std::string> want{"RootNode", "a", "a1", "b", "c", "d", "a", "a1", "d"};
    EXPECT_EQ(log, want);
}

// Selections that contain each other, or the root, end; chains of selections that contain all
// earlier ones expand each selection once per outermost hand-on instead of exponentially often.
TEST_F(Selection, SelectionsContainingEachOtherEnd) {
    SWnode* root = world.getrootnode();
    auto* s1 = new SWnamedselection;
    auto* s2 = new SWnamedselection;
    s1->SWnode::add(root);
    s2->SWnode::add(root);
    s1->add(root);
    s1->add(s2);
    s1->add(b);
    s2->add(root);
    s2->add(s1);
    int visits = 0;
    auto count = [](SWnode*, void* n, void*) { ++*static_cast<int*>(n); };
    s1->dispatch(count, &visits, nullptr);
    // Through s1: the root's walk (root, a, a1, b, c, d; s1 is passed by; s2 expands into the
    // root's walk again, 6 nodes, passing both selections by), s2 (expanded already), then b.
    EXPECT_EQ(visits, 6 + 6 + 1);
    visits = 0;
    s2->execute(count, &visits, nullptr);
    // The root alone, then s1: the root alone, s2 passed by, b.
    EXPECT_EQ(visits, 3);

    std::vector<SWnamedselection*> chain;
    for (int k = 0; k < 40; ++k) {
        auto* s = new SWnamedselection;
        s->SWnode::add(root);
        s->add(c);
        for (SWnamedselection* earlier : chain) s->add(earlier);
        s->add(root);
        chain.push_back(s);
    }
    visits = 0;
    root->dispatch(count, &visits, nullptr);
    EXPECT_GT(visits, 0);
    EXPECT_LT(visits, 1000000);
}

}  // namespace
