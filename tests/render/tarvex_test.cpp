// The engine root's processors and its global instance.
#include "render/engineroot/Tarvex.h"

#include <gtest/gtest.h>

#include <memory>

#include "render/mesh/MeshProcessor.h"
#include "scene/mesh/Mesh.h"
#include "support/scene/MeshFixture.h"

namespace {

TEST(EngineRoot, EveryMeshProcessorIsANewScalarProcessorOwnedByTheCaller) {
    CTvx_Tarvex root;
    std::unique_ptr<CTvx_MeshProcessor> a(root.CreateMeshProcessor());
    std::unique_ptr<CTvx_MeshProcessor> b(root.CreateMeshProcessor());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(dynamic_cast<CTvx_CCScalarMeshProcessor*>(a.get()), nullptr);
    // Nothing checks the initialised flag first.
    EXPECT_FALSE(root.IsInitialized());
    EXPECT_EQ(a->GetMesh(), nullptr);
    EXPECT_EQ(a->GetBuckets(), nullptr);
}

TEST(EngineRoot, MeshesTakeTheirProcessorFromTheGlobalRoot) {
    // The global root is the X11 kind and exists before any test runs.
    CTvx_Tarvex* root = &gTarvexBaseObject;
    EXPECT_NE(dynamic_cast<CTvx_TarvexX11*>(root), nullptr);
    CTvx_Mesh mesh;
    CTvx_MeshProcessor* p = tvxtest::processor_of(mesh);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(dynamic_cast<CTvx_CCScalarMeshProcessor*>(p), nullptr);
    EXPECT_EQ(p->GetMesh(), &mesh);
}

}  // namespace
