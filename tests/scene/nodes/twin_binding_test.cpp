// Binding of twin-bound nodes (movable mesh, dummy, bone, camera) to their twins, written as
// tables over the kinds against the twin host, so that the world runtime can run the same cases
// against the real world: the order of each kind's binding steps, where the twin goes in the
// scene graph, its transforms, and nodes loaded without a twin.
#include "fileformat/io/Bytes.h"
#include "scene/Object.h"
#include "scene/nodes/Bone.h"
#include "scene/nodes/Camera.h"
#include "scene/mesh/CloneManager.h"
#include "scene/nodes/Dummy.h"
#include "scene/mesh/MovableMesh.h"
#include "support/fileformat/MathExpect.h"
#include "support/fileformat/Delivery.h"
#include "support/nodes/MovableRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/fileformat/WorldFile.h"
#include "support/scene/TwinFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

// One face with three corners over vertices 0, 1 and 2. The mesh record holds just the MRAW hunk;
// the name and matrix come from the NODE hunk that the mesh row of the kinds table puts beside it.
Bytes triangle_body() {
    MrawFields m;
    m.corner_counts = {3};
    m.vertex_ids = {0, 1, 2};
    m.verts = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}};
    const Bytes hunks[] = {hunk("MRAW", mraw_payload(m))};
    return mesh3_record(0, hunks);
}

// Row by row, with the shift in the fourth column: x, y and z land at indices 3, 7 and 11. This is
// the order in which node_record takes its matrix.
Matrix16 translation16(float x, float y, float z) { return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1}; }

// Copies in storage order, so it relies on data() holding the matrix row by row as Matrix16 does.
// If the two layouts differed, every expected matrix in these tests would come out transposed.
CTvx_Matrix matrix_of(const Matrix16& m) {
    CTvx_Matrix r;
    for (int i = 0; i < 16; ++i) r.data()[i] = m[size_t(i)];
    return r;
}

// Compared as a whole with the calls the host recorded for one twin, so a missing, extra or
// swapped step fails. setpivot stands here twice: the second call, after getglobalxform, is the
// one that leaves the global transform as pivot.
const std::vector<std::string> kMovableSteps = {
    "setid", "setname", "addmotion", "setmesh", "setpivot", "settransform", "setreferencematrix",
    "settransforminitialvalue", "add", "setoriginalparent", "computeglobalxform", "setglobalxform", "getglobalxform",
    "setpivot"};
// The camera sets name and mesh before its id, and goes through addcamera where the other kinds
// use add. Its single setpivot comes before computeglobalxform and nothing sets the pivot again,
// so the pivot stays the local matrix.
const std::vector<std::string> kCameraSteps = {
    "setname", "setmesh", "setid", "addmotion", "settransform", "setpivot", "setreferencematrix",
    "settransforminitialvalue", "setyon", "addcamera", "setwindowcamera", "setoriginalparent", "computeglobalxform",
    "setglobalxform"};

// All that differs between the node classes. The tests below take the class, record layout and
// expected results from here, so another kind needs a new row and no new test body.
struct Kind {
    const char* name;
    std::function<CTvx_Container*()> create;
    // Builds the record body: name and matrix go into the NODE part, the id into the movable or
    // mesh part. Each row writes a keyframe count of 3, which the step order test expects to read
    // back.
    std::function<Bytes(int32_t id, const char* node_name, const Matrix16& m)> payload;
    const std::vector<std::string>* steps;
    // True where the steps end with a second setpivot; it selects the expected pivot for a node
    // under a shifted parent.
    bool pivot_is_global;
};

const Kind kKinds[] = {
    {"MovableMesh", []() -> CTvx_Container* { return new CTvx_MovableMesh; },
     [](int32_t id, const char* n, const Matrix16& m) {
         // A mesh has no separate movable record: its id and keyframe count travel in the UMES
         // sub-record together with the geometry.
         const Bytes subs[] = {hunk("NODE", node_record(n, m, 0)), umes(id, 3, triangle_body())};
         return mmes_payload(subs);
     },
     &kMovableSteps, true},
    {"Dummy", []() -> CTvx_Container* { return new CTvx_Dummy; },
     [](int32_t id, const char* n, const Matrix16& m) {
         return movable_node_payload(node_record(n, m, 0), movable_record(id, 3));
     },
     &kMovableSteps, true},
    {"Bone", []() -> CTvx_Container* { return new CTvx_Bone; },
     [](int32_t id, const char* n, const Matrix16& m) {
         return movable_node_payload(node_record(n, m, 0), movable_record(id, 3));
     },
     &kMovableSteps, true},
    {"Camera", []() -> CTvx_Container* { return new CTvx_OriginalCamera; },
     [](int32_t id, const char* n, const Matrix16& m) {
         // The last argument is left out here; the whole-file test passes 1.0f in its place and
         // then expects the twin to have a fov.
         return cmra_payload(node_record(n, m, 0), movable_record(id, 3), std::nullopt);
     },
     &kCameraSteps, false},
};

class TwinBinding : public testing::TestWithParam<Kind> {
protected:
    TwinWorld w;
    // Attaching comes before any loading, because the link hands out the twin on attach and the
    // binding steps run during the load. A null parent puts the node at the top level, where its
    // twin goes under the host's root.
    CTvx_Container* make(const Kind& k, CTvx_Container* parent) {
        CTvx_Container* n = k.create();
        w.attach(n, parent);
        return n;
    }
    void SetUp() override {
        // Matches the "0501" that the tests pass to load_record.
        w.host.load_version = 501;
        // Needed for the mesh row: without the codecs its geometry sub-record would be skipped,
        // and the id is in that sub-record.
        w.host.use_mesh_codecs();
        // The expected camera steps include setwindowcamera, so the host must have a window to
        // offer.
        w.host.has_window = true;
    }
};

TEST_P(TwinBinding, StepsRunInTheKindsOwnOrderWithTheRecordsValues) {
    const Kind& k = GetParam();
    CTvx_Container* node = make(k, nullptr);
    TestTwin* twin = twin_of(node);
    ASSERT_NE(twin, nullptr) << "the link gives every attached movable node a twin";
    // Three different shifts, so that mixed-up axes show. The node is at the top level, hence
    // local, reference, initial and global transforms must all equal this one matrix.
    const Matrix16 m = translation16(1, 2, 3);
    ASSERT_TRUE(load_record(*node, k.payload(42, "thing", m), "0501"));
    EXPECT_TRUE(w.host.initialised);
    EXPECT_EQ(w.host.ops_of(twin), *k.steps);
    EXPECT_EQ(twin->id, 42);
    EXPECT_EQ(twin->name, "thing");
    ASSERT_EQ(twin->motions.size(), 1u);
    EXPECT_EQ(twin->motions[0], "thing");
    EXPECT_EQ(twin->mesh, CTvx_Node::AsNode(node));
    EXPECT_EQ(twin->parent, w.host.root());
    EXPECT_EQ(twin->original_parent, w.host.root());
    EXPECT_TRUE(matrix_near(twin->transform, matrix_of(m), 0.0f));
    EXPECT_TRUE(matrix_near(twin->reference, matrix_of(m), 0.0f));
    EXPECT_TRUE(matrix_near(twin->initial_transform, matrix_of(m), 0.0f));
    EXPECT_TRUE(matrix_near(twin->global, matrix_of(m), 0.0f));
    // The node is held as a container, so the cast crosses over to its movable side to read the
    // count of 3 from the record.
    EXPECT_EQ(dynamic_cast<CTvx_Movable*>(node)->getkeyframes(), 3);
}

TEST_P(TwinBinding, ChildOfANamedParentGoesUnderTheParentsTwinWithTheComposedTransform) {
    const Kind& k = GetParam();
    // The parent must be loaded before the child: the child's binding looks for a twin by the
    // parent's name and composes with the parent's transform.
    auto* parent = w.add<CTvx_Dummy>();
    ASSERT_TRUE(load_record(*parent, movable_node_payload(node_record("P", translation16(10, 0, 0), 0),
                                                          movable_record(1, 0)),
                            "0501"));
    CTvx_Container* node = make(k, parent);
    ASSERT_TRUE(load_record(*node, k.payload(2, "child", translation16(0, 0, 5)), "0501"));
    TestTwin* twin = twin_of(node);
    EXPECT_EQ(twin->parent, twin_of(parent));
    EXPECT_EQ(twin->original_parent, twin_of(parent));
    // Outermost first: T(10, 0, 0) * T(0, 0, 5).
    EXPECT_TRUE(matrix_near(twin->global, matrix_of(translation16(10, 0, 5)), 0.0f));
    // Meshes, dummies and bones take the global transform as pivot; the camera keeps its own.
    EXPECT_TRUE(matrix_near(twin->pivot, matrix_of(k.pivot_is_global ? translation16(10, 0, 5) : translation16(0, 0, 5)),
                            0.0f));
}

TEST_P(TwinBinding, NodeParentWithoutATwinOfItsNamePutsTheTwinUnderTheRoot) {
    const Kind& k = GetParam();
    // A plain node has a name but gets no twin, so the lookup for "plain" finds nothing and the
    // root takes the child's twin.
    auto* group = new CTvx_Node;
    group->SetName("plain");
    w.world.root.AddNode(group);
    CTvx_Container* node = make(k, group);
    ASSERT_TRUE(load_record(*node, k.payload(2, "child", kIdentity16), "0501"));
    TestTwin* twin = twin_of(node);
    EXPECT_EQ(twin->parent, w.host.root());
    EXPECT_EQ(twin->original_parent, w.host.root());
}

// The parent's twin is looked up by name and not by place in the tree: the child hangs under the
// second dummy, yet its twin goes under the first one's.
TEST_P(TwinBinding, TwoParentsOfOneNameTakeTheChildUnderTheFirstInPreOrder) {
    const Kind& k = GetParam();
    auto* first = w.add<CTvx_Dummy>();
    auto* second = w.add<CTvx_Dummy>();
    // The name is all the lookup needs, so these records leave out the movable part.
    for (CTvx_Dummy* d : {first, second})
        ASSERT_TRUE(load_record(*d, movable_node_payload(node_record("same", kIdentity16, 0), std::nullopt), "0501"));
    CTvx_Container* node = make(k, second);
    ASSERT_TRUE(load_record(*node, k.payload(2, "child", kIdentity16), "0501"));
    EXPECT_EQ(twin_of(node)->parent, twin_of(first));
}

TEST_P(TwinBinding, NodeWithoutTwinLoadsAndTouchesNoWorld) {
    const Kind& k = GetParam();
    // A tree no link watches: a scene-only load.
    MeshWorld bare;
    CTvx_Container* node = k.create();
    bare.root.AddNode(CTvx_Node::AsNode(node));
    // Counted after the node is in its tree, so a host call made by the load itself would raise
    // the number. The host is linked to the fixture's world, not to the bare tree.
    const size_t calls_before = w.host.calls.size();
    // Without a registry the codec sub-record of a mesh is skipped like an unknown tag.
    EXPECT_TRUE(load_record(*node, k.payload(9, "alone", kIdentity16), "0501"));
    EXPECT_EQ(w.host.calls.size(), calls_before);
    EXPECT_FALSE(w.host.initialised);
    EXPECT_EQ(dynamic_cast<CTvx_Movable*>(node)->GetTwin(), nullptr);
    EXPECT_STREQ(CTvx_Node::AsNode(node)->GetName(), "alone");
}

// GoogleTest accepts only letters, digits and underscores in these suffixes, and they must be
// unique, so a new kind's name has to keep to that.
INSTANTIATE_TEST_SUITE_P(Kinds, TwinBinding, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- dummies and bones ----

struct AttachPointCase {
    // Used as the test's suffix, apart from the node name under test, so that the name may hold
    // characters a suffix may not.
    const char* label;
    const char* name;
    bool visible;
};

class DummyAttachPoint : public testing::TestWithParam<AttachPointCase> {};

TEST_P(DummyAttachPoint, OnlyTheExactNameIsHiddenFromEndUsers) {
    TwinWorld w;
    auto* d = w.add<CTvx_Dummy>();
    ASSERT_TRUE(load_record(*d, movable_node_payload(node_record(GetParam().name, kIdentity16, 0), std::nullopt), "0501"));
    EXPECT_EQ(twin_of(d)->visible_to_end_users, GetParam().visible);
    if (!GetParam().visible) {
        // Between finding the parent and the global transform.
        const auto ops = w.host.ops_of(twin_of(d));
        // The neighbours are read through at - 1 and at + 1, so the step has to be found first;
        // the assertion stops the test before an end iterator is used.
        const auto at = std::find(ops.begin(), ops.end(), "setendusersvisibility");
        ASSERT_NE(at, ops.end());
        EXPECT_EQ(*(at - 1), "setoriginalparent");
        EXPECT_EQ(*(at + 1), "computeglobalxform");
    }
}

// The second case drops just the final character, which shows that a matching prefix is not
// enough.
INSTANTIATE_TEST_SUITE_P(Names, DummyAttachPoint,
                         testing::Values(AttachPointCase{"Exact", "11Fof80Ekdsihlr19", false},
                                         AttachPointCase{"LastCharacterMissing", "11Fof80Ekdsihlr1", true},
                                         AttachPointCase{"Other", "door", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// With no NODE part the node never receives a name, and the twin's name is expected to be nullopt,
// not an empty string.
TEST(DummyRecord, OnlyMmovBindsTheRecordsIdAndTheDefaultName) {
    TwinWorld w;
    auto* d = w.add<CTvx_Dummy>();
    ASSERT_TRUE(load_record(*d, movable_node_payload(std::nullopt, movable_record(77, 4)), "0501"));
    EXPECT_EQ(twin_of(d)->id, 77);
    EXPECT_EQ(d->getkeyframes(), 4);
    EXPECT_EQ(twin_of(d)->name, std::nullopt);
}

// A truncated movable record does not fail the load. The id was complete and stays 55, while the
// partly present count becomes 0 and not 7.
TEST(DummyRecord, ShortMovableRecordKeepsTheIdReadAndClearsTheKeyframes) {
    TwinWorld w;
    auto* d = w.add<CTvx_Dummy>();
    ByteWriter mmov;
    mmov.i32(55).u16(7);  // the keyframe count is cut short
    ASSERT_TRUE(load_record(*d, movable_node_payload(std::nullopt, mmov.bytes()), "0501"));
    EXPECT_EQ(d->getID(), 55);
    EXPECT_EQ(d->getkeyframes(), 0);
}

// Flag value 1 would hide the node and take it out of hit tests; after a bone's load both effects
// must be undone.
TEST(BoneRecord, HiddenBitOfTheNodeRecordIsClearedAfterLoading) {
    TwinWorld w;
    auto* b = w.add<CTvx_Bone>();
    ASSERT_TRUE(load_record(*b, movable_node_payload(node_record("bone", kIdentity16, 1), movable_record(3, 0)), "0501"));
    EXPECT_FALSE(b->GetHiddenFlag());
    EXPECT_TRUE(b->GetCheckHitFlag());
}

TEST(BoneRecord, NeverRegistersWithTheCloneManager) {
    TwinWorld w;
    // Installed before the nodes are attached and loaded, so a registration would have somewhere
    // to go. A dummy is loaded beside the bone, and both lists must stay empty for the two of
    // them.
    CTvx_CloneManager* manager = w.host.use_clone_manager();
    auto* b = w.add<CTvx_Bone>();
    auto* d = w.add<CTvx_Dummy>();
    ASSERT_TRUE(load_record(*b, movable_node_payload(std::nullopt, movable_record(3, 0)), "0501"));
    ASSERT_TRUE(load_record(*d, movable_node_payload(std::nullopt, movable_record(4, 0)), "0501"));
    EXPECT_EQ(manager->GetFirstOriginal(), nullptr);
    EXPECT_EQ(manager->GetFirstClone(), nullptr);
}

}  // namespace

// ---- whole files through the real loader ----

namespace {

class WholeFile : public testing::TestWithParam<const char*> {};

// Builds a tree of five records, writes it to a temporary file and loads it through the root
// object. The second argument of each record is the parent's position in the list, counted from 1,
// with 0 for the top level: rig and bone hang under the group, mesh and camera under the rig.
TEST_P(WholeFile, EveryKindLoadsFromAFileAndBindsUnderItsParents) {
    const std::string version = GetParam();
    // Selects the payload layouts: the old mesh and camera records take id and count directly, the
    // newer ones wrap them in sub-records. The other kinds are built alike for both versions.
    const bool old = version == "0500";
    // The array reference takes exactly four characters and the terminator, so a tag of another
    // length does not compile; hence the trailing space in "OBJ ".
    auto record = [](const char (&t)[5], int32_t parent, Bytes payload) {
        Record r;
        r.tag = tag(t);
        r.parent = parent;
        r.payload = std::move(payload);
        return r;
    };
    Bytes mesh_body;
    {
        MrawFields m;
        m.corner_counts = {4};
        m.vertex_ids = {0, 1, 2, 3};
        m.verts = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}};
        // Here the NODE hunk sits inside the mesh body, unlike in the kinds table, so one body
        // serves both the old and the new record.
        const Bytes hunks[] = {hunk("NODE", node_record("mesh", translation16(0, 0, 2), 0)),
                               hunk("MRAW", mraw_payload(m))};
        mesh_body = mesh3_record(0, hunks);
    }
    const Bytes mesh_subs[] = {umes(30, 0, mesh_body)};
    RecordList list;
    list.add(record("OBJ ", 0, node_group_record("scene")));  // 1
    list.add(record("DMMY", 1, movable_node_payload(node_record("rig", translation16(5, 0, 0), 0),
                                                    movable_record(10, 0))));  // 2
    list.add(record("MMES", 2, old ? mmes_old_payload(30, 0, mesh_body) : mmes_payload(mesh_subs)));  // 3
    // The hidden bit is set on purpose; the check on the loaded bone expects it cleared.
    list.add(record("BNEY", 1, movable_node_payload(node_record("bone", kIdentity16, 1), movable_record(40, 0))));
    list.add(record("CMRA", 2,
                    old ? cmra_old_payload(50, 0, "cam", kIdentity16)
                        : cmra_payload(node_record("cam", kIdentity16, 0), movable_record(50, 0), 1.0f)));
    list.end();
    WorldFileOptions o;
    o.version = version;
    TempFile file(world_file(list.bytes(), o));

    RecordingTwinHost host;
    host.load_version = old ? 500 : 501;
    host.use_mesh_codecs();
    host.has_window = true;
    CTvx_Object root;
    host.object = &root;
    // Linked before Load, since twins are given out as nodes are attached and a later link would
    // miss the binding steps.
    host.link(&root);
    ASSERT_EQ(root.Load(file.path(), tvx::fourcc("0940"), tvx::fourcc("TvxF")), 0);

    auto* rig = dynamic_cast<CTvx_Dummy*>(root.GetNode(const_cast<char*>("rig")));
    auto* mesh = dynamic_cast<CTvx_MovableMesh*>(root.GetNode(const_cast<char*>("mesh")));
    auto* bone = dynamic_cast<CTvx_Bone*>(root.GetNode(const_cast<char*>("bone")));
    auto* cam = dynamic_cast<CTvx_OriginalCamera*>(root.GetNode(const_cast<char*>("cam")));
    // The casts also give null for a node of the wrong class, so this checks both that each name
    // was found and that its tag created the right type.
    ASSERT_TRUE(rig && mesh && bone && cam);
    EXPECT_TRUE(host.initialised);
    EXPECT_EQ(mesh->GetNumVerts(), 4);
    EXPECT_EQ(mesh->getID(), 30);
    // The rig's parent is the group "scene", which has no twin, so the rig goes under the root, as
    // does the bone.
    EXPECT_EQ(twin_of(rig)->parent, host.root());
    EXPECT_EQ(twin_of(mesh)->parent, twin_of(rig));
    EXPECT_EQ(twin_of(cam)->parent, twin_of(rig));
    EXPECT_EQ(twin_of(bone)->parent, host.root());
    EXPECT_FALSE(bone->GetHiddenFlag());
    EXPECT_EQ(host.window_camera, twin_of(cam));
    EXPECT_EQ(twin_of(cam)->id, 50);
    // The old camera record is built without a fov, so its twin must have none; the newer one
    // carries 1.0f.
    EXPECT_EQ(twin_of(cam)->fov.has_value(), !old);
    // T(5, 0, 0) * T(0, 0, 2).
    EXPECT_TRUE(matrix_near(twin_of(mesh)->global, matrix_of(translation16(5, 0, 2)), 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Versions, WholeFile, testing::Values("0500", "0501"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
