// Embedded resources: files streamed into the world's temporary folder under their base names,
// found by base name or full path in any case, read back bounded by the caller's size, and the
// unsafe names, lengths and folders that write nothing.
#include "interact/values/Property.h"
#include "support/AllocationCounter.h"
#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/MemoryReader.h"
#include "support/interact/PropertyRecords.h"
#include "support/TempDir.h"
#include "world/resources/Resources.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

// Byte i is i * 7 + 3 cut to eight bits: 3, 10, 17 and so on. As 7 is odd, all 256 values occur
// before the sequence repeats, so shifted or missing bytes show up in a comparison.
Bytes pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
    return b;
}

// Member order matters: members are destroyed in reverse, so the world goes first and can remove
// its files while the folder still exists.
struct ResourceWorld {
    TempDir dir;
    SWworld world;
    // The folder must be known before the first load, because the files are written during it.
    ResourceWorld() { world.tempfiles().settemppath(dir.path().c_str()); }
    // The record is gone when this returns; later reads of a resource can't depend on it.
    bool load(std::span<const ResourceEntry> entries) {
        SizedRecord r(resources_payload(entries));
        return world.getresources()->Load(&r.record);
    }
};

// Sizes around the copy piece: none, one piece exactly, one piece and a byte.
class ResourceSizes : public testing::TestWithParam<size_t> {};

// Follows one resource all the way: loaded, found by name, written to disk, then read back through
// the resource itself.
TEST_P(ResourceSizes, AreWrittenWholeAndReadBack) {
    ResourceWorld w;
    const Bytes contents = pattern(GetParam());
    const ResourceEntry e[] = {{.name = "data.bin", .contents = contents}};
    ASSERT_TRUE(w.load(e));
    SWresource* r = w.world.getresources()->get("data.bin");
    ASSERT_NE(r, nullptr);
    // Folder and name are joined without adding a separator, so the folder's path has to end with
    // one.
    EXPECT_EQ(std::string(r->getpath()), w.dir.path() + "data.bin");
    EXPECT_EQ(r->getcontentsize(), GetParam());
    EXPECT_EQ(w.dir.read("data.bin"), contents);
    // One byte more than the contents, filled with 0xAA as a guard: for 8193 bytes the buffer
    // holds 8194. It also keeps the buffer from being empty in the zero case.
    std::vector<unsigned char> buffer(GetParam() + 1, 0xAA);
    EXPECT_EQ(r->getcontent(buffer.data()), GetParam());
    EXPECT_TRUE(std::equal(contents.begin(), contents.end(), buffer.begin()));
    // The guard byte must survive, which shows that the read stopped at the content size.
    EXPECT_EQ(buffer.back(), 0xAA);
}

INSTANTIATE_TEST_SUITE_P(Pieces, ResourceSizes, testing::Values(0, 8192, 8193),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

TEST(Resources, AreFoundByBaseNameInAnyCaseAndByTheirFullPath) {
    ResourceWorld w;
    // One name uses backslashes and the other forward slashes; both count as folder separators.
    const ResourceEntry e[] = {{.name = "art\\Sky.PNG", .contents = {1}}, {.name = "a/b/tune.mid", .contents = {2}}};
    ASSERT_TRUE(w.load(e));
    EXPECT_EQ(w.dir.files(), (std::vector<std::string>{"Sky.PNG", "tune.mid"}));
    SWresource* sky = w.world.getresources()->get("sky.png");
    ASSERT_NE(sky, nullptr);
    EXPECT_STREQ(sky->getname(), "Sky.PNG");
    // The full path is matched without regard to case as well, and the neighbour of the first
    // resource being the second shows that the list keeps the record's order.
    EXPECT_EQ(w.world.getresources()->get((w.dir.path() + "TUNE.MID").c_str()), sky->getnext());
    EXPECT_EQ(w.world.getresources()->get("art\\Sky.PNG"), nullptr) << "the stored name is not the path";
    EXPECT_EQ(w.world.getresources()->getcount(), 2);
}

TEST(Resources, WithoutAFileRecordHaveNoPathAndAreNeverFound) {
    ResourceWorld w;
    const ResourceEntry e[] = {{.has_file = false}};
    ASSERT_TRUE(w.load(e));
    // Without a name there is nothing to look up, so the resource is taken from the head of the
    // list.
    SWresource* r = w.world.getresources()->getfirst();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getpath(), nullptr);
    // An empty search text must not match a resource that has no path.
    EXPECT_EQ(w.world.getresources()->get(""), nullptr);
}

// Names and folders that must write nothing: the resource stays, without path or contents, and
// the block goes on.
TEST(Resources, UnsafeNamesAndMissingFoldersWriteNothing) {
    const struct {
        const char* label;
        std::optional<std::string_view> name;
        bool folder;
    } kCases[] = {
        {"EmptyName", std::nullopt, true},   {"FolderOnly", "pics/", true}, {"Dot", "a\\.", true},
        {"DotDot", "x/..", true},            {"NoFolder", "ok.bin", false},
    };
    // After the folder part is cut off, the first four names leave nothing, nothing, "." and "..",
    // none of which can be a file. The last case has a good name but no folder to write to.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        SWworld world;
        if (c.folder) world.tempfiles().settemppath(dir.path().c_str());
        // The harmless second resource proves that the reader continues at the right place after
        // one it did not write.
        const ResourceEntry e[] = {{.name = c.name, .contents = {1, 2, 3}}, {.name = "after.bin", .contents = {4}}};
        SizedRecord r(resources_payload(e));
        ASSERT_TRUE(world.getresources()->Load(&r.record));
        SWresource* first = world.getresources()->getfirst();
        EXPECT_EQ(first->getpath(), nullptr);
        EXPECT_EQ(first->getcontentsize(), 0u);
        unsigned char b[4] = {};
        EXPECT_EQ(first->getcontent(b), 0u);
        // Without a folder even "after.bin" is not written, so the directory stays empty in that
        // case.
        EXPECT_EQ(dir.files(), c.folder ? std::vector<std::string>{"after.bin"} : std::vector<std::string>{});
    }
}

TEST(Resources, ALengthBeyondTheRecordIsAReadErrorAndWritesNothing) {
    ResourceWorld w;
    // The length field overstates the three bytes that follow it; only the field is wrong, not the
    // name.
    const ResourceEntry e[] = {{.name = "big.bin", .contents = {1, 2, 3}, .length = 0x7FFFFFF0u}};
    EXPECT_FALSE(w.load(e));
    // Not even a partial file may remain.
    EXPECT_TRUE(w.dir.files().empty());
    EXPECT_EQ(w.world.getresources()->getcount(), 1) << "the failed resource stays in the list";
}

TEST(Resources, AFileThatCannotBeCreatedReadsAsEmpty) {
    ResourceWorld w;
    // Replaces the folder set by the constructor with one below it that was never created, so
    // opening the file fails although the name is fine.
    w.world.tempfiles().settemppath((w.dir.path() + "missing/").c_str());
    const ResourceEntry e[] = {{.name = "a.bin", .contents = {1, 2}}, {.name = "b.bin", .contents = {3}}};
    // A file that can't be created is no read error: the load succeeds and goes on to the second
    // resource, in contrast to a length beyond the record.
    EXPECT_TRUE(w.load(e));
    SWresource* a = w.world.getresources()->getfirst();
    EXPECT_EQ(a->getcontentsize(), 0u);
    unsigned char b[2] = {};
    EXPECT_EQ(a->getcontent(b), 0u);
    EXPECT_EQ(w.world.getresources()->getcount(), 2);
}

TEST(Resources, TheLaterOfOneBaseNameWinsAndReadsStayBounded) {
    ResourceWorld w;
    // Both names reduce to "same.txt", so the two resources share one file and the second load
    // overwrites the first one's two bytes with five.
    const ResourceEntry e[] = {{.name = "x/same.txt", .contents = {1, 2}}, {.name = "y\\same.txt", .contents = {9, 8, 7, 6, 5}}};
    ASSERT_TRUE(w.load(e));
    EXPECT_EQ(w.dir.read("same.txt"), (Bytes{9, 8, 7, 6, 5}));
    SWresource* first = w.world.getresources()->getfirst();
    // Sized by the first one's two bytes: only the first two of the grown file arrive.
    std::vector<unsigned char> buffer(first->getcontentsize() + 3, 0);
    EXPECT_EQ(first->getcontent(buffer.data()), 2u);
    // The buffer has room for all five bytes, so an unbounded read would show as 7, 6, 5 in place
    // of the zeros instead of running past the end.
    EXPECT_EQ(buffer, (std::vector<unsigned char>{9, 8, 0, 0, 0}));
}

TEST(Resources, APathLongerThanTheCapIsCutAndDecidesTheFilesName) {
    ResourceWorld w;
    const std::string longname(300, 'n');
    const ResourceEntry e[] = {{.name = longname, .contents = {1}}};
    ASSERT_TRUE(w.load(e));
    // The cap of 255 covers folder and name together: a folder path of 20 characters would leave
    // 235 of the 300 name characters.
    const std::string expected = (w.dir.path() + longname).substr(0, 255);
    EXPECT_EQ(std::string(w.world.getresources()->getfirst()->getpath()), expected);
}

TEST(Resources, PropertiesAreReachedByHandleAndNamedAsResourceProperties) {
    ResourceWorld w;
    const ResourceEntry e[] = {
        {.name = "pic.gif", .contents = {1}, .properties = simple_property_list(2, "frames", StoredValue::integer(4), 0x7FFF0001u)}};
    ASSERT_TRUE(w.load(e));
    // The handle stored in the record is enough to reach the property through the world, without
    // knowing its resource.
    SWproperty2* p = w.world.getpropertyfromhandle(0x7FFF0001u);
    ASSERT_NE(p, nullptr);
    tvx::Text text;
    w.world.getstringfromproperty(p, &text);
    ASSERT_NE(text.get(), nullptr);
    // The text is built from a fixed prefix, the resource's name and the property's name, joined
    // by a dot.
    EXPECT_STREQ(text.get(), "RESOURCE:pic.gif.frames");
    // This property belongs to no owner, so no name can be made for it and the caller's text has
    // to stay as it was.
    SWproperty2 stray(tvx::interact::kKindInteger);
    tvx::Text untouched = tvx::copy_text("kept");
    w.world.getstringfromproperty(&stray, &untouched);
    EXPECT_STREQ(untouched.get(), "kept");
}

TEST(Resources, WritingALargeResourceAllocatesNothingInProportionToItsSize) {
    ResourceWorld w;
    const size_t n = 1 << 20;
    const ResourceEntry e[] = {{.name = "large.bin", .contents = pattern(n)}};
    // The payload, itself over a megabyte, is built before counting starts; otherwise its own
    // allocation would be the largest.
    SizedRecord r(resources_payload(e));
    uint64_t largest = 0;
    {
        AllocationCounter count;
        ASSERT_TRUE(w.world.getresources()->Load(&r.record));
        largest = count.largest();
    }
    // The limit of 65,536 bytes is a sixteenth of the 1,048,576 loaded, so a buffer for the whole
    // file would fail while a fixed copy piece passes.
    EXPECT_LT(largest, 64u * 1024u);
    EXPECT_EQ(w.dir.read("large.bin").size(), n);
}

TEST(Resources, TheirFilesAreRemovedWithTheWorld) {
    // Declared outside the inner block so that the folder outlives the world and can be inspected
    // after it.
    TempDir dir;
    {
        SWworld world;
        world.tempfiles().settemppath(dir.path().c_str());
        const ResourceEntry e[] = {{.name = "gone.bin", .contents = {1}}};
        SizedRecord r(resources_payload(e));
        ASSERT_TRUE(world.getresources()->Load(&r.record));
        // Makes sure the file existed, as the empty folder at the end would otherwise prove
        // nothing.
        ASSERT_EQ(dir.files().size(), 1u);
    }
    EXPECT_TRUE(dir.files().empty());
}

}  // namespace
