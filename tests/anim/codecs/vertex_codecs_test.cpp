// The vertex expression block and its five codecs: every position of each encoding handed to the
// named mesh node exactly, the matching of tracks to rest positions, refused records read to
// their end, truncated records, and a block without its world.
#include "anim/blocks/VertExpBlock.h"
#include "anim/codecs/VertexCodecs.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/fileformat/MemoryReader.h"
#include "support/anim/VertexFixtures.h"
#include "support/anim/VertexRecords.h"
#include "nodes/MeshNode.h"
#include "nodes/VertexAnim.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using tvxtest::Bytes;
using tvxtest::ByteWriter;
using tvxtest::MemoryReader;
using tvxtest::track_floats;
using tvxtest::VertexBlock;
using tvxtest::VertexRecord;
using P = std::array<float, 3>;

// A world with the mesh nodes "flag" (rest (i, 0, 0), four vertices) and "cloth" (two vertices),
// a plain movable "pole", and a vertex block that the world's link has reached.
struct VertexWorld {
    VertexWorld() {
        mesh("flag", 4);
        mesh("cloth", 2);
        auto* pole = new SWmovable();
        pole->setname("pole");
        pole->add(world.getrootnode());
        // Sets the world directly instead of joining its tree as the factory test does. Load
        // returns false on a block that has no world, so every load() below depends on this line.
        block.SetWorld(&world.animruntime());
    }
    // The rest positions are distinct along x, so a track whose first position is (2, 0, 0) can
    // match vertex 2 and no other. The VSUN case needs this.
    SWmeshnode* mesh(const char* name, int32_t n) {
        std::vector<CTvx_Vector> rest;
        for (int32_t i = 0; i < n; ++i) rest.push_back(CTvx_Vector(float(i), 0.0f, 0.0f));
        return tvxtest::mesh_node(world, name, rest);
    }
    // The writer, reader and hunk file are gone once this returns. The tests look at the animation
    // afterwards, so it has to hold its own copy of the positions.
    bool load(const Bytes& body) {
        ByteWriter w;
        w.block(body);
        MemoryReader reader(w.bytes());
        CTvx_HunkFile hunk(&reader.hunk);
        return block.Load(&hunk);
    }
    // Gives null for a mesh that has no animation, which is how the tests see a refused record.
    // The name must be that of a mesh node in this world: the lookup result is cast and
    // dereferenced unchecked, so neither "pole" nor a missing name may be passed.
    SWvertexanim* anim(const char* name) {
        auto* m = static_cast<SWmeshnode*>(world.getrootnode()->findbyname(name));
        return m->getvertexanim();
    }

    // Declared before the block so that it is built first and destroyed last; the block is given a
    // pointer to this world's animruntime().
    SWworld world;
    CTvx_VertExpBlock block;
};

// ---- the five encodings ----

struct CodecCase {
    const char* label;
    const char* tag;
    VertexRecord record;
    // The expected getnumvertices() and getkeyframes(). The vertex count is the mesh's, not the
    // record's: the VSUC case carries five tracks for four vertices.
    int32_t vertices, frames;
    // Expected frame numbers, one per stored frame; empty where every frame is stored.
    std::vector<int32_t> numbers;
    // Vertex i of stored frame j.
    std::function<P(int32_t i, int32_t j)> position;
    // How many frames the vertex list really holds. It differs from frames only for VSWO, where 2
    // positions per vertex stand for a 30 frame animation.
    int32_t stored;
    // The expected exportedbyeditor() of the world after the load; VSUN and VSCK must leave it
    // false.
    bool exported;
};

// The label becomes part of the test's name, so gtest needs it unique within the suite and made of
// letters, digits and underscores only.
std::string codec_name(const ::testing::TestParamInfo<CodecCase>& info) { return info.param.label; }

// Track t of VSUC: (t, f, 10t + f); VSUN: (3 - t, f, tf), whose first frame is the rest shape
// reversed; VSWV: (t, 2f, 1); VSWO: (t, j, 5) at stored frame j.
std::vector<std::vector<P>> tracks(int32_t n, int32_t m, const std::function<P(int32_t, int32_t)>& at) {
    // Grouped by track: out[t][f] is the position of track t at frame f.
    std::vector<std::vector<P>> out(static_cast<size_t>(n));
    for (int32_t t = 0; t < n; ++t)
        for (int32_t f = 0; f < m; ++f) out[size_t(t)].push_back(at(t, f));
    return out;
}

// Grouped by frame, unlike tracks(): all vertices of frame 0 come first, then all of frame 1. With
// v = 4 the second triple is (1, 0, 7), vertex 1 still at frame 0.
std::vector<float> cooked_floats(int32_t v, int32_t m) {
    std::vector<float> out;
    for (int32_t f = 0; f < m; ++f)
        for (int32_t i = 0; i < v; ++i) out.insert(out.end(), {float(i), float(f), 7.0f});
    return out;
}

// In VSUC the two counts are followed by one track index per track, and vertex i uses entry i:
// vertex 1 reads index 3, so at frame 1 it stands at (3, 1, 31). In VSUN no index is stored:
// vertex 1 rests at (1, 0, 0), which is where track 2 starts, so at frame 1 it gets (1, 1, 2). In
// VSWO the numbers are 4 tracks, 30 frames, 2 stored frames, then their frame numbers 0 and 29.
const CodecCase kCodecCases[] = {
    {"IndexedTracks", "VSUC",
     {"flag", {5, 2, 4, 3, 2, 1, 0}, track_floats(tracks(5, 2, [](int32_t t, int32_t f) { return P{float(t), float(f), float(10 * t + f)}; }))},
     4, 2, {}, [](int32_t i, int32_t j) { return P{float(4 - i), float(j), float(10 * (4 - i) + j)}; }, 2, true},
    {"MatchedTracks", "VSUN",
     {"flag", {4, 2}, track_floats(tracks(4, 2, [](int32_t t, int32_t f) { return P{float(3 - t), float(f), float(t * f)}; }))},
     4, 2, {}, [](int32_t i, int32_t j) { return P{float(i), float(j), float((3 - i) * j)}; }, 2, false},
    {"Cooked", "VSCK", {"flag", {4, 3}, cooked_floats(4, 3)}, 4, 3, {}, [](int32_t i, int32_t j) { return P{float(i), float(j), 7.0f}; }, 3, false},
    {"TrackPerVertex", "VSWV",
     {"flag", {4, 2}, track_floats(tracks(4, 2, [](int32_t t, int32_t f) { return P{float(t), float(2 * f), 1.0f}; }))},
     4, 2, {}, [](int32_t i, int32_t j) { return P{float(i), float(2 * j), 1.0f}; }, 2, true},
    {"StoredFramesOnly", "VSWO",
     {"flag", {4, 30, 2, 0, 29}, track_floats(tracks(4, 2, [](int32_t t, int32_t f) { return P{float(t), float(f), 5.0f}; }))},
     4, 30, {0, 29}, [](int32_t i, int32_t j) { return P{float(i), float(j), 5.0f}; }, 2, true},
};

class VertexCodec : public ::testing::TestWithParam<CodecCase> {};

TEST_P(VertexCodec, HandsEveryPositionToTheNamedMeshNode) {
    const CodecCase& c = GetParam();
    VertexWorld v;
    char tag[5] = {c.tag[0], c.tag[1], c.tag[2], c.tag[3], 0};
    ASSERT_TRUE(v.load(VertexBlock().record(tag, c.record).end().bytes()));
    SWvertexanim* a = v.anim("flag");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(v.block.GetMeshNode(), v.world.getrootnode()->findbyname("flag"));
    EXPECT_EQ(a->gettarget(), v.block.GetMeshNode());
    EXPECT_STREQ(a->gettargetname(), "flag");
    EXPECT_EQ(a->getnumvertices(), c.vertices);
    EXPECT_EQ(a->getkeyframes(), c.frames);
    EXPECT_EQ(*a->getframenumbers(), c.numbers);
    // Must stop the test on a mismatch, since the loops below index the list up to c.stored.
    ASSERT_EQ(a->getvlist()->size(), size_t(c.stored));
    for (int32_t j = 0; j < c.stored; ++j)
        for (int32_t i = 0; i < c.vertices; ++i) {
            // The list is indexed by stored frame first and vertex second, whatever order the
            // record used.
            const CTvx_Vector got = (*a->getvlist())[size_t(j)][size_t(i)];
            const P want = c.position(i, j);
            // Exact comparison is sound because all the positions are small whole numbers, which a
            // float holds without rounding.
            EXPECT_EQ(got.x, want[0]) << "vertex " << i << " frame " << j;
            EXPECT_EQ(got.y, want[1]) << "vertex " << i << " frame " << j;
            EXPECT_EQ(got.z, want[2]) << "vertex " << i << " frame " << j;
        }
    EXPECT_EQ(v.world.exportedbyeditor(), c.exported);
    // The other mesh must stay untouched: a record animates only the node it names.
    EXPECT_EQ(v.anim("cloth"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Encodings, VertexCodec, ::testing::ValuesIn(kCodecCases), codec_name);

// ---- matching tracks to rest positions ----

TEST(VertexTrackMatching, ExactFirstThenNearestWithTiesToTheLowerTrack) {
    struct Case {
        const char* label;
        std::vector<CTvx_Vector> rest, firsts;
        // For each rest position, the index of the chosen track in firsts.
        std::vector<int32_t> match;
    };
    // Filler more than 15 units from the origin, so it can never win against the two tracks at
    // 0.5.
    const CTvx_Vector far(9, 9, 9);
    // In the x order case the distances are about 5.001, 1 and 2, so track 1 wins although track 0
    // has the closest x. A search that walks outward along x may stop only when the x gap alone
    // exceeds the best distance so far.
    const Case cases[] = {
        {"reversed", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {2, 1, 0}},
        // 0.5 from tracks 3 and 7, farther from every other.
        {"equal distances", {{0, 0, 0}}, {far, far, far, {0.5f, 0, 0}, far, far, far, {0, 0.5f, 0}, far}, {3}},
        // An exact track wins over a nearer-looking earlier one; the first of two exact ones.
        {"exact", {{1, 1, 1}}, {{1, 1, 1.0001f}, {1, 1, 1}, {1, 1, 1}}, {1}},
        {"minus zero equals zero", {{0, 0, 0}}, {{0.25f, 0, 0}, {-0.0f, 0, 0}}, {1}},
        // Along x the nearest lies behind a closer x.
        {"nearest off the x order", {{0, 0, 0}}, {{0.1f, 5, 0}, {1, 0, 0}, {-2, 0, 0}}, {1}},
        {"not a number is never near", {{0, 0, 0}}, {{NAN, 0, 0}, {3, 0, 0}}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tvx::anim::match_tracks(c.rest.data(), int32_t(c.rest.size()), c.firsts.data(), int32_t(c.firsts.size())), c.match);
    }
}

// ---- records that cannot be used ----

struct RefusedCase {
    const char* label;
    const char* tag;
    VertexRecord record;
};

std::string refused_name(const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.label; }

// Only the count matters here, as these records are refused: 4 tracks of 2 frames with 3
// coordinates need 24 floats.
std::vector<float> floats(size_t n) { return std::vector<float>(n, 1.0f); }

// Most cases spoil one thing in an otherwise well-formed record. An index of 4 is just past 4
// tracks, whose valid indices are 0 to 3. FramesBeyondTheCap has no tracks, so its 100000 frames
// need no floats at all and comparing the float count with the data cannot reject it; the frame
// count needs a limit of its own.
const RefusedCase kRefused[] = {
    {"NegativeTrackCount", "VSWV", {"flag", {-4, 2}, floats(24)}},
    {"NegativeFrameCount", "VSUN", {"flag", {4, -2}, floats(24)}},
    {"TrackIndexPastTheTracks", "VSUC", {"flag", {4, 2, 0, 1, 2, 4}, floats(24)}},
    {"NegativeTrackIndex", "VSUC", {"flag", {4, 2, 0, -1, 2, 3}, floats(24)}},
    {"MoreVerticesThanTracks", "VSUC", {"flag", {3, 2, 0, 1, 2}, floats(18)}},
    {"FewerFloatsThanTracks", "VSWV", {"flag", {4, 2}, floats(24), 1}},
    {"FewerFloatsThanFrames", "VSCK", {"flag", {4, 3}, floats(36), 3}},
    {"FewerFloatsThanStoredFrames", "VSWO", {"flag", {4, 30, 2, 0, 29}, floats(24), 1}},
    {"FrameTableLongerThanTheRecord", "VSWO", {"flag", {4, 30, 100000, 0, 29}, floats(24)}},
    {"FramesBeyondTheCap", "VSWV", {"flag", {0, 100000}, {}}},
    {"ZippedLengthBeyondTheRecord", "VSWV", {"flag", {4, 2}, floats(24), 0, 1u << 30}},
    {"NoTracksToMatch", "VSUN", {"flag", {0, 2}, {}}},
    // Tracks without frames have no first positions, and no data backs their count.
    {"TracksWithoutFramesToMatch", "VSUN", {"flag", {100000000, 0}, {}}},
    {"MissingMesh", "VSWV", {"nothing", {4, 2}, floats(24)}},
    {"NotAMeshNode", "VSWV", {"pole", {4, 2}, floats(24)}},
};

class VertexRecordRefused : public ::testing::TestWithParam<RefusedCase> {};

// A refused record leaves no animation, and the next record of the block still loads.
TEST_P(VertexRecordRefused, IsReadToItsEndAndLeavesNoAnimation) {
    const RefusedCase& c = GetParam();
    VertexWorld v;
    char tag[5] = {c.tag[0], c.tag[1], c.tag[2], c.tag[3], 0};
    // Two tracks of one frame, giving vertex 1 the position (4, 5, 6), which is checked below to
    // show that this record was read from its true start.
    const VertexRecord good{"cloth", {2, 1}, track_floats({{{1, 2, 3}}, {{4, 5, 6}}})};
    // Load still returns true: a refused record is not a failure of the block. If the bytes of the
    // first record were not all consumed, the second tag would be looked for in the wrong place.
    ASSERT_TRUE(v.load(VertexBlock().record(tag, c.record).record("VSWV", good).end().bytes()));
    EXPECT_EQ(v.anim("flag"), nullptr);
    ASSERT_NE(v.anim("cloth"), nullptr);
    EXPECT_EQ((*v.anim("cloth")->getvlist())[0][1].z, 6.0f);
}

INSTANTIATE_TEST_SUITE_P(Faults, VertexRecordRefused, ::testing::ValuesIn(kRefused), refused_name);

TEST(VertexBlockLoad, ARecordCutInItsFixedFieldsFailsTheBlock) {
    VertexWorld v;
    ByteWriter cut;
    cut.str("flag").i32(4);  // the frame count is missing
    // Unlike a refused record, one that ends inside its fixed fields makes Load return false.
    EXPECT_FALSE(v.load(VertexBlock().raw_record("VSWV", cut.bytes()).end().bytes()));
    EXPECT_EQ(v.anim("flag"), nullptr);
}

TEST(VertexBlockLoad, UnknownTagsAreSkippedAndTwoRecordsAttachTwoAnimations) {
    VertexWorld v;
    const VertexRecord flag{"flag", {4, 1}, track_floats({{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}, {{3, 0, 0}}})};
    // Track data can serve VSCK here because with a single frame, grouping by track and grouping
    // by frame give the same sequence.
    const VertexRecord cloth{"cloth", {2, 1}, track_floats({{{0, 0, 0}}, {{1, 0, 0}}})};
    ASSERT_TRUE(v.load(VertexBlock().record("VSWV", flag).raw_record("JUNK", Bytes{1, 2, 3}).record("VSCK", cloth).end().bytes()));
    EXPECT_NE(v.anim("flag"), nullptr);
    EXPECT_NE(v.anim("cloth"), nullptr);
}

TEST(VertexBlockLoad, ASecondRecordForAMeshReplacesItsStore) {
    VertexWorld v;
    const VertexRecord one{"cloth", {2, 1}, track_floats({{{0, 0, 0}}, {{1, 0, 0}}})};
    const VertexRecord two{"cloth", {2, 3}, track_floats({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}})};
    ASSERT_TRUE(v.load(VertexBlock().record("VSWV", one).record("VSWV", two).end().bytes()));
    ASSERT_NE(v.anim("cloth"), nullptr);
    // The first record had 1 frame and the second has 3, so 3 means replaced, where 1 would mean
    // ignored and 4 appended.
    EXPECT_EQ(v.anim("cloth")->getkeyframes(), 3);
}

TEST(VertexBlockLoad, MadeByItsFactoryTheBlockLearnsItsWorldWhenItJoinsTheWorldsTree) {
    VertexWorld v;
    // This is a second block, separate from v.block, which already has its world. The cast below
    // gives null if the factory made some other type.
    auto* c = static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tvx::fourcc("VEBK")));
    auto* block = dynamic_cast<CTvx_VertExpBlock*>(c);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetWorld(), nullptr);
    // Joining the tree is what gives the block its world, so it has to come before Load.
    v.world.getobj()->AddChild(c);
    EXPECT_EQ(block->GetWorld(), &v.world.animruntime());
    ByteWriter w;
    w.block(VertexBlock().record("VSCK", {"cloth", {2, 1}, {1, 2, 3, 4, 5, 6}}).end().bytes());
    MemoryReader reader(w.bytes());
    CTvx_HunkFile hunk(&reader.hunk);
    EXPECT_TRUE(block->Load(&hunk));
    ASSERT_NE(v.anim("cloth"), nullptr);
    // The six floats are one frame of two vertices, (1, 2, 3) and (4, 5, 6), so vertex 1 has x =
    // 4.
    EXPECT_EQ((*v.anim("cloth")->getvlist())[0][1].x, 4.0f);
}

TEST(VertexBlockLoad, WithoutAWorldNothingIsRead) {
    CTvx_VertExpBlock block;
    ByteWriter w;
    // The block holds no records but is properly ended, so the missing world is the only reason
    // for Load to fail.
    w.block(VertexBlock().end().bytes());
    MemoryReader reader(w.bytes());
    CTvx_HunkFile hunk(&reader.hunk);
    EXPECT_FALSE(block.Load(&hunk));
    EXPECT_EQ(block.GetID(), tvx::fourcc("VEBK"));
    EXPECT_FALSE(block.GetSaveable());
    EXPECT_EQ(block.GetPriority(), 125);
}

}  // namespace
