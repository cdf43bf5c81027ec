// The tree root's file-index table: numbering, registration, lookup and linking by file index.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "support/fileformat/TestContainers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

using namespace tvxtest;

namespace {

// Checks the root's table that maps a file index to a container, first alone on a
// CTvx_ContainerBase and then through a small tree. The table tests register, clear and look up
// slots directly. The AttachByIndex tests share a fixture with the root at index 0 and one parent
// at index 1, and call AttachByFileIndex, which finds the parent by index and links a record below
// it. Refused links must leave the record, the tree and the message log unchanged. The last test
// covers the order of work when a root is destroyed.
TEST(FileIndex, NumbersRecordsFromOneInTheOrderAsked) {
    CTvx_ContainerBase base;
    EXPECT_EQ(base.GetFileIndexIncrement(), 1);
    EXPECT_EQ(base.GetFileIndexIncrement(), 2);
    EXPECT_EQ(base.GetFileIndexIncrement(), 3);
}

TEST(FileIndex, SlotsHoldWhatWasRegisteredAndNullElsewhere) {
    CTvx_ContainerBase base;
    // Stack objects are registered here, so the table must only point at containers and never
    // delete them.
    TestContainer a("a"), b("b");
    EXPECT_EQ(base.GetContainerByFileIndex(0), nullptr);  // an empty table covers nothing
    base.RegisterFileIndex(0, &base);
    base.RegisterFileIndex(1, &a);
    base.RegisterFileIndex(7, &b);  // grows past several unused slots
    base.RegisterFileIndex(3, nullptr);
    base.RegisterFileIndex(-1, &a);  // ignored
    EXPECT_EQ(base.GetContainerByFileIndex(0), &base);
    EXPECT_EQ(base.GetContainerByFileIndex(1), &a);
    EXPECT_EQ(base.GetContainerByFileIndex(7), &b);
    // 2, 4 and 6 are gaps left by growing to 7, 3 was registered as null, and the rest lie outside
    // the used range. Lookup gives null for each, so a caller cannot tell these cases apart.
    for (int32_t i : {2, 3, 4, 6, 8, 15, 16, 1000000, -1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(base.GetContainerByFileIndex(i), nullptr) << i;
    base.UnRegisterFileIndex(1);
    base.UnRegisterFileIndex(-5);        // ignored
    base.UnRegisterFileIndex(1000000);   // ignored
    EXPECT_EQ(base.GetContainerByFileIndex(1), nullptr);
    EXPECT_EQ(base.GetContainerByFileIndex(7), &b);
    base.RegisterFileIndex(1, &b);  // re-registration replaces
    EXPECT_EQ(base.GetContainerByFileIndex(1), &b);
}

class AttachByIndex : public ::testing::Test {
protected:
    void SetUp() override {
        clear_message_log();
        root->RegisterFileIndex(0, root.get());
        root->RegisterFileIndex(1, parent);
        root->AddChild(parent);
        // Drops whatever linking the parent logged, so each test sees only its own messages.
        clear_message_log();
    }
    std::unique_ptr<TestRoot> root = std::make_unique<TestRoot>("root");
    // Owned by the root once SetUp has linked it, hence no delete here.
    TestContainer* parent = new TestContainer("parent");
};

TEST_F(AttachByIndex, LinksAsChildOrAttachmentAndAnnounces) {
    auto* child = new TestContainer("child");
    auto* attachment = new TestContainer("attachment");
    EXPECT_TRUE(root->AttachByFileIndex(child, 1, false));
    EXPECT_TRUE(root->AttachByFileIndex(attachment, 0, true));
    EXPECT_EQ(parent->GetChild(), child);
    EXPECT_EQ(root->GetAttached(), attachment);
    EXPECT_EQ(child->GetBase(), root.get());
    // One line per link, in call order, naming the linked container and neither the parent nor the
    // root.
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"child<-1006/0 from child", "attachment<-1006/0 from attachment"}));
}

TEST_F(AttachByIndex, RefusesAnIndexThatNamesNoContainer) {
    // Held by a unique_ptr because a refused link leaves ownership with the caller; only a
    // successful one passes it to the tree.
    auto orphan = std::make_unique<TestContainer>("orphan");
    root->RegisterFileIndex(4, nullptr);
    // 2 is a gap below the registered 4, 4 holds null, 99 is past the table, and negatives are
    // never valid.
    for (int32_t index : {2, 4, 99, -1, INT32_MIN}) {
        EXPECT_FALSE(root->AttachByFileIndex(orphan.get(), index, false)) << index;
        EXPECT_EQ(orphan->GetParent(), nullptr);
    }
    EXPECT_FALSE(root->AttachByFileIndex(nullptr, 1, false));
    EXPECT_EQ(log_lines(), std::vector<std::string>{});
}

TEST_F(AttachByIndex, RefusesARecordThatNamesItselfOrItsOwnSubtree) {
    // The loader registers a record's object before linking it, so a record whose parent index is
    // its own index finds itself.
    auto self = std::make_unique<TestContainer>("self");
    auto* inner = new TestContainer("inner");
    self->AddChild(inner);
    root->RegisterFileIndex(2, self.get());
    root->RegisterFileIndex(3, inner);
    clear_message_log();
    EXPECT_FALSE(root->AttachByFileIndex(self.get(), 2, false));
    // Index 3 is self's own child. Accepting it would close a ring, and a walk along GetParent
    // would never end.
    EXPECT_FALSE(root->AttachByFileIndex(self.get(), 3, true));
    EXPECT_EQ(self->GetParent(), nullptr);
    EXPECT_EQ(self->GetChild(), inner);
    EXPECT_EQ(inner->GetChild(), nullptr);
    EXPECT_EQ(log_lines(), std::vector<std::string>{});
}

TEST_F(AttachByIndex, RefusesLinksBelowTheDepthLimit) {
    // Index 1 is at depth 1 below the root; each record joins the previous one, one level deeper.
    int32_t depth = 1;
    // On entry the record at index - 1 sits at the current depth, so index stays depth + 1. With a
    // limit of 4, records 2, 3 and 4 are added and record 4 is the deepest.
    for (int32_t index = 2; depth < tvx::limits::kMaxTreeDepth; ++index, ++depth) {
        auto* next = new TestContainer("n");
        ASSERT_TRUE(root->AttachByFileIndex(next, index - 1, false)) << index;
        root->RegisterFileIndex(index, next);
    }
    ASSERT_EQ(depth, tvx::limits::kMaxTreeDepth);
    const int32_t deepest = tvx::limits::kMaxTreeDepth;
    int32_t levels = 0;
    // Counts the real parent links up to the root, which has no parent, as a check independent of
    // the loop's own counter.
    for (CTvx_Container* c = root->GetContainerByFileIndex(deepest); c->GetParent(); c = c->GetParent()) ++levels;
    EXPECT_EQ(levels, tvx::limits::kMaxTreeDepth);

    auto too_deep = std::make_unique<TestContainer>("too deep");
    EXPECT_FALSE(root->AttachByFileIndex(too_deep.get(), deepest, false));
    // An attachment counts as a level just as a child does.
    EXPECT_FALSE(root->AttachByFileIndex(too_deep.get(), deepest, true));
    EXPECT_EQ(too_deep->GetParent(), nullptr);
    auto shallow = new TestContainer("shallow");
    // A parent one level higher puts the new record exactly at the limit, which is still allowed,
    // even though that parent already has a child.
    EXPECT_TRUE(root->AttachByFileIndex(shallow, deepest - 1, false));
}

// Counts live instances; its destructor still sends a message to the tree's subscribers.
class Counted : public TestContainer {
public:
    explicit Counted(std::string label) : TestContainer(std::move(label)) { ++alive; }
    ~Counted() override {
        --alive;
        SubscriberBroadcastMessage(tvx::kMsgDetaching, 0, this);
    }
    static inline int alive = 0;
};

TEST(TreeRoot, FreesItsSubscriptionsBeforeDeletingItsTree) {
    clear_message_log();
    auto root = std::make_unique<TestRoot>("root");
    auto* a = new Counted("a");
    auto* a1 = new Counted("a1");
    auto* x = new Counted("x");
    root->AddChild(a);
    a->AddChild(a1);
    root->Attach(x);
    // These subscriptions would catch the farewells sent by the Counted destructors if they were
    // still in place while the tree is deleted.
    a1->Subscribe(tvx::kMsgAll, tvx::fourcc("CONT"));
    x->Subscribe(tvx::kMsgDetaching, tvx::fourcc("CONT"));
    root->Subscribe(tvx::kMsgAll, tvx::fourcc("CONT"));
    clear_message_log();
    root.reset();
    // Zero shows that the child, the grandchild and the attachment were all deleted with the root.
    EXPECT_EQ(Counted::alive, 0);
    // The members' farewells found no subscription left: no handler of a deleted or half-deleted
    // container ran.
    EXPECT_EQ(message_log().size(), 0u);
}

}  // namespace
