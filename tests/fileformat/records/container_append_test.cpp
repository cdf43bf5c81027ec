// Appending children: AddChild puts a chain after the last child whatever changed the child list
// before (a disconnected last child, a sibling inserted or added behind it, an insertion by
// position, a replacement, every child leaving), and appending many children one by one
// costs time in proportion to their number.
#include "fileformat/records/Container.h"
#include "support/fileformat/TestContainers.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tvxtest;

namespace {

std::string children_of(const CTvx_Container* parent) {
    std::string out;
    for (const CTvx_Container* c = parent->GetChild(); c; c = c->GetNext()) out += (out.empty() ? "" : " ") + label_of(c);
    return out;
}

struct Step {
    const char* label;
    // Changes the list of root, whose children a b c were appended one by one; `made` makes a
    // new container of that label (owned by the test until linked).
    std::function<void(TestRoot& root, std::vector<CTvx_Container*>& kids,
                       const std::function<CTvx_Container*(const char*)>& made)>
        change;
    const char* after_d;  // the children once d is appended after the change
};

TEST(ContainerAppend, AddChildAppendsAfterTheTrueLastChildWhateverChangedTheList) {
    const Step steps[] = {
        {"nothing", [](auto&, auto&, auto&) {}, "a b c d"},
        {"last child disconnected",
         [](auto&, auto& kids, auto&) { ASSERT_TRUE(kids[2]->Disconnect()); }, "a b d"},
        {"first child disconnected",
         [](auto&, auto& kids, auto&) { ASSERT_TRUE(kids[0]->Disconnect()); }, "b c d"},
        {"sibling inserted after the last child",
         [](auto&, auto& kids, auto& made) { kids[2]->Insert(made("x")); }, "a b c x d"},
        {"sibling added behind the first child's list",
         [](auto&, auto& kids, auto& made) { kids[0]->Add(made("x")); }, "a b c x d"},
        {"child inserted at the end by position",
         [](auto& root, auto&, auto& made) { root.InsertChild(made("x"), 3); }, "a b c x d"},
        {"last child replaced by an unlinked one",
         [](auto&, auto& kids, auto& made) { ASSERT_TRUE(kids[2]->Replace(made("x"))); }, "a b x d"},
        {"every child disconnected, last first",
         [](auto&, auto& kids, auto&) {
             for (int k = 2; k >= 0; --k) ASSERT_TRUE(kids[size_t(k)]->Disconnect());
         },
         "d"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        auto root = std::make_unique<TestRoot>("root");
        std::vector<std::unique_ptr<CTvx_Container>> loose;
        std::vector<CTvx_Container*> kids;
        for (const char* l : {"a", "b", "c"}) {
            auto* c = new TestContainer(l);
            root->AddChild(c);
            kids.push_back(c);
        }
        const auto made = [&loose](const char* l) -> CTvx_Container* {
            loose.push_back(std::make_unique<TestContainer>(l));
            return loose.back().get();
        };
        s.change(*root, kids, made);
        root->AddChild(made("d"));
        EXPECT_EQ(children_of(root.get()), s.after_d);
        // What the tree holds now belongs to the root; the rest is deleted here.
        for (auto& c : loose)
            if (c->GetParent()) (void)c.release();
        for (CTvx_Container* c : kids)
            if (!c->GetParent()) delete c;
    }
    clear_message_log();
}

TEST(ContainerAppend, ManyChildrenAppendInTheirOrderInTimeLinearInTheirNumber) {
    // 100,000 appends walking the siblings each time would take tens of seconds.
    constexpr int kChildren = 100000;
    auto root = std::make_unique<TestRoot>("root");
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kChildren; ++k) root->AddChild(new TestContainer("n"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(root->GetNumberOfChildren(), kChildren);
    EXPECT_LT(seconds, 5.0);
    // A chain of two appends both, in order, after the last.
    auto* first = new TestContainer("y");
    first->Add(new TestContainer("z"));
    root->AddChild(first);
    const CTvx_Container* c = root->GetChild();
    for (int k = 0; k < kChildren; ++k) c = c->GetNext();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(label_of(c), "y");
    ASSERT_NE(c->GetNext(), nullptr);
    EXPECT_EQ(label_of(c->GetNext()), "z");
    EXPECT_EQ(c->GetNext()->GetNext(), nullptr);
    root.reset();
    clear_message_log();
}

}  // namespace
