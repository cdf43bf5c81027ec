// The motion expression block as the end of a download finds it: its class id, save priority,
// fields and the kept-existing flag.
#include "anim/blocks/MotExpBlock.h"

#include "fileformat/io/Bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(MotExpBlock, ConstructedEmptyAsAnUnsavedBlock) {
    CTvx_MotExpBlock b;
    EXPECT_EQ(b.GetID(), tvx::fourcc("MEBK"));
    EXPECT_TRUE(b.HasID(tvx::fourcc("MEBK")));
    EXPECT_FALSE(b.HasID(tvx::fourcc("NODE")));
    EXPECT_EQ(b.GetPriority(), 150);
    EXPECT_FALSE(b.GetSaveable());
    EXPECT_EQ(b.GetCurrentReader(), nullptr);
    EXPECT_EQ(b.GetWorld(), nullptr);
    EXPECT_EQ(b.GetTargetNode(), nullptr);
    EXPECT_EQ(b.GetCurrentMotion(), nullptr);
    EXPECT_FALSE(b.GetKeptExisting());
    EXPECT_EQ(b.GetSampleCount(), 0);
    // The viewer writes no records: the block is a container that reports it writes nothing.
    EXPECT_FALSE(b.Save(nullptr));
}

TEST(MotExpBlock, KeepsItsFlagAndFields) {
    CTvx_MotExpBlock b;
    b.SetKeptExisting(true);
    b.SetSampleCount(12);
    EXPECT_TRUE(b.GetKeptExisting());
    EXPECT_EQ(b.GetSampleCount(), 12);
    b.SetKeptExisting(false);
    EXPECT_FALSE(b.GetKeptExisting());
}

TEST(MotExpBlock, FoundAmongAContainersChildrenByItsClassId) {
    CTvx_Container parent;
    auto* first = new CTvx_MotExpBlock();
    auto* other = new CTvx_Container();
    auto* second = new CTvx_MotExpBlock();
    parent.AddChild(first);
    parent.AddChild(other);
    parent.AddChild(second);
    EXPECT_EQ(parent.GetChild(tvx::fourcc("MEBK")), first);
    EXPECT_EQ(first->GetNext(tvx::fourcc("MEBK")), second);
}

}  // namespace
