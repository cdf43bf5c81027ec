// The animation layer's host on its own, without a world: it answers from the owners it was
// handed as they stand when asked (they make and replace what they own while it lives), and keeps
// the exporter flag and the scene radius itself.
#include "world/core/AnimRuntime.h"

#include "anim/channels/MotionChannel.h"
#include "mediadecode/Codec.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "scene/Object.h"
#include "scene/mesh/MovableMesh.h"
#include "support/render/EngineTablesFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class AnimRuntimeAlone : public tvxtest::EngineTablesTest {
protected:
    // A mesh node under the parent spanning `size` along y (a mesh's size is its largest extent).
    SWmeshnode* add_mesh(float size, SWnode* parent) {
        auto mesh = std::make_unique<CTvx_MovableMesh>();
        CTvx_Vector verts[2] = {{0, 0, 0}, {1, size, 0}};
        mesh->SetVertices(verts, 2);
        auto* node = new SWmeshnode();
        node->setmesh(mesh.get());
        node->add(parent);
        meshes.push_back(std::move(mesh));
        return node;
    }

    // Engine meshes outlive the nodes that capture them.
    std::vector<std::unique_ptr<CTvx_MovableMesh>> meshes;
    std::unique_ptr<SWrootnode> root;
    std::unique_ptr<CTvx_MotionChannels> channels;
    std::unique_ptr<SWcodecs> codecs;
    std::unique_ptr<CTvx_Object> obj;
    int32_t version = 0;
    tvx::world::AnimRuntime runtime{root, channels, codecs, obj, version};
    // What the channels, blocks and codecs see of it.
    SWanimhost& host = runtime;
};

TEST_F(AnimRuntimeAlone, AnswersNoneBeforeItsOwnersHaveMadeAnything) {
    EXPECT_EQ(host.getrootnode(), nullptr);
    EXPECT_EQ(host.getmotionchannels(), nullptr);
    EXPECT_EQ(host.getcodecs(), nullptr);
    EXPECT_EQ(host.getbudget(), nullptr);
    EXPECT_EQ(host.getanimationversion(), 0);
    EXPECT_EQ(host.getradius(), 0.0f);
    EXPECT_FALSE(runtime.exportedbyeditor());
}

TEST_F(AnimRuntimeAlone, AnswersWhatItsOwnersHoldWhenAsked) {
    root = std::make_unique<SWrootnode>(nullptr);
    channels = std::make_unique<CTvx_MotionChannels>();
    codecs = std::make_unique<SWcodecs>();
    obj = std::make_unique<CTvx_Object>();
    version = 4002;
    EXPECT_EQ(host.getrootnode(), root.get());
    EXPECT_EQ(host.getmotionchannels(), channels.get());
    EXPECT_EQ(host.getcodecs(), codecs.get());
    EXPECT_EQ(host.getanimationversion(), 4002);
    ASSERT_NE(host.getbudget(), nullptr);
    EXPECT_EQ(host.getbudget(), obj->GetBudget());

    // A replaced root container brings its own budget.
    const auto first = obj->GetBudget();
    obj = std::make_unique<CTvx_Object>();
    EXPECT_EQ(host.getbudget(), obj->GetBudget());
    EXPECT_NE(host.getbudget(), first);
}

TEST_F(AnimRuntimeAlone, RadiusIsHalfTheMeshSizesOverTheTreeUntilMarkedStale) {
    root = std::make_unique<SWrootnode>(nullptr);
    auto* group = new SWmovable();
    group->add(root.get());
    add_mesh(4.0f, root.get());
    add_mesh(10.0f, group);
    // 4/2 + 10/2; the movable group adds nothing.
    EXPECT_FLOAT_EQ(host.getradius(), 7.0f);
    add_mesh(6.0f, group);
    EXPECT_FLOAT_EQ(host.getradius(), 7.0f);
    runtime.setradiusstale();
    EXPECT_FLOAT_EQ(host.getradius(), 10.0f);
    // A tree that is gone leaves no radius.
    root.reset();
    runtime.setradiusstale();
    EXPECT_EQ(host.getradius(), 0.0f);
}

TEST_F(AnimRuntimeAlone, KeepsTheExporterFlagTheCodecsRaise) {
    host.setexportedbyeditor(true);
    EXPECT_TRUE(runtime.exportedbyeditor());
    host.setexportedbyeditor(false);
    EXPECT_FALSE(runtime.exportedbyeditor());
}

}  // namespace
