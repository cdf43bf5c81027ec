// The world's readers of embedded Java classes ("SMJC") and per-node properties ("SMOP"):
// file names, the start-up class over the whole list, bounded images, and properties that land
// on the named nodes only.
#include "fileformat/math/Vector.h"
#include "interact/values/Property.h"
#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/MemoryReader.h"
#include "support/interact/PropertyRecords.h"
#include "support/world/WorldTwinScene.h"
#include "world/resources/JavaClass.h"
#include "nodes/Movable.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tvxtest;

// Wraps the payload in a sized record and passes the reader's own result back. The record lives
// only until this function returns, so a test can look at nothing but what the world kept.
bool load_classes(SWworld& world, const Bytes& payload) {
    SizedRecord r(payload);
    return world.LoadJavaClasses(&r.record);
}

// Same wrapping as load_classes, for the property reader. The answer tells whether the whole
// payload could be read, not whether an entry found its node.
bool load_properties(SWworld& world, const Bytes& payload) {
    SizedRecord r(payload);
    return world.LoadObjectProperties(&r.record);
}

// Counts from zero in list order and answers null when the list is shorter than that. A negative k
// answers the first class, so callers with an index meaning "none" must handle it before the call.
SWjavaclassnode* nth_class(SWworld& world, int k) {
    // The cast assumes that every element of this list is a class node.
    auto* c = static_cast<SWjavaclassnode*>(world.getjavaclasses()->getfirst());
    while (c && k-- > 0) c = c->getnext();
    // With k = 1 the loop steps once and stops at the second class; with k = 2 and two classes it
    // runs off the end and this is null.
    return c;
}

TEST(JavaClasses, AreHeldWithTheirFileNamesAndImages) {
    SWworld world;
    world.setjavapath("/tmp/java/");
    const JavaClassEntry classes[] = {{.name = "Main", .image = {1, 2, 3}}, {.name = "Helper", .image = {}}};
    ASSERT_TRUE(load_classes(world, smjc_payload("Helper", classes)));
    ASSERT_EQ(world.getjavaclasses()->getnumelements(), 2);
    // List order follows record order, so index 0 is "Main" although "Helper" is the start-up
    // class.
    SWjavaclassnode* main = nth_class(world, 0);
    EXPECT_STREQ(main->getpath(), "/tmp/java/Main.class");
    EXPECT_EQ(main->getsize(), 3u);
    // The size check just above is not fatal, but the range is fixed at 3 bytes, the length of the
    // image given to the record.
    EXPECT_EQ(std::vector<uint8_t>(main->getimage(), main->getimage() + 3), (std::vector<uint8_t>{1, 2, 3}));
    // The start-up class is the second entry, so a reader that simply took the first class would
    // fail here.
    EXPECT_EQ(world.getjavastartupclass(), nth_class(world, 1));
    // Three look-ups reach the same node with different keys: the bare class name, the full path
    // with folder and extension, and the file name with its extension but no folder.
    EXPECT_EQ(world.findjavaclass("Main"), main);
    EXPECT_EQ(world.findjavaclassbyfilename("/tmp/java/Main.class"), main);
    EXPECT_EQ(world.findjavaclass_nopath("Main.class"), main);
    // 8, the start-up name "Helper" (6), then per class 4 + name + 4 + size.
    EXPECT_EQ(world.GetJavaClassesSize(), 8 + 6 + (4 + 4 + 4 + 3) + (4 + 6 + 4 + 0));
}

// The folder and the name are joined as they are, so a folder has to bring its own trailing
// separator: "/j" and "A" give "/jA.class", not "/j/A.class".
TEST(JavaClasses, FileNamesJoinTheFolderWithoutASeparatorAndAreCut) {
    const std::string folder(300, 'f');
    const std::string name(100, 'c');
    const struct {
        const char* label;
        const char* folder;
        std::string name;
        std::string path;
    } kCases[] = {
        {"NoFolder", nullptr, "A", "A.class"},
        {"FolderWithoutSeparator", "/j", "A", "/jA.class"},
        // The folder keeps 255 characters, the whole 299.
        {"LongFolder", folder.c_str(), name, (folder.substr(0, 255) + name).substr(0, 299)},
    };
    // Each case gets its own world, so neither a folder nor a class carries over to the next one.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        SWworld world;
        // The folder is set before the load, as in the other path test. Null is passed on purpose
        // for the NoFolder case and must leave the plain "A.class".
        world.setjavapath(c.folder);
        const JavaClassEntry classes[] = {{.name = c.name, .image = {1}}};
        ASSERT_TRUE(load_classes(world, smjc_payload(std::nullopt, classes)));
        // In the LongFolder case 255 folder characters leave room for 44 of the name's 100, since
        // 255 + 44 = 299. The ".class" ending is therefore lost altogether.
        EXPECT_EQ(std::string(nth_class(world, 0)->getpath()), c.path);
    }
}

TEST(JavaClasses, TheStartUpClassIsLookedUpOverTheWholeList) {
    SWworld world;
    // Static storage keeps these bytes valid for the world's whole life, whatever the node does
    // with the pointer.
    static const uint8_t kImage[4] = {1, 2, 3, 4};
    auto* system = new SWjavaclassnode("Viewer", "Viewer.class", kImage, 4);
    // The test keeps no ownership: it never deletes the node and leaves it to the list.
    world.getjavaclasses()->add(system);
    const JavaClassEntry classes[] = {{.name = "Own", .image = {7}}};
    // The record brings only "Own" and yet names "Viewer" as its start-up class, so a match can
    // only come from the node that was in the list before.
    ASSERT_TRUE(load_classes(world, smjc_payload("Viewer", classes)));
    EXPECT_EQ(world.getjavastartupclass(), system);
    // The system class is left out of the size.
    EXPECT_EQ(world.GetJavaClassesSize(), 8 + 6 + (4 + 3 + 4 + 1));
}

TEST(JavaClasses, StartUpRules) {
    const struct {
        const char* label;
        std::optional<std::string_view> startup;
        int expected;  // index of the start-up class; -1 none
    } kCases[] = {{"EmptyNameTakesTheFirst", std::nullopt, 0}, {"NamedSecond", "B", 1}, {"NoMatch", "Zed", -1}};
    // The three cases separate an empty name, which falls back to the first class, from a name
    // that matches nothing, which leaves no start-up class and does not fall back.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        SWworld world;
        const JavaClassEntry classes[] = {{.name = "A", .image = {1}}, {.name = "B", .image = {2}}};
        ASSERT_TRUE(load_classes(world, smjc_payload(c.startup, classes)));
        // The -1 is turned into null here because nth_class would answer the first class for it.
        EXPECT_EQ(world.getjavastartupclass(), c.expected < 0 ? nullptr : nth_class(world, c.expected));
    }
}

TEST(JavaClasses, CountZeroWithoutNameChangesNothing) {
    SWworld world;
    static const uint8_t kImage[1] = {0};
    auto* before = new SWjavaclassnode("Kept", "Kept.class", kImage, 1);
    world.getjavaclasses()->add(before);
    // Set by hand so that a load which cleared the start-up class would be noticed.
    world.setjavastartupclass(before);
    // A record without classes is still a successful load, unlike the broken ones below.
    ASSERT_TRUE(load_classes(world, smjc_payload(std::nullopt, {})));
    EXPECT_EQ(world.getjavastartupclass(), before);
    EXPECT_EQ(world.getjavaclasses()->getnumelements(), 1);
}

TEST(JavaClasses, BrokenRecordsKeepTheClassesReadBefore) {
    const struct {
        const char* label;
        Bytes payload;
        int kept;
    } kCases[] = {
        // The second image claims more bytes than the record holds: it is removed unallocated.
        {"ImageTooLong", smjc_payload(std::nullopt, std::vector<JavaClassEntry>{{.name = "A", .image = {1}}, {.name = "B", .image = {2}, .size = 0xFFFFFFF0u}}), 1},
        // More classes announced than there are: the loop ends at the first read error.
        {"CountTooHigh", smjc_payload(std::nullopt, std::vector<JavaClassEntry>{{.name = "A", .image = {1}}}, 1000), 0},
        {"NegativeCount", smjc_payload(std::nullopt, {}, -5), 0},
        {"CutInsideTheName", ByteWriter().i32(1).i32(0).i32(40).raw("abc").take(), 0},
    };
    // The cases break at different depths: "ImageTooLong" fails in its second class, after "A" was
    // read whole, while "CutInsideTheName" promises 40 characters and holds three.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        SWworld world;
        // The load must report the failure even where a class stays in the list, so a caller can't
        // take false to mean that nothing was added.
        EXPECT_FALSE(load_classes(world, c.payload));
        EXPECT_EQ(world.getjavaclasses()->getnumelements(), c.kept);
    }
}

// ---- per-node properties ----

TEST(ObjectProperties, LandOnTheNamedNodesOnly) {
    WorldTwinScene s;
    const OpsbEntry entries[] = {
        {"left", simple_property_list(2, "hits", StoredValue::integer(3))},
        {"nobody", simple_property_list(2, "lost", StoredValue::integer(1))},
        // Length 0: read, and nothing changes even though the node exists.
        {"right", simple_property_list(2, "skipped", StoredValue::integer(1)), 0},
        {"RootNode", simple_property_list(2, "global", StoredValue::integer(5))},
    };
    // A record with a foreign tag is put in front of the real ones; the reader has to step over it
    // by its size and carry on.
    TaggedBlock b;
    b.record("ZZZZ", Bytes{9, 9});
    Bytes payload = b.bytes();
    const Bytes rest = smop_payload(entries);
    // Both parts form one payload, so the entries below are only reached if the foreign record was
    // skipped exactly.
    payload.insert(payload.end(), rest.begin(), rest.end());
    ASSERT_TRUE(load_properties(s.world, payload));
    // The qualifier matters: the node's plain findbyname searches for nodes, as the sub-world
    // tests use it, while this one searches the node's properties.
    SWproperty2* hits = s.left_node->SWproperties2::findbyname("hits");
    ASSERT_NE(hits, nullptr);
    int32_t v = 0;
    // The value starts at 0, so the 3 can only come from the stored property.
    EXPECT_TRUE(hits->getcurvalue(v));
    EXPECT_EQ(v, 3);
    EXPECT_EQ(s.right_node->SWproperties2::findbyname("skipped"), nullptr);
    // The root node is addressed by name like any other node.
    EXPECT_NE(s.world.getrootnode()->SWproperties2::findbyname("global"), nullptr);
    // An entry for an unknown node is dropped and does not fall back to the root, and the load has
    // still succeeded.
    EXPECT_EQ(s.world.getrootnode()->SWproperties2::findbyname("lost"), nullptr);
}

TEST(ObjectProperties, AStoredTransformLeavesTheBuiltInPropertiesWorking) {
    WorldTwinScene s;
    const OpsbEntry entries[] = {{"left", simple_property_list(64, "Transform", StoredValue::matrix(kIdentity16))}};
    ASSERT_TRUE(load_properties(s.world, smop_payload(entries)));
    SWproperty2* translation = s.left_node->SWproperties2::findbyname("Translation");
    SWproperty2* rotation = s.left_node->SWproperties2::findbyname("Rotation");
    ASSERT_NE(translation, nullptr);
    ASSERT_NE(rotation, nullptr);
    // Written and read back after the load, to show that the built-in property still works beside
    // the stored matrix.
    translation->setcurvalue(CTvx_Vector(1, 2, 3));
    CTvx_Vector t;
    EXPECT_TRUE(translation->getcurvalue(t));
    EXPECT_EQ(t.x, 1.0f);
    // Resets the nodes the dispatch reaches, with no expectation attached: the step passes by
    // completing. The two unused pointers only satisfy the callback's signature.
    s.world.getrootnode()->dispatch([](SWnode* n, void*, void*) { n->reset(); }, nullptr, nullptr);
}

TEST(ObjectProperties, AReaderInErrorFails) {
    WorldTwinScene s;
    // The "OPSB" claims more bytes than there are.
    EXPECT_FALSE(load_properties(s.world, ByteWriter().tag("OPSB").i32(400).i32(0).bytes()));
}

}  // namespace
