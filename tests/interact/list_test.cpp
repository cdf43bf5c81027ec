// The intrusive list: edits, ownership, membership and the invariants after mixed sequences.
#include "fileformat/List.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The destructor counts into a slot chosen by id, so ids must stay below the size of the array
// passed in, and that array must outlive the node.
struct Counted : SWlistnode {
    explicit Counted(int id_, int* deaths_) : id(id_), deaths(deaths_) {}
    ~Counted() override { ++deaths[id]; }
    int id;
    int* deaths;
};

struct OtherKind : Counted {
    using Counted::Counted;
    ~OtherKind() override { ++deaths[id]; }  // counted twice: its own and its base's
};

// The cast is valid only because these tests put nothing but Counted and types derived from it
// into a list.
std::vector<int> ids(const SWlist& l) {
    std::vector<int> out;
    for (SWlistnode* n = l.getfirst(); n; n = n->next) out.push_back(static_cast<Counted*>(n)->id);
    return out;
}

// first/last null together, end links null, next/previous agree, count matches.
::testing::AssertionResult invariants(const SWlist& l) {
    if ((l.getfirst() == nullptr) != (l.getlast() == nullptr)) return ::testing::AssertionFailure() << "first/last";
    if (l.getfirst() && l.getfirst()->previous) return ::testing::AssertionFailure() << "first has a previous";
    if (l.getlast() && l.getlast()->next) return ::testing::AssertionFailure() << "last has a next";
    int n = 0;
    SWlistnode* before = nullptr;
    for (SWlistnode* p = l.getfirst(); p; p = p->next) {
        // This check also ends the walk if the next links form a loop: on coming back to a node,
        // its previous is not the one just left.
        if (p->previous != before) return ::testing::AssertionFailure() << "previous link at " << n;
        before = p;
        ++n;
    }
    if (before != l.getlast()) return ::testing::AssertionFailure() << "last not reached";
    if (n != l.getnumelements()) return ::testing::AssertionFailure() << "count " << l.getnumelements() << " vs " << n;
    return ::testing::AssertionSuccess();
}

class ListTest : public ::testing::Test {
protected:
    // Nodes come from the heap because remove and the list's destructor destroy them. The counters
    // belong to the fixture and so outlive the lists local to a test.
    Counted* node(int id) { return new Counted(id, deaths); }
    int deaths[64] = {};
};

TEST_F(ListTest, RemovingTheMiddleKeepsOrderAndDestroysOnce) {
    SWlist l;
    auto* b = node(2);
    l.add(node(1));
    l.add(b);
    l.add(node(3));
    l.remove(b);
    EXPECT_EQ(ids(l), (std::vector<int>{1, 3}));
    EXPECT_EQ(l.getnumelements(), 2);
    EXPECT_EQ(deaths[2], 1);
    EXPECT_TRUE(invariants(l));
}

TEST_F(ListTest, RemovingTheOnlyNodeEmptiesTheList) {
    SWlist l;
    auto* a = node(1);
    l.add(a);
    l.remove(a);
    EXPECT_EQ(l.getfirst(), nullptr);
    EXPECT_EQ(l.getlast(), nullptr);
    EXPECT_EQ(l.getnumelements(), 0);
    EXPECT_EQ(deaths[1], 1);
}

// Unlike remove, cut hands the node back alive. Both its links must be null afterwards, so that
// another list can take it without dragging old neighbours along.
TEST_F(ListTest, CutOfTheLastMovesLastAndFreesTheNodeForAnotherList) {
    SWlist l, other;
    l.add(node(1));
    auto* b = node(2);
    l.add(b);
    l.cut(b);
    EXPECT_EQ(l.getlast()->next, nullptr);
    EXPECT_EQ(static_cast<Counted*>(l.getlast())->id, 1);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(b->previous, nullptr);
    EXPECT_EQ(deaths[2], 0);
    other.add(b);
    EXPECT_EQ(ids(other), (std::vector<int>{2}));
    EXPECT_TRUE(invariants(l));
    EXPECT_TRUE(invariants(other));
}

TEST_F(ListTest, InsertBeforeFirstAndAfterLast) {
    SWlist l;
    auto* a = node(1);
    l.add(a);
    auto* front = node(0);
    l.addbefore(front, a);
    EXPECT_EQ(l.getfirst(), front);
    EXPECT_EQ(front->previous, nullptr);
    auto* back = node(9);
    l.addafter(back, l.getlast());
    EXPECT_EQ(l.getlast(), back);
    // The list is 0, 1, 9 here. Placing 5 after the 1 and then 4 before it gives 0, 4, 1, 5, 9.
    l.addafter(node(5), a);
    l.addbefore(node(4), a);
    EXPECT_EQ(ids(l), (std::vector<int>{0, 4, 1, 5, 9}));
    EXPECT_TRUE(invariants(l));
}

TEST_F(ListTest, NodesOfAnotherListOrNoneAreLeftAlone) {
    SWlist l, other;
    l.add(node(1));
    auto* foreign = node(2);
    other.add(node(3));
    other.add(foreign);
    l.remove(foreign);
    l.cut(foreign);
    l.remove(nullptr);
    l.cut(nullptr);
    // This node lives on the stack, so remove must check membership before it destroys anything.
    Counted loose(4, deaths);
    l.remove(&loose);
    EXPECT_EQ(l.getnumelements(), 1);
    EXPECT_EQ(other.getnumelements(), 2);
    EXPECT_EQ(deaths[2], 0);
    EXPECT_EQ(foreign->previous, other.getfirst());  // its links were not touched
    EXPECT_TRUE(invariants(l));
    EXPECT_TRUE(invariants(other));
}

// Node 2 has to reach 2 deaths, one from its own destructor and one from its base's. A count of 1
// would mean that destruction stopped short of the derived class.
TEST_F(ListTest, DestroyingTheListRunsEachClassesDestructor) {
    {
        SWlist l;
        l.add(node(1));
        l.add(new OtherKind(2, deaths));
        l.add(node(3));
    }
    EXPECT_EQ(deaths[1], 1);
    EXPECT_EQ(deaths[2], 2);
    EXPECT_EQ(deaths[3], 1);
}

TEST_F(ListTest, MixedEditsKeepTheInvariants) {
    // A fixed seed repeats the same sequence on every run, so a reported step can be reproduced.
    std::mt19937 rng(17);
    SWlist l;
    // in mirrors the nodes in the list and out holds those that were cut. A living node is in
    // exactly one of them between steps.
    std::vector<Counted*> in, out;
    int next_id = 0;
    int destroyed = 0;
    for (int step = 0; step < 2000; ++step) {
        const int op = int(rng() % 5);
        Counted* pick = in.empty() ? nullptr : in[rng() % in.size()];
        auto take = [&](Counted* c) { in.erase(std::find(in.begin(), in.end(), c)); };
        Counted* fresh = nullptr;
        // Only the three inserting operations need a node. A cut one is reused first; otherwise a
        // new one is made until the 64 counters are used up, after which the step is skipped.
        if (op <= 2) {
            if (!out.empty()) {
                fresh = out.back();
                out.pop_back();
            } else if (next_id < 64) {
                fresh = node(next_id++);
            } else {
                continue;
            }
        }
        switch (op) {
            case 0: l.add(fresh); break;
            case 1: pick ? l.addafter(fresh, pick) : l.add(fresh); break;
            case 2: pick ? l.addbefore(fresh, pick) : l.add(fresh); break;
            case 3:
                if (pick) {
                    take(pick);
                    l.remove(pick);
                    ++destroyed;
                }
                break;
            default:
                if (pick) {
                    take(pick);
                    l.cut(pick);
                    out.push_back(pick);
                }
                break;
        }
        // Added only after the edit. The neighbour was picked from in beforehand, so a node is
        // never inserted next to itself.
        if (fresh) in.push_back(fresh);
        ASSERT_TRUE(invariants(l)) << "after step " << step;
        ASSERT_EQ(l.getnumelements(), int32_t(in.size()));
    }
    int total = 0;
    for (int d : deaths) total += d;
    // Only remove may destroy a node at this point. A larger total would mean that a cut or an
    // insertion had destroyed one too.
    EXPECT_EQ(total, destroyed);
    // Cut nodes belong to the test and are freed here, while those still linked go with the list.
    for (Counted* c : out) delete c;
}

}  // namespace
