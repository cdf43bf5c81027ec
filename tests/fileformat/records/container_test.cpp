// The container tree: class-id chains, navigation, linking with its 1006 announcements, Replace,
// Disconnect, whole-tree delivery and subscriber delivery.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/Container.h"
#include "fileformat/records/ContainerBase.h"
#include "support/fileformat/TestContainers.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace tvxtest;
using tvx::fourcc;
using Lines = std::vector<std::string>;
using List = std::initializer_list<CTvx_Container*>;

namespace {

// Walks the sibling list from `first` along GetNext and joins the labels with single spaces, so an
// empty list gives "" and the list a, b gives "a b". Only this one level is read: neither children
// nor attachments of the members appear.
std::string labels(const CTvx_Container* first) {
    std::string out;
    for (const CTvx_Container* c = first; c; c = c->GetNext()) out += (out.empty() ? "" : " ") + label_of(c);
    return out;
}
std::string children_of(const CTvx_Container* c) { return labels(c->GetChild()); }
std::string attachments_of(const CTvx_Container* c) { return labels(c->GetAttached()); }

// Receivers of `message` in log order, as labels.
std::string receivers(int32_t message) {
    // The log holds everything received since it was last cleared, so a test clears it just before
    // the call it measures. A container that received the message twice is listed twice.
    std::string out;
    for (const MessageRecord& r : message_log())
        if (r.message == message) out += (out.empty() ? "" : " ") + label_of(r.receiver);
    return out;
}

// A tree root and containers made for one test. Containers left unlinked at the end are deleted
// (with their subtrees) before the root, which deletes the rest.
class Tree : public ::testing::Test {
protected:
    void SetUp() override { clear_message_log(); }
    void TearDown() override {
        // The unlinked tops are collected before anything is deleted. Deleting a top takes its
        // subtree with it, and made_ also holds members of such subtrees: with p holding c, asking
        // c for its parent after p is deleted would read freed memory.
        std::vector<CTvx_Container*> tops;
        for (CTvx_Container* c : made_)
            if (c->GetParent() == nullptr) tops.push_back(c);
        for (CTvx_Container* c : tops) delete c;
        root.reset();
        clear_message_log();
    }

    // Makes a container and notes it in made_ for TearDown. The label reaches only types
    // constructible from a string; for others, such as plain CTvx_Container, it is dropped, which
    // is why those calls pass "". A test that deletes the result itself must call forget first, or
    // TearDown would touch it again.
    template <class T = TestContainer>
    T* make(const std::string& label) {
        T* c;
        if constexpr (std::is_constructible_v<T, std::string>)
            c = new T(label);
        else
            c = new T();
        made_.push_back(c);
        return c;
    }
    // For a container the test deletes itself.
    void forget(CTvx_Container* c) { std::erase(made_, c); }

    // Initialised with the fixture object, so the root exists before SetUp runs and each test
    // starts with a tree of its own.
    std::unique_ptr<TestRoot> root = std::make_unique<TestRoot>("root");

private:
    // Raw pointers to everything make() returned, linked or not. Who deletes an entry is settled
    // only in TearDown: one without a parent is deleted there, one with a parent goes with the
    // container above it.
    std::vector<CTvx_Container*> made_;
};

// ---- type and identity ----

TEST(ContainerIdentity, ChainGrowsFromCONTOneLevelPerAddedId) {
    CTvx_Container c;
    EXPECT_EQ(c.GetID(), fourcc("CONT"));
    // Level 0 is the newest id and higher levels lead back to CONT. A level past the end of the
    // chain answers 0 instead of failing.
    EXPECT_EQ(c.GetID(1), 0u);
    EXPECT_TRUE(c.HasID(fourcc("CONT")));
    EXPECT_FALSE(c.HasID(fourcc("NODE")));

    // Each AddID goes in front: after NODE and then MESH the levels read MESH, NODE, CONT, and
    // level 3 is past the end. HasID looks through the whole chain, so the older ids still match.
    ASSERT_TRUE(c.AddID(fourcc("NODE")));
    ASSERT_TRUE(c.AddID(fourcc("MESH")));
    EXPECT_EQ(c.GetID(), fourcc("MESH"));
    EXPECT_EQ(c.GetID(0), fourcc("MESH"));
    EXPECT_EQ(c.GetID(1), fourcc("NODE"));
    EXPECT_EQ(c.GetID(2), fourcc("CONT"));
    EXPECT_EQ(c.GetID(3), 0u);
    EXPECT_TRUE(c.HasID(fourcc("NODE")));
    EXPECT_TRUE(c.HasID(fourcc("CONT")));
    EXPECT_FALSE(c.HasID(fourcc("MATN")));
}

TEST(ContainerIdentity, NewContainerIsUnlinkedWithPlainDefaults) {
    CTvx_Container c;
    EXPECT_EQ(c.GetBase(), nullptr);
    EXPECT_EQ(c.GetParent(), nullptr);
    EXPECT_EQ(c.GetChild(), nullptr);
    EXPECT_EQ(c.GetAttached(), nullptr);
    EXPECT_EQ(c.GetNext(), nullptr);
    EXPECT_EQ(c.GetPriority(), 0);
    EXPECT_FALSE(c.GetSaveable());
    EXPECT_EQ(c.GetFileIndex(), 0);
    // A plain container has nothing to write and answers false, here even with a null argument.
    EXPECT_FALSE(c.Save(nullptr));
}

TEST(ContainerIdentity, TreeRootIsItsOwnBaseAndCarriesCONB) {
    // The root adds CONB on top of the CONT that each container carries, so a search for CONT
    // matches a root as well.
    CTvx_ContainerBase b;
    EXPECT_EQ(b.GetBase(), &b);
    EXPECT_EQ(b.GetID(), fourcc("CONB"));
    EXPECT_EQ(b.GetID(1), fourcc("CONT"));
    EXPECT_EQ(b.GetStatus(), tvx::kStatusOk);
    EXPECT_EQ(b.GetLoadFileVersion(), 0u);
    EXPECT_FALSE(b.GetIsLoading());
    b.SetStatus(tvx::kStatusOutOfMemory);
    EXPECT_EQ(b.GetStatus(), tvx::kStatusOutOfMemory);
    // The static forms accept a null base: reading gives kStatusOk and writing does nothing. With
    // a real base they work on the same status as the member functions.
    EXPECT_EQ(CTvx_ContainerBase::GetStatus(nullptr), tvx::kStatusOk);
    CTvx_ContainerBase::SetStatus(nullptr, tvx::kStatusNotWorld);  // tolerated
    CTvx_ContainerBase::SetStatus(&b, tvx::kStatusNotWorld);
    EXPECT_EQ(CTvx_ContainerBase::GetStatus(&b), tvx::kStatusNotWorld);
}

// ---- navigation ----

TEST_F(Tree, FindsMembersByClassIdFromWhereEachOperationStarts) {
    // The members are mixed on purpose: a and y carry only the first test tag, b and d carry both,
    // and c and x are plain containers with neither. A search therefore has to pass over members
    // to reach its match.
    auto* a = make("a");
    auto* b = make<TestContainerB>("b");
    auto* c = make<CTvx_Container>("");
    auto* d = make<TestContainerB>("d");
    auto* x = make<CTvx_Container>("");
    auto* y = make("y");
    root->AddChild(a);
    root->AddChild(b);
    root->AddChild(c);
    root->AddChild(d);
    root->Attach(x);
    root->Attach(y);

    EXPECT_EQ(root->GetChild(kTestTag1), a);
    // The search compares the whole id chain, not just the own id: b is found here by its second
    // tag and below by the first. The first match in list order wins, so CONT finds a.
    EXPECT_EQ(root->GetChild(kTestTag2), b);
    EXPECT_EQ(root->GetChild(fourcc("CONT")), a);
    // Only the children are searched. The root carries CONB itself, but that does not count as a
    // match.
    EXPECT_EQ(root->GetChild(fourcc("CONB")), nullptr);
    // GetNext starts at the next member, never at the container itself.
    EXPECT_EQ(a->GetNext(kTestTag1), b);
    // c lies between b and d but lacks the tag, so it is passed over.
    EXPECT_EQ(b->GetNext(kTestTag2), d);
    EXPECT_EQ(d->GetNext(kTestTag1), nullptr);
    // x comes first among the attachments but is plain, so the tag finds y, while CONT, which both
    // carry, finds x.
    EXPECT_EQ(root->GetAttached(kTestTag1), y);
    EXPECT_EQ(root->GetAttached(fourcc("CONT")), x);
    EXPECT_EQ(root->GetNumberOfChildren(), 4);
    EXPECT_EQ(root->GetNumberOfAttachments(), 2);
    EXPECT_EQ(a->GetNumberOfChildren(), 0);
    EXPECT_EQ(a->GetNumberOfAttachments(), 0);
}

// Builds one tree with both kinds of list at several depths, so that each walk shows where
// Enumerate goes down, where it goes sideways and where it stops.
class EnumerateTree : public Tree {
protected:
    // root: a (a1 [attachment x, child x1], a2 (a21)), b (b1)
    void SetUp() override {
        Tree::SetUp();
        a = make("a"), a1 = make("a1"), a2 = make("a2"), a21 = make("a21");
        b = make("b"), b1 = make("b1"), x = make("x"), x1 = make("x1");
        root->AddChild(a);
        root->AddChild(b);
        a->AddChild(a1);
        a->AddChild(a2);
        a2->AddChild(a21);
        a1->Attach(x);
        x->AddChild(x1);
        b->AddChild(b1);
    }
    // Lists `from` and then whatever Enumerate returns step by step until it gives null. `root` is
    // handed to each step as the bound of the walk, and the walk has no other state than the
    // current container.
    static std::string walk(CTvx_Container* from, const CTvx_Container* root) {
        std::string out;
        for (CTvx_Container* c = from; c; c = c->Enumerate(root)) out += (out.empty() ? "" : " ") + label_of(c);
        return out;
    }
    TestContainer *a, *a1, *a2, *a21, *b, *b1, *x, *x1;
};

TEST_F(EnumerateTree, WalksChildrenInPreOrderAndNeverAttachments) {
    // After a21 the walk has to climb two levels, from a21 past a2 to a, before it finds the next
    // sibling b. x and its child x1 hang in a1's attachment list and are therefore missing.
    EXPECT_EQ(walk(root.get(), root.get()), "root a a1 a2 a21 b b1");
}

TEST_F(EnumerateTree, IncludesTheMembersThatFollowTheRootInItsList) {
    // The bound is a level and not a subtree: starting at a with a as the bound still goes on to
    // its sibling b. A caller that wants only a's subtree has to stop by itself.
    EXPECT_EQ(walk(a, a), "a a1 a2 a21 b b1");
    EXPECT_EQ(walk(b, b), "b b1");
}

TEST_F(EnumerateTree, NeverClimbsAboveTheLevelOfTheRoot) {
    // From a1 the walk takes the sibling a2 and its child a21, then ends. Going on to b would mean
    // climbing to a, which is above the level of a1.
    EXPECT_EQ(walk(a1, a1), "a1 a2 a21");
    EXPECT_EQ(walk(a21, a21), "a21");
    // Started inside an attachment, the walk stays in the attachment's subtree.
    EXPECT_EQ(walk(x, x), "x x1");
}

// ---- linking ----

TEST_F(Tree, AddingAChainLinksEveryMemberAndAnnouncesEachOnceInPreOrder) {
    // s is linked first because subscribing needs a base. As an attachment it stays out of the
    // child list, which can then be compared with just "p q".
    auto* s = make("s");
    root->Attach(s);
    ASSERT_TRUE(s->Subscribe(tvx::kMsgAttached, fourcc("CONT")));
    // The chain p q, built outside any tree: p has a child and an attachment, q a child.
    auto* p = make("p");
    auto* p1 = make("p1");
    auto* pa = make("pa");
    auto* q = make("q");
    auto* q1 = make("q1");
    p->AddChild(p1);
    p->Attach(pa);
    q->AddChild(q1);
    p->Add(q);
    ASSERT_EQ(p->GetNext(), q);
    // Building the chain and attaching s have already logged announcements of their own. Without
    // this the expected lines below would have to include them.
    clear_message_log();

    root->AddChild(p);

    EXPECT_EQ(children_of(root.get()), "p q");
    EXPECT_EQ(q->GetParent(), root.get());
    // A line reads receiver<-message/param from sender. Each new member hears 1006 itself before
    // the subscriber s does, and a member's children come before the next member of the chain: p,
    // p1, q, q1.
    EXPECT_EQ(log_lines(), (Lines{"p<-1006/0 from p", "s<-1006/0 from p", "p1<-1006/0 from p1", "s<-1006/0 from p1",
                                  "q<-1006/0 from q", "s<-1006/0 from q", "q1<-1006/0 from q1", "s<-1006/0 from q1"}));
    // The attachment joins the tree with its owner but is not announced.
    for (CTvx_Container* c : List{p, p1, pa, q, q1})
        EXPECT_EQ(c->GetBase(), root.get()) << label_of(c);
}

TEST_F(Tree, WithoutABaseOnlyTheContainersOwnHandlersHearTheAnnouncement) {
    auto* p = make("p");
    auto* c = make("c");
    // Linking under a parent outside any tree passes on a null base. Subscriptions belong to a
    // tree, so c's own handler is the only receiver.
    p->AddChild(c);
    EXPECT_EQ(log_lines(), (Lines{"c<-1006/0 from c"}));
    EXPECT_EQ(c->GetBase(), nullptr);
}

TEST_F(Tree, AttachAddAndInsertPlaceTheChainWhereEachSays) {
    auto *a = make("a"), *b = make("b"), *c = make("c"), *d = make("d"), *x = make("x"), *y = make("y");
    root->AddChild(a);
    a->Add(b);  // after the last member of a's list, with a's parent
    EXPECT_EQ(children_of(root.get()), "a b");
    EXPECT_EQ(b->GetParent(), root.get());
    a->Insert(c);  // right after a
    EXPECT_EQ(children_of(root.get()), "a c b");
    // Add goes to the end of the list even when called on a member in the middle: d lands behind
    // b, not behind c. Insert is the call that places directly after the container.
    c->Add(d);
    EXPECT_EQ(children_of(root.get()), "a c b d");
    root->Attach(x);
    root->Attach(y);
    EXPECT_EQ(attachments_of(root.get()), "x y");
    EXPECT_EQ(y->GetParent(), root.get());
    // Nobody subscribed, so each container hears only itself, in the order of linking and not of
    // the final list: b comes before c here although c now stands before b. The containers
    // attached directly are announced too.
    EXPECT_EQ(receivers(tvx::kMsgAttached), "a b c d x y");
    for (CTvx_Container* m : List{a, b, c, d, x, y}) EXPECT_EQ(m->GetBase(), root.get());
}

TEST_F(Tree, InsertChildPutsTheChainBeforeThePositionOrAtTheEnd) {
    struct Case {
        int32_t position;
        const char* expected;
    };
    // The chain n m goes in as a block and keeps its order. Position 1 puts it before b, the child
    // at index 1, giving "a n m b c". A position at or past the count of 3 means the end, and a
    // negative one means the front.
    const Case cases[] = {{0, "n m a b c"},  {1, "a n m b c"}, {2, "a b n m c"},
                          {3, "a b c n m"},  {99, "a b c n m"}, {-1, "n m a b c"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.position);
        // Each case has a root on the stack, which deletes its children when it goes out of scope.
        // The containers are therefore made with plain new, not with make(), which would leave
        // freed pointers in made_.
        TestRoot r;
        r.AddChild(new TestContainer("a"));
        r.AddChild(new TestContainer("b"));
        r.AddChild(new TestContainer("c"));
        auto* n = new TestContainer("n");
        n->Add(new TestContainer("m"));
        r.InsertChild(n, k.position);
        EXPECT_EQ(children_of(&r), k.expected);
        for (CTvx_Container* c = r.GetChild(); c; c = c->GetNext()) EXPECT_EQ(c->GetParent(), &r);
    }
    // With no children at all any position past the end still links the chain, here as the only
    // child.
    auto* n = make("n");
    root->InsertChild(n, 5);
    EXPECT_EQ(children_of(root.get()), "n");
}

TEST_F(Tree, InsertChildAnnouncesBeforeTheNewParentIsSetAddChildAfter) {
    // Both variables start with the opposite of what the handler should see: a parent where null
    // is expected, and null where the root is expected. If the handler did not run, the checks
    // below would fail.
    CTvx_Container* parent_seen = root.get();
    CTvx_ContainerBase* base_seen = nullptr;
    auto* n = make("n");
    n->react_to = tvx::kMsgAttached;
    n->on_message = [&](const MessageRecord&) {
        parent_seen = n->GetParent();
        base_seen = n->GetBase();
    };
    root->InsertChild(n, 0);
    // A handler of 1006 can use the base but cannot count on the parent, since InsertChild has not
    // set it yet at that moment. Whoever needs the parent there has to allow for null.
    EXPECT_EQ(parent_seen, nullptr);
    EXPECT_EQ(base_seen, root.get());
    EXPECT_EQ(n->GetParent(), root.get());

    auto* m = make("m");
    m->react_to = tvx::kMsgAttached;
    // parent_seen is still null from the first half, so seeing the root here proves that this
    // second handler ran.
    m->on_message = [&](const MessageRecord&) { parent_seen = m->GetParent(); };
    root->AddChild(m);
    EXPECT_EQ(parent_seen, root.get());
}

// ---- Replace ----

TEST_F(Tree, ReplaceExchangesPlacesChildrenAttachmentsAndBase) {
    auto* s = make("s");
    root->Attach(s);
    s->Subscribe(tvx::kMsgAttached, fourcc("CONT"));
    auto *a = make("a"), *x = make("x"), *b = make("b"), *x1 = make("x1"), *xa = make("xa");
    root->AddChild(a);
    root->AddChild(x);
    root->AddChild(b);
    x->AddChild(x1);
    x->Attach(xa);
    auto *y = make("y"), *y1 = make("y1");
    y->AddChild(y1);
    clear_message_log();

    // The two sides swap everything: y, which was loose, gets x's place in the list, its parent,
    // its base, its child x1 and its attachment xa. x gets what y had, which is no parent, no base
    // and the child y1.
    ASSERT_TRUE(x->Replace(y));

    EXPECT_EQ(children_of(root.get()), "a y b");
    EXPECT_EQ(y->GetParent(), root.get());
    EXPECT_EQ(y->GetBase(), root.get());
    EXPECT_EQ(children_of(y), "x1");
    EXPECT_EQ(attachments_of(y), "xa");
    EXPECT_EQ(x1->GetParent(), y);
    EXPECT_EQ(xa->GetParent(), y);
    EXPECT_EQ(x->GetParent(), nullptr);
    EXPECT_EQ(x->GetNext(), nullptr);
    EXPECT_EQ(x->GetBase(), nullptr);
    EXPECT_EQ(children_of(x), "y1");
    EXPECT_EQ(y1->GetParent(), x);
    // The base is changed down the whole subtree, so y1 follows x out of the tree.
    EXPECT_EQ(y1->GetBase(), nullptr);
    // x's new children first (with x's new, null base), then y's; neither x nor y itself, nor
    // the attachment, is announced.
    EXPECT_EQ(log_lines(), (Lines{"y1<-1006/0 from y1", "x1<-1006/0 from x1", "s<-1006/0 from x1"}));
}

TEST_F(Tree, ReplaceWorksBetweenMembersOfOneListAndBetweenLists) {
    // a stands between x and y because direct neighbours are refused; the swap needs at least one
    // member between them when both are in the same list.
    auto *x = make("x"), *a = make("a"), *y = make("y");
    root->AddChild(x);
    root->AddChild(a);
    root->AddChild(y);
    ASSERT_TRUE(x->Replace(y));
    EXPECT_EQ(children_of(root.get()), "y a x");

    auto *p = make("p"), *q = make("q"), *u = make("u"), *v = make("v"), *w = make("w");
    root->AddChild(p);
    root->AddChild(q);
    p->AddChild(u);
    q->Attach(v);
    q->Attach(w);
    // w is an attachment of q and u a child of p. The exchange includes the kind of list: w
    // becomes a child and u an attachment, each at the exact place of the other.
    ASSERT_TRUE(w->Replace(u));
    EXPECT_EQ(children_of(p), "w");
    EXPECT_EQ(attachments_of(q), "v u");
    EXPECT_EQ(w->GetParent(), p);
    EXPECT_EQ(u->GetParent(), q);
}

TEST_F(Tree, ReplaceRefusesWhatWouldLinkACycle) {
    auto *a = make("a"), *b = make("b"), *c = make("c"), *c1 = make("c1"), *c11 = make("c11");
    root->AddChild(a);
    root->AddChild(b);
    root->AddChild(c);
    c->AddChild(c1);
    c1->AddChild(c11);
    struct Case {
        const char* what;
        CTvx_Container* self;
        CTvx_Container* other;
    };
    // Neighbours are refused in both directions, and so is any pair where one lies inside the
    // other's subtree, at whatever depth: c with c11 fails from either side. Null and the
    // container itself are refused as well.
    const Case cases[] = {{"null", a, nullptr},        {"itself", a, a},
                          {"next neighbour", a, b},    {"previous neighbour", b, a},
                          {"own child", c, c1},        {"own grandchild", c, c11},
                          {"own ancestor", c11, c}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_FALSE(k.self->Replace(k.other));
        // All cases share one tree, so a refusal has to leave each list as it was, or the next
        // case would start from a changed tree.
        EXPECT_EQ(children_of(root.get()), "a b c");
        EXPECT_EQ(children_of(c), "c1");
        EXPECT_EQ(children_of(c1), "c11");
        EXPECT_EQ(c11->GetParent(), c1);
    }
}

// The mesh rebuild of a sub-world merge: a new container takes an old one's place, and the old
// one, which had subscribed in the tree, is deleted. Its subscriptions must go with its place, or
// the next subscriber delivery calls into freed memory (caught by AddressSanitizer).
TEST_F(Tree, AReplacedContainerLeavesNoSubscriptionBehindWhenDeleted) {
    // The old container has to lose its subscriptions both when it is the one called and when it
    // is the argument. Both rounds use the same root, so new_mesh is disconnected at the end of
    // each and left to TearDown.
    for (bool old_replaces : {true, false}) {
        SCOPED_TRACE(old_replaces ? "old->Replace(new)" : "new->Replace(old)");
        auto* old_mesh = make("old");
        root->AddChild(old_mesh);
        ASSERT_TRUE(old_mesh->Subscribe(tvx::kMsgLoaded, fourcc("CONT")));
        // Two subscriptions of different kinds, so that dropping only the first one, or only those
        // for a single message, would show up below.
        ASSERT_TRUE(old_mesh->Subscribe(tvx::kMsgAll, fourcc("CONT")));
        auto* new_mesh = make("new");
        ASSERT_TRUE(old_replaces ? old_mesh->Replace(new_mesh) : new_mesh->Replace(old_mesh));
        ASSERT_EQ(old_mesh->GetBase(), nullptr);
        // The test deletes this container itself, so it has to leave made_ first.
        forget(old_mesh);
        delete old_mesh;
        clear_message_log();

        // Delivery answers true even when nobody receives anything; false is for a container
        // without a base. The second call uses a message that only the kMsgAll subscription could
        // have matched.
        EXPECT_TRUE(root->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr));
        EXPECT_TRUE(new_mesh->SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr));
        EXPECT_EQ(log_lines(), Lines{});
        EXPECT_TRUE(new_mesh->Disconnect());
    }
}

// ---- Disconnect ----

TEST_F(Tree, DisconnectWithoutAParentChangesNothingAndSendsNothing) {
    auto* c = make("c");
    // The base is set by hand while the parent stays null. Disconnect goes by the parent, so it
    // has nothing to undo: it answers true and leaves the base alone.
    c->SetBase(root.get());
    EXPECT_TRUE(c->Disconnect());
    EXPECT_EQ(c->GetBase(), root.get());
    EXPECT_EQ(log_lines(), Lines{});
}

TEST_F(Tree, DisconnectTellsSubscribersFirstThenDropsTheContainersOwnSubscriptions) {
    auto *s = make("s"), *c = make("c"), *c1 = make("c1");
    root->Attach(s);
    root->AddChild(c);
    c->AddChild(c1);
    // s subscribes before c, and delivery runs newest first, which is why c stands before s in the
    // expected lines.
    s->Subscribe(tvx::kMsgDetaching, fourcc("CONT"));
    c->Subscribe(tvx::kMsgDetaching, fourcc("CONT"));
    c->Subscribe(tvx::kMsgLoaded, fourcc("CONT"));
    clear_message_log();

    EXPECT_TRUE(c->Disconnect());

    // c still hears its own 1007: its subscriptions go only after the delivery.
    EXPECT_EQ(log_lines(), (Lines{"c<-1007/0 from c", "s<-1007/0 from c"}));
    // The data pointer of 1007 is the container that is leaving, so a subscriber can tell which
    // one it is.
    for (const MessageRecord& r : message_log()) EXPECT_EQ(r.data, c);
    EXPECT_EQ(children_of(root.get()), "");
    EXPECT_EQ(c->GetParent(), nullptr);
    // Bases stay as they were.
    EXPECT_EQ(c->GetBase(), root.get());
    EXPECT_EQ(c1->GetBase(), root.get());
    clear_message_log();
    // c had a second subscription, for another message. Nothing is received, so Disconnect drops
    // all of the container's own subscriptions and not just the one for 1007.
    root->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(log_lines(), Lines{});
}

TEST_F(Tree, DisconnectUnlinksFromEitherListAtAnyPlace) {
    auto *a = make("a"), *b = make("b"), *c = make("c"), *x = make("x"), *y = make("y");
    root->AddChild(a);
    root->AddChild(b);
    root->AddChild(c);
    root->Attach(x);
    root->Attach(y);
    // The four removals cover the middle of a list, its first member, its last member and a member
    // that is alone, across both children and attachments.
    EXPECT_TRUE(b->Disconnect());
    EXPECT_EQ(children_of(root.get()), "a c");
    EXPECT_EQ(b->GetNext(), nullptr);
    EXPECT_TRUE(a->Disconnect());
    EXPECT_EQ(children_of(root.get()), "c");
    EXPECT_TRUE(y->Disconnect());
    EXPECT_EQ(attachments_of(root.get()), "x");
    EXPECT_TRUE(x->Disconnect());
    EXPECT_EQ(attachments_of(root.get()), "");
}

// A container whose destructor disconnects itself runs while its owner has already taken it off
// the list: the parent does not hold it, so Disconnect answers false and cuts its subtree loose.
class SelfDisconnecting : public TestContainer {
public:
    using TestContainer::TestContainer;
    // The results go into statics because the object is gone by the time the test can look. This
    // body runs before the base class destructors, so the container's own state can still be read
    // here.
    ~SelfDisconnecting() override {
        answered = Disconnect();
        parent_after = GetParent();
        base_after = GetBase();
        child_base_after = GetChild() ? GetChild()->GetBase() : nullptr;
    }
    static inline bool answered = true;
    static inline CTvx_Container* parent_after = nullptr;
    static inline CTvx_ContainerBase* base_after = nullptr;
    static inline CTvx_ContainerBase* child_base_after = nullptr;
};

TEST_F(Tree, DisconnectOfAContainerItsParentDoesNotHoldAnswersFalseAndClearsBases) {
    auto* p = make("p");
    auto* d = new SelfDisconnecting("d");
    auto* d1 = new TestContainer("d1");
    root->AddChild(p);
    p->AddChild(d);
    d->AddChild(d1);
    // The bases are preset to the root, so that null afterwards can only come from the destructor.
    // `answered` likewise starts as true, while false is expected.
    SelfDisconnecting::base_after = root.get();
    SelfDisconnecting::child_base_after = root.get();
    // Disconnect keeps the bases, so d and d1 still name the root when p is deleted. That is what
    // makes the clearing by d's own Disconnect visible.
    ASSERT_TRUE(p->Disconnect());
    forget(p);
    delete p;
    // The failed Disconnect changes only the bases, of the container and of its child; the parent
    // pointer still names p.
    EXPECT_FALSE(SelfDisconnecting::answered);
    EXPECT_EQ(SelfDisconnecting::parent_after, p);
    EXPECT_EQ(SelfDisconnecting::base_after, nullptr);
    EXPECT_EQ(SelfDisconnecting::child_base_after, nullptr);
}

#ifdef NDEBUG
TEST(ContainerDeath, DeletingALinkedContainerIsCaughtInDebugBuilds) { GTEST_SKIP() << "debug check only"; }
#else
TEST(ContainerDeath, DeletingALinkedContainerIsCaughtInDebugBuilds) {
    // The threadsafe style runs the statement in a freshly started process, so the broken tree
    // never exists in this one. The empty pattern at the end accepts any output.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TestRoot r;
            auto* c = new TestContainer("c");
            r.AddChild(c);
            delete c;
        },
        "");
}
#endif

// ---- subscriptions across trees ----

TEST_F(Tree, ASubtreeMovedToAnotherTreeLeavesItsSubscriptionsInTheOldOne) {
    auto other = std::make_unique<TestRoot>("other");
    auto *p = make("p"), *c = make("c");
    root->AddChild(p);
    p->AddChild(c);
    ASSERT_TRUE(c->Subscribe(tvx::kMsgLoaded, fourcc("CONT")));
    ASSERT_TRUE(p->Disconnect());
    // Disconnect drops only p's own subscriptions: c still hears the old tree.
    root->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(receivers(tvx::kMsgLoaded), "c");
    clear_message_log();

    other->AddChild(p);
    // Linking sets the base through the whole subtree, so c changes trees although only p was
    // added. Its old subscription is dropped and none is made in the new tree, hence the silence
    // of both deliveries below.
    EXPECT_EQ(c->GetBase(), other.get());
    root->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    other->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(receivers(tvx::kMsgLoaded), "");
    ASSERT_TRUE(c->Subscribe(tvx::kMsgLoaded, fourcc("CONT")));
    other->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(receivers(tvx::kMsgLoaded), "c");
    // p has to leave before its tree is destroyed: otherwise the tree would delete p and c while
    // made_ still holds both.
    ASSERT_TRUE(p->Disconnect());
    other.reset();  // p's subtree still names it as base; c's destructor must not reach it
}

// A logging container that notes its own destruction.
class Mortal : public TestContainer {
public:
    // Keeps a reference to the caller's list, so that list has to outlive the container.
    Mortal(std::string label, std::vector<std::string>& gone) : TestContainer(std::move(label)), gone_(gone) {}
    // Notes the label before the base class destructors delete the children, so a parent is noted
    // ahead of its children.
    ~Mortal() override { gone_.push_back(label); }

private:
    std::vector<std::string>& gone_;
};

TEST_F(Tree, ADetachedSubscriberOutlivingItsTreeIsDeletedSafely) {
    std::vector<std::string> gone;
    // Made with plain new because the test deletes both itself, through p; make() would have
    // TearDown visit them again.
    auto* p = new Mortal("p", gone);
    auto* c = new Mortal("c", gone);
    root->AddChild(p);
    p->AddChild(c);
    ASSERT_TRUE(c->Subscribe(tvx::kMsgAll, fourcc("CONT")));
    ASSERT_TRUE(p->Disconnect());
    // The old tree ends while p and c still name it as base. TearDown resets the root again, which
    // does nothing on an empty pointer.
    root.reset();
    // The old tree's subscription went with it: in a new tree c hears nothing until it subscribes
    // there, and then exactly once per message.
    TestRoot fresh("fresh");
    fresh.AddChild(p);
    clear_message_log();
    fresh.SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(receivers(tvx::kMsgLoaded), "");
    ASSERT_TRUE(c->Subscribe(tvx::kMsgLoaded, fourcc("CONT")));
    fresh.SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(receivers(tvx::kMsgLoaded), "c");
    ASSERT_TRUE(p->Disconnect());
    clear_message_log();
    // Deleting the subtree takes both, parent first, and sends nothing on the way.
    delete p;
    EXPECT_EQ(gone, (Lines{"p", "c"}));
    EXPECT_TRUE(message_log().empty());
    EXPECT_EQ(fresh.GetChild(), nullptr);
}

// ---- whole-tree delivery ----

TEST_F(Tree, BroadcastVisitsEachContainerThenItsAttachmentsThenItsChildrenThenItsNext) {
    auto *c = make("c"), *ca = make("ca"), *cb = make("cb"), *cc = make("cc"), *cc1 = make("cc1"),
         *caa = make("caa"), *d = make("d");
    root->AddChild(c);
    root->AddChild(d);
    c->Attach(ca);
    c->Attach(cb);
    ca->Attach(caa);
    c->AddChild(cc);
    cc->AddChild(cc1);
    clear_message_log();
    int payload = 0;

    // Called on cc, deep in the tree, yet delivery starts at the root: the caller only becomes the
    // sender.
    EXPECT_TRUE(cc->BroadcastMessage(tvx::kMsgBeforeRender, 7, &payload));

    // The order goes depth first within the attachments too: caa, attached to ca, comes before
    // ca's next neighbour cb. Only after all attachments of c follow its child cc and then cc1,
    // and d comes last as c's next.
    EXPECT_EQ(receivers(tvx::kMsgBeforeRender), "root c ca caa cb cc cc1 d");
    for (const MessageRecord& r : message_log()) {
        EXPECT_EQ(r.sender, cc);
        EXPECT_EQ(r.param, 7);
        EXPECT_EQ(r.data, &payload);
    }
}

TEST_F(Tree, MessageOperationsWithoutABaseAnswerFalseAndDoNothing) {
    auto* p = make("p");
    auto* c = make("c");
    p->AddChild(c);
    clear_message_log();
    // c has a parent but no base, and the base is what these calls work through, so a parent alone
    // is not enough.
    EXPECT_FALSE(c->BroadcastMessage(tvx::kMsgInitialise, 0, nullptr));
    EXPECT_FALSE(c->SubscriberBroadcastMessage(tvx::kMsgInitialise, 0, nullptr));
    EXPECT_FALSE(c->Subscribe(tvx::kMsgInitialise, fourcc("CONT")));
    c->UnSubscribeAll();
    EXPECT_EQ(c->EnumerateContainer(), 0);
    EXPECT_EQ(log_lines(), Lines{});
}

// ---- subscriber delivery ----

TEST_F(Tree, SubscribersAreServedNewestFirstByMessageAndSenderClass) {
    auto *s1 = make("s1"), *s2 = make("s2"), *s3 = make("s3"), *s4 = make("s4");
    auto* t1 = make("t1");
    auto* t2 = make<TestContainerB>("t2");
    // All are linked before anyone subscribes, since Subscribe answers false without a base.
    for (CTvx_Container* c : List{s1, s2, s3, s4, t1, t2}) root->AddChild(c);
    s1->Subscribe(tvx::kMsgLoaded, fourcc("CONT"));
    s2->Subscribe(tvx::kMsgLoaded, kTestTag1);
    s3->Subscribe(tvx::kMsgAll, fourcc("CONT"));
    s4->Subscribe(tvx::kMsgLoaded, kTestTag2);
    s1->Subscribe(tvx::kMsgLoaded, fourcc("CONT"));  // subscriptions are not merged
    clear_message_log();

    t1->SubscriberBroadcastMessage(tvx::kMsgLoaded, 3, t1);
    // The subscriptions were made in the order s1, s2, s3, s4, s1 and are served backwards. t1
    // lacks the second tag, so s4 is passed over: s1, s3, s2, s1. t2 carries both tags, so below
    // all five are served.
    EXPECT_EQ(log_lines(), (Lines{"s1<-1000/3 from t1", "s3<-1000/3 from t1", "s2<-1000/3 from t1",
                                  "s1<-1000/3 from t1"}));
    clear_message_log();
    t2->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(receivers(tvx::kMsgLoaded), "s1 s4 s3 s2 s1");
    clear_message_log();
    // The four other subscriptions name kMsgLoaded, so only the kMsgAll one of s3 matches.
    t2->SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
    EXPECT_EQ(receivers(tvx::kMsgTextureChanged), "s3");
    clear_message_log();
    // The root's chain is CONB CONT: only the plain "CONT" filters match it.
    root->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(receivers(tvx::kMsgLoaded), "s1 s3 s1");
}

TEST_F(Tree, UnsubscribingKeepsEveryOtherSubscriptionInOrder) {
    auto *a = make("a"), *b = make("b"), *x = make("x");
    for (CTvx_Container* c : List{a, b, x}) root->AddChild(c);
    a->Subscribe(tvx::kMsgLoaded, fourcc("CONT"));
    x->Subscribe(tvx::kMsgLoaded, fourcc("CONT"));
    b->Subscribe(tvx::kMsgAll, fourcc("CONT"));
    x->Subscribe(tvx::kMsgAll, fourcc("CONT"));
    x->Subscribe(tvx::kMsgLoaded, fourcc("CONT"));
    // The list a, x, b, x, x shrinks to a, b. Served newest first, that gives "b a"; a removal
    // that filled gaps from the end could change this order.
    x->UnSubscribeAll();
    clear_message_log();
    root->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(receivers(tvx::kMsgLoaded), "b a");
}

struct RemovalCase {
    const char* what;
    int reactor;                      // 1..5: the subscriber that reacts during the first delivery
    std::vector<int> unsubscribes;    // whose subscriptions it removes
    const char* first;                // receivers of the first delivery
    const char* second;               // receivers of the next one
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter, so a
// failure shows the description.
void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.what; }

class RemovalDuringDelivery : public Tree, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalDuringDelivery, SkipsRemovedSubscriptionsAndVisitsTheRest) {
    const RemovalCase& k = GetParam();
    // Slot 0 stays null, so that the index equals the number in the label and in the cases.
    TestContainer* s[6] = {};
    for (int i = 1; i <= 5; ++i) {
        s[i] = make("s" + std::to_string(i));
        root->AddChild(s[i]);
        s[i]->Subscribe(tvx::kMsgLoaded, fourcc("CONT"));
    }
    s[k.reactor]->react_to = tvx::kMsgLoaded;
    for (int i : k.unsubscribes) s[k.reactor]->unsubscribe.push_back(s[i]);
    clear_message_log();
    root->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(receivers(tvx::kMsgLoaded), k.first);
    // Switches the reaction off, so the second delivery shows only what the first one left behind.
    s[k.reactor]->react_to = -1;
    clear_message_log();
    root->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(receivers(tvx::kMsgLoaded), k.second);
}

// In "several", s5, s4 and s3 are served before s3 removes s3, s1 and s5. s2 is still served and
// s1 is skipped, giving "s5 s4 s3 s2"; the next delivery finds only s4 and s2. A removal thus
// works at once on those still to come and cannot undo a call already made.
INSTANTIATE_TEST_SUITE_P(
    Tree, RemovalDuringDelivery,
    ::testing::Values(RemovalCase{"itself", 4, {4}, "s5 s4 s3 s2 s1", "s5 s3 s2 s1"},
                      RemovalCase{"one not yet visited", 4, {2}, "s5 s4 s3 s1", "s5 s4 s3 s1"},
                      RemovalCase{"one already visited", 4, {5}, "s5 s4 s3 s2 s1", "s4 s3 s2 s1"},
                      RemovalCase{"the next one", 3, {2}, "s5 s4 s3 s1", "s5 s4 s3 s1"},
                      RemovalCase{"the oldest", 5, {1}, "s5 s4 s3 s2", "s5 s4 s3 s2"},
                      RemovalCase{"everyone", 5, {1, 2, 3, 4, 5}, "s5", ""},
                      RemovalCase{"several", 3, {3, 1, 5}, "s5 s4 s3 s2", "s4 s2"}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) {
        // The test name comes from the description, so each case needs a distinct one: GoogleTest
        // requires unique names within a suite.
        return test_name(info.param.what);
    });

TEST_F(Tree, ASubscriberDeletedDuringDeliveryIsNeverCalled) {
    TestContainer* s[5] = {};
    for (int i = 1; i <= 4; ++i) {
        s[i] = make("s" + std::to_string(i));
        root->AddChild(s[i]);
        s[i]->Subscribe(tvx::kMsgLoaded, fourcc("CONT"));
    }
    // s3 disconnects (a nested delivery of 1007) and deletes s2 while the delivery of 1000 runs.
    s[3]->react_to = tvx::kMsgLoaded;
    // Disconnect has to come before the delete, because debug builds stop on deleting a linked
    // container. The running delivery must then pass over s2's place and still reach s1.
    s[3]->on_message = [&](const MessageRecord&) {
        s[2]->Disconnect();
        forget(s[2]);
        delete s[2];
        s[2] = nullptr;
    };
    clear_message_log();
    root->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(receivers(tvx::kMsgLoaded), "s4 s3 s1");
    // s[2] is null by now, so the handler must not run a second time.
    s[3]->react_to = -1;
    clear_message_log();
    root->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(receivers(tvx::kMsgLoaded), "s4 s3 s1");
}

TEST_F(Tree, SubscriptionsMadeDuringADeliveryServeOnlyLaterOnes) {
    auto *s1 = make("s1"), *s2 = make("s2"), *n = make("n");
    for (CTvx_Container* c : List{s1, s2, n}) root->AddChild(c);
    s1->Subscribe(tvx::kMsgLoaded, fourcc("CONT"));
    s2->Subscribe(tvx::kMsgLoaded, fourcc("CONT"));
    int nested = 0;
    s2->react_to = tvx::kMsgLoaded;
    s2->on_message = [&](const MessageRecord& r) {
        // The parameter tells the deliveries apart: 0 is the outer one and 1 the nested one.
        // Returning on 1 keeps the handler from changing the subscriptions again.
        if (r.param != 0) return;
        // Re-subscribing and subscribing a newcomer during the delivery, and a nested delivery
        // started now, which does see them.
        s2->UnSubscribeAll();
        s2->Subscribe(tvx::kMsgLoaded, fourcc("CONT"));
        n->Subscribe(tvx::kMsgLoaded, fourcc("CONT"));
        if (nested++ == 0) root->SubscriberBroadcastMessage(tvx::kMsgLoaded, 1, nullptr);
    };
    clear_message_log();
    root->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    // The outer delivery serves s2, whose handler leaves the list as s1, s2, n. The nested one
    // sees that list and serves n, s2, s1. Back in the outer one, only s1 is left of the
    // subscriptions it started with, so the new ones of s2 and n are not served with parameter 0.
    EXPECT_EQ(log_lines(), (Lines{"s2<-1000/0 from root", "n<-1000/1 from root", "s2<-1000/1 from root",
                                  "s1<-1000/1 from root", "s1<-1000/0 from root"}));
    s2->react_to = -1;
    clear_message_log();
    root->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(receivers(tvx::kMsgLoaded), "n s2 s1");
}

TEST_F(Tree, EnumerateContainerCountsPerOwnClassWithinTheTree) {
    auto *a = make("a"), *c = make("c");
    auto* b = make<TestContainerB>("b");
    for (CTvx_Container* m : List{a, b, c}) root->AddChild(m);
    // Each call hands out the next number for the caller's own class id, starting at 0. The number
    // counts calls and not containers: a gets 0 first and 2 later, after c has taken 1. The root
    // starts at 0 again under its own id.
    EXPECT_EQ(a->EnumerateContainer(), 0);
    EXPECT_EQ(c->EnumerateContainer(), 1);
    EXPECT_EQ(b->EnumerateContainer(), 0);  // its own id is "T002"
    EXPECT_EQ(a->EnumerateContainer(), 2);
    EXPECT_EQ(root->EnumerateContainer(), 0);
}

}  // namespace
