// The world's sound operation queues, the files it deletes when it goes, the host's paths and the
// Java class lookups.
#include "world/core/World.h"

#include "media/Sound.h"
#include "support/ScratchDir.h"
#include "world/resources/JavaClass.h"
#include "world/core/WorldEntries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lists the sounds in queue order, repeats included. The cast is unchecked, so it may be used only
// on queues whose entries are asyn_i_node.
std::vector<CTvx_Sound*> queued(SWlist* queue) {
    std::vector<CTvx_Sound*> sounds;
    for (SWlistnode* n = queue->getfirst(); n; n = n->next) sounds.push_back(static_cast<asyn_i_node*>(n)->sound);
    return sounds;
}

// Copies the paths in list order, repeats included, without changing the list. The entries must be
// TRemoveFileNode, as the cast does not check.
std::vector<std::string> listed(const SWworld& world) {
    std::vector<std::string> paths;
    for (SWlistnode* n = world.tempfiles().getfilestoremove()->getfirst(); n; n = n->next)
        paths.push_back(static_cast<TRemoveFileNode*>(n)->path.get());
    return paths;
}

TEST(WorldSoundQueues, EachOperationAppendsToItsOwnQueueAndRepeatsAreKept) {
    // Declared outside the block so that they outlive the world, whose queues point at them until
    // it goes.
    CTvx_Sound a, b;
    {
        SWworld world;
        world.soundruntime().asyninit(&a);
        world.soundruntime().asyninit(&b);
        world.soundruntime().asyninit(&a);
        world.soundruntime().asynplaysound(&b);
        world.soundruntime().asynplaysound(&b);
        world.soundruntime().asynstopsound(&a);
        // The queue does not merge repeats: a was queued on both sides of b and appears in both
        // places.
        EXPECT_EQ(queued(world.soundruntime().getinitqueue()), (std::vector<CTvx_Sound*>{&a, &b, &a}));
        EXPECT_EQ(queued(world.soundruntime().getplayqueue()), (std::vector<CTvx_Sound*>{&b, &b}));
        EXPECT_EQ(queued(world.soundruntime().getstopqueue()), (std::vector<CTvx_Sound*>{&a}));
        EXPECT_EQ(world.soundruntime().getremovequeue()->getfirst(), nullptr);
    }
    // The queues never owned the sounds: destroying them left these stack objects alone (a
    // delete of either would be caught by the sanitizers).
    EXPECT_EQ(a.GetName(), nullptr);
}

class WorldFilesToRemove : public ::testing::Test {
protected:
    // The tests build file names by joining this path and a slash. With an empty path those names
    // would point to the root of the file system, so the test stops before its body runs.
    void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
    tvxtest::ScratchDir dir;
};

TEST_F(WorldFilesToRemove, ListedFilesGoWithTheWorldAndHandedOverOnesStay) {
    const std::string kept = dir.make_file("handed_over.wav", 8);
    const std::string gone = dir.make_file("decoded.wav", 8);
    const std::string twice = dir.make_file("twice.mid", 8);
    const std::string unlisted = dir.make_file("unlisted.wav", 8);
    {
        SWworld world;
        world.tempfiles().addfiletoremove(gone.c_str());
        world.tempfiles().addfiletoremove(kept.c_str());
        world.tempfiles().addfiletoremove(twice.c_str());
        // The same path listed twice: the second deletion finds no file and must be harmless, as
        // must the path below that was never written.
        world.tempfiles().addfiletoremove(twice.c_str());
        world.tempfiles().addfiletoremove((dir.path() + "/never_written.wav").c_str());
        // Taking a path off the list hands the file over: the world forgets it and leaves it on
        // disk.
        world.tempfiles().removefiletoremove(kept.c_str());
        EXPECT_EQ(listed(world), (std::vector<std::string>{gone, twice, twice, dir.path() + "/never_written.wav"}));
    }
    // Checked after the block, because the files are deleted by the world's destruction.
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(fs::exists(twice));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(unlisted));
}

TEST_F(WorldFilesToRemove, RemovalFromTheListTakesOnlyTheFirstExactMatch) {
    const std::string path = dir.file("a.wav");
    SWworld world;
    world.tempfiles().addfiletoremove(path.c_str());
    world.tempfiles().addfiletoremove("other");
    world.tempfiles().addfiletoremove(path.c_str());
    // Differs from the listed path only in the capital A, so it must not match. The next two
    // calls, an unknown path and none, must leave the list alone as well.
    world.tempfiles().removefiletoremove((dir.path() + "/A.wav").c_str());  // case matters
    world.tempfiles().removefiletoremove("nothing listed");
    world.tempfiles().removefiletoremove(nullptr);
    EXPECT_EQ(listed(world), (std::vector<std::string>{path, "other", path}));
    // The list path, "other", path becomes "other", path: the entry at the front goes and the
    // later copy stays.
    world.tempfiles().removefiletoremove(path.c_str());
    EXPECT_EQ(listed(world), (std::vector<std::string>{"other", path}));
}

TEST_F(WorldFilesToRemove, CleaningKeepsTheEntriesAndMayRunAgain) {
    const std::string path = dir.make_file("tone.wav", 4);
    SWworld world;
    world.tempfiles().addfiletoremove(path.c_str());
    // Deletes the file at once but keeps its entry. That is why the file written again below under
    // the same path is deleted by the next run without being listed anew.
    world.tempfiles().cleanfilestoremove();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(listed(world), (std::vector<std::string>{path}));
    dir.make_file("tone.wav", 4);
    world.tempfiles().cleanfilestoremove();  // tries again; a missing file is ignored the third time
    world.tempfiles().cleanfilestoremove();
    EXPECT_FALSE(fs::exists(path));
}

// Setting the folders is not the same as listing files. The world must not clear out a folder
// merely because it was told its path, so both the file and the folder are still there afterwards.
TEST_F(WorldFilesToRemove, AWorldThatLoadedNothingRemovesNoFiles) {
    const std::string before = dir.make_file("left.wav", 4);
    {
        SWworld world;
        const std::string folder = dir.path() + "/";
        world.tempfiles().settemppath(folder.c_str());
        world.setjavapath(folder.c_str());
    }
    EXPECT_TRUE(fs::exists(before));
    EXPECT_TRUE(fs::exists(dir.path()));
}

TEST(WorldPaths, SettersStoreACopyAndNoneClears) {
    SWworld world;
    EXPECT_EQ(world.tempfiles().gettemppath(), nullptr);
    EXPECT_EQ(world.getjavapath(), nullptr);
    EXPECT_EQ(world.getbaseurl(), nullptr);
    std::string folder = "/tmp/tvx.abc/";
    world.tempfiles().settemppath(folder.c_str());
    world.setjavapath("/tmp/tvx.abc/java/");
    world.setbaseurl("http://example.org/page/index.html");
    // Changes the caller's buffer in place to "/Xmp/tvx.abc/". Had the world kept the pointer, the
    // comparison below would see the X.
    folder[1] = 'X';  // the world holds its own copy
    EXPECT_STREQ(world.tempfiles().gettemppath(), "/tmp/tvx.abc/");
    EXPECT_STREQ(world.getjavapath(), "/tmp/tvx.abc/java/");
    EXPECT_STREQ(world.getbaseurl(), "http://example.org/page/index.html");
    world.tempfiles().settemppath(nullptr);
    world.setbaseurl(nullptr);
    EXPECT_EQ(world.tempfiles().gettemppath(), nullptr);
    EXPECT_EQ(world.getbaseurl(), nullptr);
}

// Three classes: a viewer class under a package path, two world classes whose file names carry
// the Java folder, one with a backslash.
class WorldJavaClasses : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, because a class built from a plain pointer does not take its image over, so the
        // bytes have to outlive the world. The classes below pass a unique_ptr and hand their
        // image to the node.
        static const uint8_t kCarried[3] = {0xCA, 0xFE, 0x01};
        world.getjavaclasses()->add(new SWjavaclassnode("com/tarvex/world/Node", "Node.class", kCarried, 3));
        auto image = std::make_unique<uint8_t[]>(2);
        image[0] = 0xBA;
        image[1] = 0xBE;
        spin = new SWjavaclassnode("Spin", "/tmp/j/Spin.class", std::move(image), 2);
        world.getjavaclasses()->add(spin);
        world.getjavaclasses()->add(new SWjavaclassnode("Dos", "C:\\j\\Dos.class", std::unique_ptr<uint8_t[]>(), 0));
        // Shares its name and its bare file name with the earlier entry and differs only in the
        // folder, so the order of the list decides which one is found.
        second_spin = new SWjavaclassnode("Spin", "/tmp/k/Spin.class", std::unique_ptr<uint8_t[]>(), 0);
        world.getjavaclasses()->add(second_spin);
    }
    SWworld world;
    SWjavaclassnode* spin = nullptr;
    SWjavaclassnode* second_spin = nullptr;
};

// Runs each text through the three lookups. The one without the folder accepts either the whole
// stored file name or just its last part, after a slash or a backslash. "j/Spin.class" is neither,
// so it finds nothing, and "Spin.class" fits two entries and gets the first.
TEST_F(WorldJavaClasses, LookupsByNameByFileNameAndWithoutTheFolder) {
    struct Case {
        const char* text;
        const char* by_name;      // class name of the answer, or null
        const char* by_filename;  // file name of the answer, or null
        const char* nopath;       // file name of the answer, or null
    };
    const Case cases[] = {
        {"Spin", "Spin", nullptr, nullptr},
        {"spin", nullptr, nullptr, nullptr},
        {"com/tarvex/world/Node", "com/tarvex/world/Node", nullptr, nullptr},
        {"Node.class", nullptr, "Node.class", "Node.class"},
        {"/tmp/j/Spin.class", nullptr, "/tmp/j/Spin.class", "/tmp/j/Spin.class"},
        {"/tmp/k/Spin.class", nullptr, "/tmp/k/Spin.class", "/tmp/k/Spin.class"},
        {"Spin.class", nullptr, nullptr, "/tmp/j/Spin.class"},  // the first in list order
        {"Dos.class", nullptr, nullptr, "C:\\j\\Dos.class"},
        {"j/Spin.class", nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SWjavaclassnode* n = world.findjavaclass(c.text);
        // EXPECT_STREQ takes two null pointers as equal and null against a string as different, so
        // a null in the table means that nothing may be found.
        EXPECT_STREQ(n ? n->getname() : nullptr, c.by_name);
        n = world.findjavaclassbyfilename(c.text);
        EXPECT_STREQ(n ? n->getpath() : nullptr, c.by_filename);
        n = world.findjavaclass_nopath(c.text);
        EXPECT_STREQ(n ? n->getpath() : nullptr, c.nopath);
    }
    // The table compares names, which both entries called Spin would satisfy. The pointer shows
    // that it is the first one.
    EXPECT_EQ(world.findjavaclass("Spin"), spin);
    EXPECT_EQ(world.findjavaclass(nullptr), nullptr);
    EXPECT_EQ(world.findjavaclassbyfilename(nullptr), nullptr);
    EXPECT_EQ(world.findjavaclass_nopath(nullptr), nullptr);
}

TEST_F(WorldJavaClasses, ImagesAndOwnership) {
    const SWjavaclassnode* carried = world.findjavaclass("com/tarvex/world/Node");
    ASSERT_NE(carried, nullptr);
    // The class built from the plain array counts as a system class, and the one that owns its
    // image does not, as the check on spin shows.
    EXPECT_TRUE(carried->issystem());
    EXPECT_EQ(carried->getsize(), 3u);
    EXPECT_EQ(carried->getimage()[0], 0xCA);
    EXPECT_FALSE(spin->issystem());
    ASSERT_EQ(spin->getsize(), 2u);
    EXPECT_EQ(spin->getimage()[1], 0xBE);
    world.loadsystemclasses();  // the world registers nothing itself
    int count = 0;
    for (SWjavaclassnode* c = world.getfirstjavaclass(); c; c = c->getnext()) ++count;
    // The four classes added by the fixture, counted by walking the links, so the call above added
    // none.
    EXPECT_EQ(count, 4);
}

}  // namespace
