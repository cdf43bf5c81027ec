// The host of the world's scene-graph nodes: the world hands its root to the composer, which
// answers the nodes from the world's parts and composes a subtree moved outside the frame.
#include "world/core/World.h"

#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "support/fileformat/MathExpect.h"

#include <gtest/gtest.h>

namespace {

using tvxtest::matrix_near;

CTvx_Matrix translation(float x, float y, float z) {
    CTvx_Matrix m;
    m.settranslation(CTvx_Vector(x, y, z));
    return m;
}

// A movable parent under the root with a child one unit up in its frame.
struct Family {
    SWworld world;
    SWmovable* parent = new SWmovable();
    SWmovable* child = new SWmovable();
    Family() {
        parent->add(world.getrootnode());
        child->settransform(translation(0, 1, 0));
        child->add(parent);
    }
};

TEST(NodeComposer, IsTheHostTheWorldsNodesReach) {
    Family f;
    SWnodehost* host = f.child->getroot() ? static_cast<SWrootnode*>(f.child->getroot())->gethost() : nullptr;
    ASSERT_EQ(host, &f.world.nodecomposer());
    EXPECT_EQ(host->getrootnode(), f.world.getrootnode());
    EXPECT_EQ(host->getobj(), f.world.getobj());
    // No window, so no camera to look through.
    EXPECT_EQ(host->getfirstwindowcamera(), nullptr);
}

TEST(NodeComposer, ANodeMovedOutsideTheFrameComposesItsSubtreeAtOnce) {
    Family f;
    // translate() asks the node's host to compose the moved subtree.
    f.parent->translate(CTvx_Vector(1, 2, 3));
    EXPECT_TRUE(matrix_near(f.parent->getglobalxform(), translation(1, 2, 3), 0.0f));
    // (1, 2, 3) + (0, 1, 0) in the parent's frame.
    EXPECT_TRUE(matrix_near(f.child->getglobalxform(), translation(1, 3, 3), 0.0f));
    EXPECT_TRUE(matrix_near(f.child->gettransformworld(), translation(1, 3, 3), 0.0f));
    EXPECT_TRUE(matrix_near(f.parent->getpendingxform(), CTvx_Matrix(), 0.0f));
}

TEST(NodeComposer, APendingArcballDragWaitsForTheFrameNotASubtreeComposition) {
    Family f;
    f.parent->setarcball();
    f.parent->setarcballmatrix(translation(5, 0, 0));
    // Skip: only pending changes and the transforms; nothing counts as changed.
    EXPECT_FALSE(f.world.nodecomposer().composenodes(f.world.getrootnode(), true));
    EXPECT_TRUE(f.parent->getarcball());
    EXPECT_TRUE(matrix_near(f.child->getglobalxform(), translation(0, 1, 0), 0.0f));
    // The frame takes the drag: without a window the node turns in its own frame, which is the
    // identity here, so the drag applies as it is.
    f.world.nodecomposer().composenodes(f.world.getrootnode(), false);
    EXPECT_FALSE(f.parent->getarcball());
    EXPECT_TRUE(matrix_near(f.parent->gettransform(), translation(5, 0, 0), 0.0f));
    EXPECT_TRUE(matrix_near(f.child->getglobalxform(), translation(5, 1, 0), 0.0f));
}

}  // namespace
