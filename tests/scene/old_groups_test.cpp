// Groups of "0100" files carry their members as records nested in the group's own record: the
// material group, the node group and the background group (whose bare texture is wrapped).
#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/records/HunkFile.h"
#include "scene/nodes/Background.h"
#include "scene/nodes/BackgroundContainer.h"
#include "scene/materials/Material.h"
#include "scene/materials/MaterialContainer.h"
#include "scene/nodes/Node.h"
#include "scene/nodes/NodeContainer.h"
#include "scene/RecordVersions.h"
#include "scene/textures/TexCI24.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/SceneRecords.h"
#include "support/scene/SceneTestObjects.h"
#include "support/scene/TextureRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tvxtest;

namespace {

TEST(OldGroups, OnlyFilesOlderThan0200NestMembers) {
    // The four digits compare as a little-endian number: the last digit weighs most.
    const std::pair<const char*, bool> cases[] = {{"0100", true},  {"0190", false}, {"0110", false},
                                                  {"0200", false}, {"0300", false}, {"0240", false}};
    // Read as little-endian words, "0110" is 0x30313130 and "0200" is 0x30303230, so "0110" ranks
    // above "0200" although it is the smaller decimal number. Of these cases only "0100",
    // 0x30303130, falls below the limit.
    for (auto [version, nests] : cases) EXPECT_EQ(tvx::scene::older_than_0200(version_code(version)), nests) << version;
}

// Loads `payload` as a group's record: the payload block opened as a sub-hunk of a "0100" reader.
template <class Group>
bool load_group(Group& group, const Bytes& payload) {
    ByteWriter w;
    w.block(payload);
    MemoryReader r(w.bytes());
    // The version goes on the outer reader before the sub-hunk is built on it, so the record is
    // opened with the old version already in place.
    r.hunk.SetVersion(version_code("0100"));
    CTvx_HunkFile record(&r.hunk);
    return group.Load(&record);
}

// Sets just the name and the id; the other fields keep the defaults of MaterialFields.
MaterialFields named_material(const char* name, uint32_t id) {
    MaterialFields f;
    f.name = name;
    f.material_id = id;
    return f;
}

TEST(OldGroups, MaterialGroupHoldsItsNestedMaterialsInFileOrder) {
    // The list must give the same two materials whether or not an end tag follows the last record.
    // Each pass builds a fresh root, so root.indexed holds nothing from the pass before.
    for (bool end_tag : {true, false}) {
        const Bytes records[] = {old_record("MATN", material_record(named_material("first", 1), "0100")),
                                 old_record("MATN", material_record(named_material("second", 2), "0100"))};
        TestWorldRoot root;
        auto* group = new CTvx_MaterialContainer();
        // The group joins the root before it loads, because the last check expects the nested
        // materials to have reached root.indexed.
        root.AddChild(group);
        ASSERT_TRUE(load_group(*group, material_group_record(nested_list(records, end_tag))));
        auto* a = dynamic_cast<CTvx_Material*>(group->GetChild());
        // ASSERT leaves the test here on null; EXPECT would run on into a->GetNext().
        ASSERT_NE(a, nullptr);
        auto* b = dynamic_cast<CTvx_Material*>(a->GetNext());
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(a->GetName(), "first");
        EXPECT_STREQ(b->GetName(), "second");
        EXPECT_EQ(b->GetNext(), nullptr);
        EXPECT_EQ(root.indexed, (std::vector<CTvx_Material*>{a, b}));
    }
}

TEST(OldGroups, NodeGroupReadsItsNameThenItsNodes) {
    // The two records differ in name and in the 0 or 1 before the version; the 1 is what makes B
    // hidden below.
    const Bytes records[] = {old_record("NODE", node_record("A", kIdentity16, 0, "0100")),
                             old_record("NODE", node_record("B", kIdentity16, 1, "0100"))};
    TestWorldRoot root;
    auto* group = new CTvx_NodeContainer();
    root.AddChild(group);
    // The name precedes the nodes, so reading it with a wrong length would also misplace the start
    // of the first node.
    ASSERT_TRUE(load_group(*group, node_group_record("Scene", "0100", nested_list(records))));
    EXPECT_STREQ(group->GetName(), "Scene");
    auto* a = CTvx_Node::AsNode(group->GetChild());
    ASSERT_NE(a, nullptr);
    auto* b = CTvx_Node::AsNode(a->GetNext());
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->GetName(), "A");
    EXPECT_STREQ(b->GetName(), "B");
    EXPECT_TRUE(b->GetHiddenFlag());
}

TEST(OldGroups, BackgroundGroupWrapsItsNestedTexture) {
    // Two pixels of three bytes each, matching the 2 by 1 size given below.
    const uint8_t bgr[] = {1, 2, 3, 4, 5, 6};
    const Bytes records[] = {old_record("CI24", ci24_record(TextureName("sky", "0100"), 2, 1, bgr))};
    TestWorldRoot root;
    auto* group = new CTvx_BackgroundContainer();
    root.AddChild(group);
    ASSERT_TRUE(load_group(*group, background_group_record(nested_list(records))));
    // The list held only a CI24 record, so this background was created by the group while loading.
    auto* bg = dynamic_cast<CTvx_Background*>(group->GetChild());
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->GetNext(), nullptr);
    // The bare texture brings no background settings, so 0 is the mode a wrapper starts with.
    EXPECT_EQ(bg->GetMode(), 0);
    ASSERT_NE(bg->GetTex(), nullptr);
    EXPECT_STREQ(bg->GetTex()->GetName(), "sky");
    // The texture is reachable both as the child and through GetTex(), and both must be the same
    // object, not two copies.
    EXPECT_EQ(bg->GetChild(), bg->GetTex());
}

}  // namespace
