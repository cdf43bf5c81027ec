// The movable mesh record: both layouts by file version, mesh codecs offered only their own kind,
// skins of every kind with short and hostile counts, morph targets and their index check, and the
// skin and geometry operations.
#include "fileformat/io/Bytes.h"
#include "mediadecode/Codec.h"
#include "scene/mesh/MeshCodecs.h"
#include "scene/mesh/MovableMesh.h"
#include "support/nodes/MovableRecords.h"
#include "support/scene/TwinFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

// A unit square in the plane z = 0, given as one polygon of four corners. Later checks rest on its
// numbers: 4 vertices, 2 triangles, and 0 to 3 as the vertex indices that exist.
MrawFields quad() {
    MrawFields m;
    m.corner_counts = {4};
    m.vertex_ids = {0, 1, 2, 3};
    m.verts = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}};
    return m;
}

// The NODE hunk, when given, goes before MRAW. By default there is none, so a mesh name seen by a
// test that passes no node must come from elsewhere in the record.
Bytes mesh_body(const MrawFields& m = quad(), std::optional<Bytes> node = std::nullopt) {
    std::vector<Bytes> hunks;
    if (node) hunks.push_back(hunk("NODE", *node));
    hunks.push_back(hunk("MRAW", mraw_payload(m)));
    return mesh3_record(0, hunks);
}

// Codecs are put into the host before the mesh is added, so each test starts with a mesh that can
// read UMES, IMES and CMES sub-records. The fixture holds only a plain pointer to the mesh and
// never deletes it.
struct MeshFixture : testing::Test {
    TwinWorld w;
    CTvx_MovableMesh* mesh = nullptr;
    void SetUp() override {
        w.host.use_mesh_codecs();
        mesh = w.add<CTvx_MovableMesh>();
    }
    // mmes_payload builds the sub-record layout, hence the reader digits 0501. With end_tag false
    // the closing tag is left out.
    bool load(std::span<const Bytes> subs, bool end_tag = true) {
        return load_record(*mesh, mmes_payload(subs, end_tag), "0501");
    }
};

// ---- layouts ----

struct LayoutCase {
    const char* name;
    uint32_t host_version;  // 0: no host; the reader's digits decide
    const char* reader_version;
    bool old_layout;
};

class MovableMeshLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(MovableMeshLayout, DecimalVersionPicksTheLayout) {
    const LayoutCase& k = GetParam();
    TwinWorld w;
    w.host.use_mesh_codecs();
    w.host.load_version = k.host_version;
    CTvx_MovableMesh* mesh = nullptr;
    MeshWorld bare;
    if (k.host_version != 0) {
        mesh = w.add<CTvx_MovableMesh>();
    } else {
        // Hung under bare instead of being added to w, this mesh finds no host: the layout then
        // depends on the reader's digits alone, and there is no codec registry to ask.
        mesh = new CTvx_MovableMesh;
        bare.root.AddNode(mesh);
    }
    // Both payloads carry the same id 12 and the same quad, so the results can differ only through
    // the layout read and whether a codec was there to read it.
    const Bytes old_payload = mmes_old_payload(12, 0, mesh_body());
    const Bytes subs[] = {umes(12, 0, mesh_body())};
    const Bytes new_payload = mmes_payload(subs);
    ASSERT_TRUE(load_record(*mesh, k.old_layout ? old_payload : new_payload, k.reader_version));
    // Without a registry the codec sub-record of the new layout is skipped.
    const bool read_geometry = k.old_layout || k.host_version != 0;
    // For NoHostReader0501 the load still succeeds, but the id stays at -1 and the vertex count at
    // 0, because both would have come from the skipped UMES sub-record.
    EXPECT_EQ(mesh->getID(), read_geometry ? 12 : -1);
    EXPECT_EQ(mesh->GetNumVerts(), read_geometry ? 4 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, MovableMeshLayout,
    testing::Values(LayoutCase{"Host500ReadsTheOldLayout", 500, "0500", true},
                    LayoutCase{"Host501ReadsSubRecords", 501, "0501", false},
                    // Records carried in an interleaved stream read "0300" in their own reader:
                    // the host's version holds.
                    LayoutCase{"HostVersionWinsOverTheReaders", 501, "0300", false},
                    LayoutCase{"NoHostReader0500", 0, "0500", true},
                    LayoutCase{"NoHostReader0501", 0, "0501", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MovableMeshOldLayout, ShortMovableRecordFailsBeforeTheBody) {
    TwinWorld w;
    w.host.load_version = 500;
    auto* mesh = w.add<CTvx_MovableMesh>();
    ByteWriter short_record;
    // Only the id is written; the keyframe count that should follow it is missing. The load
    // therefore fails with the id already set to 5 and the keyframes still 0, so a failed load
    // doesn't put the fields back.
    short_record.i32(5);
    EXPECT_FALSE(load_record(*mesh, short_record.bytes(), "0500"));
    EXPECT_EQ(mesh->getID(), 5);
    EXPECT_EQ(mesh->getkeyframes(), 0);
    EXPECT_TRUE(w.host.ops_of(twin_of(mesh)).empty()) << "no binding";
}

// ---- codecs ----

// A codec of another kind whose id is a tag the mesh reads itself.
class SoundCodecNamedNode : public SWcodec {
public:
    // The pointer refers to a counter local to the test, so no load may reach this codec once that
    // counter has gone out of scope.
    explicit SoundCodecNamedNode(int* calls) : calls_(calls) {
        setid(tvx::fourcc("NODE"));
        setkind(kSound);
    }
    // Reads nothing and reports success, so a wrong offer wouldn't fail the load by itself; the
    // counter is what gives it away.
    bool Load(CTvx_HunkFile*, SWcodecTarget) override {
        ++*calls_;
        return true;
    }

private:
    int* calls_;
};

TEST_F(MeshFixture, OnlyMeshCodecsAreOfferedTheMesh) {
    int calls = 0;
    SWcodecs* codecs = w.host.getcodecs();
    codecs->addcodec(new SoundCodecNamedNode(&calls));
    // The quad inside UMES has no NODE hunk of its own, so the name "own" can only come from the
    // outer NODE sub-record. The two triangles checked below show that the UMES codec still ran
    // beside the sound codec.
    const Bytes subs[] = {hunk("NODE", node_record("own", kIdentity16, 0)), umes(3, 0, mesh_body())};
    ASSERT_TRUE(load(subs));
    EXPECT_EQ(calls, 0);
    EXPECT_STREQ(mesh->GetName(), "own") << "the record's own table read the node";
    EXPECT_EQ(mesh->GetNumTriangles(), 2);
}

TEST_F(MeshFixture, CodecsRefuseATargetOfAnotherKind) {
    SWcodecs* codecs = w.host.getcodecs();
    for (uint32_t id : {tvx::fourcc("UMES"), tvx::fourcc("IMES"), tvx::fourcc("CMES")}) {
        SWcodec* c = codecs->getcodecbyid(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_EQ(c->getkind(), SWcodec::kMesh);
        // The file is null as well, so each codec has to turn down the empty target before it
        // reads anything.
        EXPECT_FALSE(c->Load(nullptr, SWcodecTarget{})) << id;
    }
}

TEST_F(MeshFixture, CodecThatLeavesAnErrorFailsTheLoadBeforeBinding) {
    // A truncated file: the codec's record claims bytes the file no longer has, so the reader
    // fails at the source (the end of a record alone stays inside the record).
    ByteWriter inner;
    inner.raw(movable_record(4, 0)).raw(mesh_body());
    const Bytes subs[] = {hunk("UMES", inner.bytes(), int32_t(inner.size()) + 100)};
    // The end tag is left out because the data is meant to stop inside the codec's record. The
    // empty list of host operations then shows that the mesh was not bound after the error.
    EXPECT_FALSE(load_record(*mesh, mmes_payload(subs, false), "0501", 100));
    EXPECT_TRUE(w.host.ops_of(twin_of(mesh)).empty());
}

TEST_F(MeshFixture, CloneRecordReadsTheNodeAndTheClonerId) {
    // The arguments come back as id 8, keyframes 2, the node, and cloner id 31. The test adds no
    // mesh with id 31, so the load has to keep the number without needing the mesh it names; the
    // clone itself ends with no vertices.
    const Bytes subs[] = {cmes(8, 2, node_record("copy", kIdentity16, 0), 31)};
    ASSERT_TRUE(load(subs));
    EXPECT_EQ(mesh->getID(), 8);
    EXPECT_EQ(mesh->getkeyframes(), 2);
    EXPECT_EQ(mesh->GetClonerID(), 31);
    EXPECT_STREQ(mesh->GetName(), "copy");
    EXPECT_EQ(mesh->GetNumVerts(), 0);
}

TEST(Codecs, RegistryLooksUpByIdNameAndDefault) {
    SWcodecs codecs;
    tvx::scene::add_mesh_codecs(codecs);
    // The std::string makes this a comparison of text and not of addresses. In the lookups below,
    // an unknown id, a name in the wrong case and a kind without codecs all answer null.
    EXPECT_EQ(codecs.getcodecbyid(tvx::fourcc("IMES"))->getname(), std::string("Rarude"));
    EXPECT_EQ(codecs.getcodecbyname(SWcodec::kMesh, "Clone")->getid(), tvx::fourcc("CMES"));
    EXPECT_EQ(codecs.getcodecbyname(SWcodec::kMesh, "clone"), nullptr) << "names compare exactly";
    EXPECT_EQ(codecs.getcodecbyname(SWcodec::kSound, "None"), nullptr);
    EXPECT_EQ(codecs.getdefaultcodec(SWcodec::kMesh)->getid(), tvx::fourcc("UMES"));
    EXPECT_EQ(codecs.getdefaultcodec(SWcodec::kMotion), nullptr);
    EXPECT_EQ(codecs.getcodecbyid(tvx::fourcc("7499")), nullptr);
    EXPECT_EQ(codecs.getcodecbyid(tvx::fourcc("CMES"))->getflag(), 0);
    EXPECT_EQ(codecs.getcodecbyid(tvx::fourcc("UMES"))->getflag(), 1);
}

// ---- skins ----

struct SkinCase {
    // One skin record and what the mesh should hold after it. When has_skin is false the remaining
    // fields aren't checked. The count is the one the skin reports, which need not match the
    // mesh's four vertices, and entries may list fewer vertices than count: the rest are expected
    // to be empty.
    const char* name;
    Bytes record;
    bool has_skin;
    int32_t count;
    uint8_t kind;
    std::vector<std::vector<std::pair<int32_t, float>>> entries;  // per vertex, in order
};

std::vector<SkinCase> skin_cases() {
    std::vector<SkinCase> c;
    // Kind one carries a single bone per vertex and no weights. Bones 7, -1 and 0 give an entry,
    // no entry and an entry: 0 is a valid bone, only the negative one is left out, and the weights
    // stay 0.
    const SkinVertex k1[] = {{{}, 7}, {{}, -1}, {{}, 0}};
    c.push_back({"KindOneSkipsNegativeBones", skin(1, k1), true, 3, 1, {{{7, 0.0f}}, {}, {{0, 0.0f}}}});
    const SkinVertex k0[] = {{{{1, 0.25f}, {2, 0.75f}}}, {{}}, {{{5, 1.0f}}}};
    c.push_back({"KindZeroKeepsFileOrder", skin(0, k0), true, 3, 0, {{{1, 0.25f}, {2, 0.75f}}, {}, {{5, 1.0f}}}});
    const SkinVertex k2[] = {{{{9, 0.5f}}}};
    c.push_back({"KindTwo", skin(2, k2), true, 1, 2, {{{9, 0.5f}}}});
    // The count differs from the mesh's four vertices and is kept.
    c.push_back({"KindFourReadsNothing", skin(4, k0), true, 3, 4, {{}, {}, {}}});
    c.push_back({"NegativeCountMakesNoSkin", skin(0, {}, -1), false, 0, 0, {}});
    c.push_back({"HugeCountMakesNoSkin", skin(0, {}, 1 << 30), false, 0, 0, {}});
    // Entries stop at the first short read; the vertices read whole keep theirs.
    const SkinVertex cut[] = {{{{1, 0.5f}}}, {{{2, 0.5f}, {3, 0.5f}}}};
    // The record claims five vertices but holds two. The skin keeps the claimed size, so vertices
    // 2 to 4 exist with empty lists.
    Bytes shortened = skin(0, cut, 5);
    c.push_back({"ShortRecordKeepsWholeEntries", shortened, true, 5, 0, {{{1, 0.5f}}, {{2, 0.5f}, {3, 0.5f}}, {}, {}, {}}});
    // A hostile entry count ends at the bytes that are there.
    SkinVertex hostile;
    hostile.entries = {{4, 1.0f}};
    // The claimed number is 2147483647 with one entry written, so a reader that trusted it would
    // go on long after the data had run out.
    hostile.entry_count = 0x7FFFFFFF;
    const SkinVertex hv[] = {hostile};
    c.push_back({"HostileEntryCount", skin(0, hv), true, 1, 0, {{{4, 1.0f}}}});
    return c;
}

class SkinRecord : public MeshFixture, public testing::WithParamInterface<SkinCase> {};

TEST_P(SkinRecord, EntriesFollowTheKindAndTheBytesRead) {
    const SkinCase& k = GetParam();
    const Bytes subs[] = {umes(1, 0, mesh_body()), k.record};
    ASSERT_TRUE(load(subs));
    CTvx_Skin* s = mesh->GetSkin(false);
    ASSERT_EQ(s != nullptr, k.has_skin);
    // The cases that make no skin end here, since everything below dereferences it.
    if (!s) return;
    EXPECT_EQ(s->GetNumVerts(), k.count);
    EXPECT_EQ(s->GetType(), k.kind);
    for (int32_t v = 0; v < k.count; ++v) {
        std::vector<std::pair<int32_t, float>> got;
        // Walks the vertex's linked list from its head. The comparison below is ordered, so it
        // also checks that entries are appended in file order and not put in front.
        for (SWlistnode* n = s->GetFirstSkinInfo(v); n; n = n->next) {
            auto* info = static_cast<CTvx_SkinInfo*>(n);
            got.emplace_back(info->bone, info->weight);
            EXPECT_EQ(info->single, k.kind == 1 ? 1 : 0);
        }
        const auto want = size_t(v) < k.entries.size() ? k.entries[size_t(v)] : decltype(got){};
        EXPECT_EQ(got, want) << "vertex " << v;
    }
    // The count is one past the last vertex, so the lookup must answer null and not read beyond
    // the lists.
    EXPECT_EQ(s->GetFirstSkinInfo(k.count), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SkinRecord, testing::ValuesIn(skin_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshFixture, SecondSkinReplacesTheFirst) {
    const SkinVertex a[] = {{{}, 1}};
    const SkinVertex b[] = {{{{2, 0.5f}}}, {{{3, 0.5f}}}};
    // The two skins differ in kind, size and bones. Two vertices with bone 3 on the second can
    // only be the later record whole.
    const Bytes subs[] = {umes(1, 0, mesh_body()), skin(1, a), skin(0, b)};
    ASSERT_TRUE(load(subs));
    ASSERT_NE(mesh->GetSkin(false), nullptr);
    EXPECT_EQ(mesh->GetSkin(false)->GetNumVerts(), 2);
    EXPECT_EQ(static_cast<CTvx_SkinInfo*>(mesh->GetSkin(false)->GetFirstSkinInfo(1))->bone, 3);
}

TEST_F(MeshFixture, GetSkinCreatesOnlyWhenAskedAndCopiesAreIndependent) {
    const Bytes subs[] = {umes(1, 0, mesh_body())};
    ASSERT_TRUE(load(subs));
    EXPECT_EQ(mesh->GetSkin(false), nullptr);
    // A skin made on request is sized from the mesh's current vertex count, here 4, so entries can
    // be added for vertices 0 to 3.
    CTvx_Skin* s = mesh->GetSkin(true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetNumVerts(), 4);
    auto* info = new CTvx_SkinInfo;
    info->bone = 6;
    info->weight = 0.5f;
    s->AddSkinInfo(2, info);
    s->AddSkinInfo(4, new CTvx_SkinInfo);  // outside: ignored
    CTvx_MovableMesh copy(mesh);
    ASSERT_NE(copy.GetSkin(false), nullptr);
    EXPECT_NE(copy.GetSkin(false), s);
    EXPECT_EQ(copy.GetNumVerts(), 4);
    EXPECT_EQ(copy.getID(), 1);
    EXPECT_EQ(copy.GetTwin(), nullptr);
    auto* copied = static_cast<CTvx_SkinInfo*>(copy.GetSkin(false)->GetFirstSkinInfo(2));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->bone, 6);
    // Destroying the original's skin before reading the copy's again shows that the copy owns its
    // entries: a shared list would be gone by now.
    mesh->DestroySkin();
    EXPECT_EQ(mesh->GetSkin(false), nullptr);
    EXPECT_EQ(static_cast<CTvx_SkinInfo*>(copy.GetSkin(false)->GetFirstSkinInfo(2))->weight, 0.5f);
}

TEST(Skin, CheckTypeFollowsTheSingleFlags) {
    struct Case {
        std::vector<std::vector<uint8_t>> singles;  // per vertex
        uint8_t kind;
    };
    // Flags that are all 1, all 2 or all 0 give that number as the kind; a mixture gives 3,
    // whether it lies across vertices, as in {1}, {2}, or within one, as in {1, 0}.
    const Case cases[] = {
        {{{1}, {1}}, 1}, {{{2}, {2}}, 2}, {{{1}, {2}}, 3}, {{{1, 0}}, 3}, {{{0}, {0}}, 0}, {{{2}, {0}}, 3},
        {{{7}}, 0},  // other values change nothing
    };
    for (const Case& c : cases) {
        CTvx_Skin s(int32_t(c.singles.size()));
        for (size_t v = 0; v < c.singles.size(); ++v)
            for (uint8_t f : c.singles[v]) {
                auto* info = new CTvx_SkinInfo;
                info->single = f;
                s.AddSkinInfo(int32_t(v), info);
            }
        // Starts from a kind that no case expects, so a CheckType that left the old value in place
        // would fail every case, including the one where 7 has to end as 0.
        s.SetType(9);
        s.CheckType();
        EXPECT_EQ(s.GetType(), c.kind);
    }
}

// ---- morph targets ----

TEST_F(MeshFixture, MorphTargetsAppendAcrossRecordsAndLookUpByIdAndName) {
    const MorphVertexFields v1[] = {{0, 1, 2, 3}, {3, 4, 5, 6}};
    // Ids 10 and 11 come from the first record and 12 from the second, where an unknown JUNK hunk
    // follows and is passed over, which makes three targets. Ids 10 and 12 share a name so that
    // the lookup by name has to choose.
    const Bytes first[] = {mmmp(10, "smile", v1), mmmp(11, "", {})};
    const Bytes second[] = {mmmp(12, "smile", {}), hunk("JUNK", Bytes{1, 2, 3})};
    const Bytes subs[] = {umes(1, 0, mesh_body()), mmms(first), mmms(second)};
    ASSERT_TRUE(load(subs));
    CTvx_MorphTargets& t = mesh->GetMorphTargets();
    EXPECT_EQ(t.getnumelements(), 3);
    ASSERT_NE(t.Get(int32_t(11)), nullptr);
    EXPECT_EQ(t.Get(int32_t(11))->GetName(), nullptr) << "an empty name gives none";
    EXPECT_EQ(t.Get(int32_t(10)), t.Get("smile")) << "the first of two of one name";
    EXPECT_EQ(t.Get(""), nullptr);
    // The cast picks the lookup by name; a null name finds nothing, just as the empty one does,
    // even though target 11 was stored without a name.
    EXPECT_EQ(t.Get(static_cast<const char*>(nullptr)), nullptr);
    CTvx_MorphTarget* s = t.Get("smile");
    ASSERT_EQ(s->GetNumVertices(), 2);
    EXPECT_EQ(s->GetMorphVertex(1)->index, 3);
    EXPECT_EQ(s->GetMorphVertex(1)->z, 6.0f);
    EXPECT_EQ(t.Get(int32_t(12))->GetMorphVertex(0), nullptr);
    EXPECT_EQ(s->GetMorphVertex(-1), nullptr);
}

struct MorphCountCase {
    const char* name;
    // The count the record claims; with nullopt it is the number of vertices really written.
    std::optional<int32_t> count;
    size_t written;
    int32_t kept;
};

class MorphCount : public MeshFixture, public testing::WithParamInterface<MorphCountCase> {};

TEST_P(MorphCount, VerticesAreKeptOnlyAsTheyAreReadWhole) {
    const MorphCountCase& k = GetParam();
    std::vector<MorphVertexFields> v;
    // The remainder keeps each index within the quad's 0 to 3, so the index check drops none and
    // the kept number depends on the claimed count alone. A claim of 10 with 3 written keeps 3,
    // while a claim beyond the cap keeps 0 although three could be read.
    for (size_t i = 0; i < k.written; ++i) v.push_back({int32_t(i % 4), 1, 1, 1});
    const Bytes targets[] = {mmmp(1, "t", v, k.count)};
    const Bytes subs[] = {umes(1, 0, mesh_body()), mmms(targets)};
    ASSERT_TRUE(load(subs));
    ASSERT_EQ(mesh->GetMorphTargets().getnumelements(), 1) << "the target stays";
    EXPECT_EQ(mesh->GetMorphTargets().Get(int32_t(1))->GetNumVertices(), k.kept);
}

INSTANTIATE_TEST_SUITE_P(Counts, MorphCount,
                         testing::Values(MorphCountCase{"Exact", std::nullopt, 3, 3},
                                         MorphCountCase{"ShortRecordKeepsWhatCame", 10, 3, 3},
                                         MorphCountCase{"NegativeGivesNone", -2, 3, 0},
                                         MorphCountCase{"BeyondTheCapGivesNone", 0x7FFFFFFF, 3, 0},
                                         MorphCountCase{"ZeroGivesNone", 0, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshFixture, MorphIndicesOutsideTheMeshAreDroppedWhenTheRecordEnds) {
    // With four vertices, -1 and 4 lie just outside the valid range on either side. The two
    // survivors close up, so the vertex with index 3 moves from position 3 to position 1.
    const MorphVertexFields v[] = {{0, 1, 1, 1}, {-1, 2, 2, 2}, {4, 3, 3, 3}, {3, 4, 4, 4}};
    const Bytes targets[] = {mmmp(1, "t", v)};
    const Bytes subs[] = {umes(1, 0, mesh_body()), mmms(targets)};
    ASSERT_TRUE(load(subs));
    CTvx_MorphTarget* t = mesh->GetMorphTargets().Get(int32_t(1));
    ASSERT_EQ(t->GetNumVertices(), 2);
    EXPECT_EQ(t->GetMorphVertex(0)->index, 0);
    EXPECT_EQ(t->GetMorphVertex(1)->index, 3);
}

TEST_F(MeshFixture, CloneWithoutVerticesKeepsItsMorphIndicesAndUsersSkipOutsiders) {
    const MorphVertexFields v[] = {{0, 1, 1, 1}, {9, 2, 2, 2}};
    const Bytes targets[] = {mmmp(1, "t", v)};
    // A clone has no vertices of its own, so a check against its count of 0 would drop every morph
    // vertex. Both are kept, index 9 included, which leaves the range check to whoever applies the
    // target.
    const Bytes subs[] = {cmes(2, 0, node_record("c", kIdentity16, 0), 1), mmms(targets)};
    ASSERT_TRUE(load(subs));
    CTvx_MorphTarget* t = mesh->GetMorphTargets().Get(int32_t(1));
    ASSERT_EQ(t->GetNumVertices(), 2);
    // Applied with weight 0.5 to two vertices at rest at the origin: vertex 0 moves half way to
    // (1, 1, 1); index 9 lies outside and changes nothing.
    const CTvx_Vector rest[2] = {{0, 0, 0}, {0, 0, 0}};
    CTvx_Vector work[2] = {{0, 0, 0}, {0, 0, 0}};
    // The 2 is the length of both arrays and the bound that keeps index 9 from being written past
    // the end of work.
    tvx::scene::apply_morph_target(*t, rest, work, 2, 0.5f);
    EXPECT_EQ(work[0].x, 0.5f);
    EXPECT_EQ(work[1].x, 0.0f);
}

// ---- other sub-records and setters ----

TEST_F(MeshFixture, BoxAndUnknownSubRecordsAndAMissingEnd) {
    const Bytes subs[] = {umes(1, 0, mesh_body()), hunk("BBOX", box_payload({-5, 5, -6, 6, -7, 7})),
                          hunk("ABCD", Bytes{9, 9})};
    ASSERT_TRUE(load(subs, false));
    EXPECT_EQ(mesh->GetBoundBox()->maxz, 7.0f);
    // The twin carrying the mesh's id shows that binding still takes place when the closing tag is
    // absent.
    EXPECT_EQ(twin_of(mesh)->id, 1);
}

TEST(MovableMeshSetters, PolygonsAreCopiedAndNeverShareTheCallersArrays) {
    MeshWorld w;
    auto* mesh = new CTvx_MovableMesh;
    w.root.AddNode(mesh);
    const CTvx_Vector v[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(v, 4));
    int32_t ids[4] = {0, 1, 2, 3};
    {
        // The polygon lives only in this block, and the checks come after it, so the mesh can't
        // depend on the polygon object or on ids.
        CTvx_GenericPolygon p(4, false, ids, nullptr, 0, nullptr, false);
        ASSERT_TRUE(mesh->SetPolys(&p, 1));
        ids[0] = 3;  // the caller's array changes; the mesh's copy does not
    }
    EXPECT_EQ(mesh->GetNumTriangles(), 2);
    EXPECT_EQ(mesh->GetNumVerts(), 4);
    EXPECT_FALSE(mesh->SetVertices(v, 0));
    uint32_t norm_map[3] = {2, 0, 1};
    // Only the last of the three tables is given, and its length 3 is what GetRemapCount reports.
    // The caller's first entry then changes from 2 to 7, and the mesh must still answer 2.
    mesh->MeshRemap(0, nullptr, 0, nullptr, 3, norm_map);
    norm_map[0] = 7;
    ASSERT_EQ(mesh->GetRemapCount(), 3);
    EXPECT_EQ(mesh->GetRemapTable()[0], 2u);
}

}  // namespace
