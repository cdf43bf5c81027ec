// The material manager's register: a mesh's materials with the mesh as their user, each
// material and each user once, nothing for triangles without material or the bounding-box mesh.
#include "scene/materials/Material.h"
#include "scene/materials/MaterialManager.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/scene/MaterialMeshes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using tvxtest::mesh_with;

// Material a sits on two triangles of one mesh and b on both meshes, so the nodes must end with
// one and two users. The null entry must add no node.
TEST(MaterialManager, BuildRegistersEveryMaterialOnceWithTheMeshAsUser) {
    CTvx_Object obj;
    CTvx_Material a, b;
    CTvx_MaterialManager manager(&obj);
    EXPECT_EQ(manager.GetWorldObject(), &obj);
    // Declared after the manager and the materials, the meshes are destroyed first, while the
    // manager still lists them as users.
    auto one = mesh_with({&a, &b, &a, nullptr});
    auto two = mesh_with({&b});
    manager.Build(one.get());
    manager.Build(two.get());
    manager.Build(one.get());  // again: no new node, no new user
    EXPECT_EQ(manager.getnumelements(), 2);
    SWmatman_node* na = manager.GetMatNode(&a);
    SWmatman_node* nb = manager.GetMatNode(&b);
    ASSERT_TRUE(na && nb);
    EXPECT_EQ(na->users.getnumelements(), 1);
    EXPECT_TRUE(na->IsUser(one.get()));
    EXPECT_EQ(nb->users.getnumelements(), 2);
    EXPECT_EQ(nb->GetFirstUser()->mesh, one.get()) << "users in the order they registered";
    EXPECT_EQ(nb->GetFirstUser()->GetNext()->mesh, two.get());
    nb->RemoveUser(one.get());
    EXPECT_FALSE(nb->IsUser(one.get()));
}

TEST(MaterialManager, TheBoundingBoxMeshIsNeverRegistered) {
    CTvx_Object obj;
    CTvx_Material a;
    CTvx_MaterialManager manager(&obj);
    auto box = mesh_with({&a}, "27Bound03Box72");
    // This name lacks just the last character, so a comparison by prefix would skip this mesh too
    // and the final count would stay 0.
    auto near_name = mesh_with({&a}, "27Bound03Box7");
    manager.Build(box.get());
    EXPECT_EQ(manager.getnumelements(), 0);
    manager.Build(near_name.get());
    EXPECT_EQ(manager.getnumelements(), 1);
}

TEST(MaterialManager, AddMaterialWithoutMeshAddsNoUser) {
    CTvx_Object obj;
    CTvx_Material a;
    CTvx_MaterialManager manager(&obj);
    SWmatman_node* n = manager.AddMaterial(&a, nullptr);
    // Adding the same material again must give back the existing node, not a second one, so n
    // stays the node the later checks look at.
    EXPECT_EQ(manager.AddMaterial(&a, nullptr), n);
    EXPECT_EQ(n->users.getnumelements(), 0);
    EXPECT_EQ(manager.GetFirst(), n);
}

}  // namespace
