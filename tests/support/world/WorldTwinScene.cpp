// Test-only scene bound to a real world through the world's own container link.
#include "support/world/WorldTwinScene.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/Container.h"
#include "scene/nodes/Camera.h"
#include "scene/nodes/Dummy.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/scene/MeshFixture.h"
#include "support/scene/MeshRecords.h"
#include "support/nodes/MovableRecords.h"
#include "nodes/CameraNode.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"

namespace tvxtest {

// Builds one small scene in two ways out of the same record helpers. add_scene_records writes it
// as a flat list in which a record names its parent by index, while the WorldTwinScene constructor
// creates the engine nodes itself, hangs them in a real world's tree and loads a record into each.
// Both take their mesh bodies from triangle_mesh_body. The constructor depends on its order: file
// version first, then attaching, then loading, and the twins are looked up last.
Bytes triangle_mesh_body(const char* name, const Matrix16& m, const std::array<std::array<float, 3>, 3>& verts) {
    MrawFields f;
    f.corner_counts = {3};
    f.vertex_ids = {0, 1, 2};
    f.verts = {Vec3{verts[0]}, Vec3{verts[1]}, Vec3{verts[2]}};
    const Bytes hunks[] = {hunk("NODE", node_record(name, m, 0)), hunk("MRAW", mraw_payload(f))};
    return mesh3_record(0, hunks);
}

Record plain_record(uint32_t tag, int32_t parent, Bytes payload) {
    Record r;
    r.tag = tag;
    r.parent = parent;
    r.payload = std::move(payload);
    return r;
}

// Parent numbers are positions in the list counted from 1, with 0 for the top level, so the list
// must be empty on entry: "left" and "bone" name parent 1, which is "rig" only while it is the
// first record.
void add_scene_records(RecordList& list) {
    list.add(plain_record(tvx::fourcc("DMMY"), 0,
                          movable_node_payload(node_record("rig", translation16(5, 0, 0), 0), movable_record(1, 0))));
    list.add(plain_record(tvx::fourcc("MMES"), 1,
                          mmes_old_payload(2, 0, triangle_mesh_body("left", translation16(0, 0, 2), WorldTwinScene::kLeftVerts))));
    list.add(plain_record(tvx::fourcc("CMRA"), 0, cmra_old_payload(3, 0, "cam", translation16(0, 0, -10))));
    list.add(plain_record(tvx::fourcc("BNEY"), 1,
                          movable_node_payload(node_record("bone", translation16(0, 1, 0), 0), movable_record(4, 0))));
}

// A null node or one that is not movable fails the dynamic_cast and gives null, the same answer as
// a movable without a twin.
SWnode* world_twin_of(CTvx_Container* node) {
    auto* m = dynamic_cast<CTvx_Movable*>(node);
    return m ? static_cast<SWnode*>(m->GetTwin()) : nullptr;
}

WorldTwinScene::WorldTwinScene() {
    // Records of the layout that carries a mesh body directly, so no codec registry is needed.
    world.ForceLoadFileVersion(500);
    CTvx_Object& obj = *world.getobj();
    rig = new CTvx_Dummy;
    obj.AddNode(rig);
    left = new CTvx_MovableMesh;
    rig->AddChild(left);
    right = new CTvx_MovableMesh;
    rig->AddChild(right);
    camera = new CTvx_OriginalCamera;
    obj.AddNode(camera);
    // The && chain stops at the first record that fails, so the later nodes then keep their
    // unloaded state and loaded stays false.
    loaded = load_record(*rig, movable_node_payload(node_record("rig", translation16(5, 0, 0), 0), movable_record(1, 0)),
                         "0500") &&
             load_record(*left, mmes_old_payload(2, 0, triangle_mesh_body("left", translation16(0, 0, 2), kLeftVerts)), "0500") &&
             load_record(*right, mmes_old_payload(3, 0, triangle_mesh_body("right", translation16(0, 3, 0), kRightVerts)),
                         "0500") &&
             load_record(*camera, cmra_old_payload(4, 0, "cam", translation16(0, 0, -10)), "0500");
    rig_node = static_cast<SWmovable*>(world_twin_of(rig));
    left_node = static_cast<SWmovable*>(world_twin_of(left));
    right_node = static_cast<SWmovable*>(world_twin_of(right));
    camera_node = static_cast<SWcameranode*>(world_twin_of(camera));
}

}  // namespace tvxtest
