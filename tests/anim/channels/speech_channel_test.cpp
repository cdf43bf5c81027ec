// The speech channel on the test face: morph offsets and the box widened, samples at 30 per
// second and past a track's end, the head turn worked out here from the three angles, skinning
// along a moved bone, what a missing head node, skin, bone or mesh leaves undone, and the
// channel's record, clone and reset.
#include "anim/channels/MotionBVSpeech.h"

#include "fileformat/math/BoundBox.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/mesh/Skin.h"
#include "support/anim/ChannelRecords.h"
#include "support/fileformat/MathExpect.h"
#include "support/anim/MotionScene.h"
#include "support/world/SpeechFace.h"
#include "support/fileformat/TurnMatrices.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

constexpr float kTol = 1e-5f;

// A script of the given tracks (type and samples), held by the test.
std::unique_ptr<CTvx_BVSpeech> script_of(const std::vector<std::pair<uint32_t, std::vector<float>>>& tracks) {
    auto s = std::make_unique<CTvx_BVSpeech>(int32_t(tracks.size()));
    for (size_t t = 0; t < tracks.size(); ++t) {
        CTvx_BVSpeechTrack* track = s->InitTrack(tracks[t].first, int32_t(t), int32_t(tracks[t].second.size()));
        for (size_t i = 0; i < tracks[t].second.size(); ++i) track->SetValue(int32_t(i), tracks[t].second[i]);
    }
    return s;
}

class SpeechChannel : public testing::Test {
protected:
    void SetUp() override { face_ = speech_face(world_); }

    // A channel of the script on the face, stepped once at the local time.
    void step(CTvx_BVSpeech* script, float ms, bool head = false) {
        channel_.SetScript(script);
        channel_.SetMesh(face_.mesh);
        channel_.SetHeadNode(head ? face_.head : nullptr);
        channel_.SetDuration(100000.0f);
        channel_.SeekTime(ms);
    }
    CTvx_Vector vert(int32_t i) const { return face_.mesh->GetActualVert(i); }
    CTvx_BoundBox& box() const { return *face_.engine->GetBoundBox(); }

    SWworld world_;
    SpeechFace face_{};
    CTvx_MotionBVSpeech channel_;
};

TEST_F(SpeechChannel, MorphTracksAddTheirWeightedOffsetsAndWidenTheBox) {
    // Phoneme_Eat at 0.5 and Viseme_Blink_L at 0.25, both on vertex 1.
    auto script = script_of({{0, {0.5f}}, {17, {0.25f}}});
    step(script.get(), 0.0f);
    EXPECT_TRUE(channel_.HasMoved());
    EXPECT_TRUE(vector_near(vert(0), {0.0f, 1.0f, 0.0f}, kTol));   // 0.5 × (0, 2, 0)
    EXPECT_TRUE(vector_near(vert(1), {1.0f, 2.0f, 1.5f}, kTol));   // 0.5 × (0, 4, 0) + 0.25 × (0, 0, 6)
    EXPECT_TRUE(vector_near(vert(2), {2.0f, 0.0f, -0.5f}, kTol));  // 0.25 × (0, 0, -2)
    for (int32_t i = 3; i < kFaceVertices; ++i) EXPECT_TRUE(vector_near(vert(i), {float(i), 0, 0}, kTol));
    const CTvx_BoundBox& b = box();
    EXPECT_EQ(b.minx, 0.0f);
    EXPECT_EQ(b.maxx, 5.0f);
    EXPECT_EQ(b.miny, 0.0f);
    EXPECT_FLOAT_EQ(b.maxy, 2.0f);
    EXPECT_FLOAT_EQ(b.minz, -0.5f);
    EXPECT_FLOAT_EQ(b.maxz, 1.5f);
}

TEST_F(SpeechChannel, SamplesAreTakenAtThirtyPerSecondAndReadZeroPastTheTrack) {
    // The rate of the script plays no part.
    auto script = script_of({{0, {1.0f, 0.0f, 0.5f}}});
    const struct {
        float ms;
        float y0;  // vertex 0 moves to 2 × the sample
    } cases[] = {{0.0f, 2.0f}, {33.0f, 2.0f}, {34.0f, 0.0f}, {66.0f, 0.0f}, {67.0f, 1.0f}, {99.0f, 1.0f},
                 {100.0f, 0.0f}, {5000.0f, 0.0f}};
    for (const auto& c : cases) {
        step(script.get(), c.ms);
        EXPECT_TRUE(vector_near(vert(0), {0.0f, c.y0, 0.0f}, kTol)) << c.ms << " ms";
    }
}

TEST_F(SpeechChannel, AZeroSampleOrATrackOutsideTheTableTouchesNothing) {
    const CTvx_BoundBox before = box();
    // Type 2 and 100 drive nothing; Phoneme_Eat is at 0; head tracks without a head node.
    auto script = script_of({{2, {1.0f}}, {100, {1.0f}}, {0, {0.0f}}, {19, {0.3f}}, {20, {0.2f}}});
    step(script.get(), 0.0f);
    for (int32_t i = 0; i < kFaceVertices; ++i) EXPECT_TRUE(vector_near(vert(i), {float(i), 0, 0}, kTol));
    EXPECT_EQ(box().maxy, before.maxy);
    EXPECT_EQ(box().minz, before.minz);
    EXPECT_EQ(box().maxz, before.maxz);
    EXPECT_TRUE(matrix_near(face_.head->gettransform(), kIdentity16, 0.0f));
}

TEST_F(SpeechChannel, EveryStepStartsAgainFromTheRestVertices) {
    auto script = script_of({{0, {1.0f, 1.0f}}});
    step(script.get(), 0.0f);
    step(script.get(), 40.0f);
    EXPECT_TRUE(vector_near(vert(0), {0.0f, 2.0f, 0.0f}, kTol)) << "not 4: the offset is not added twice";
}

TEST(SpeechFaceChecks, MorphVerticesOutsideTheNodesVerticesAreSkipped) {
    for (int32_t index : {kFaceVertices, -1, 1000000}) {
        SWworld world;
        const SpeechFace face = speech_face(world, true, index);
        auto script = script_of({{0, {1.0f}}});
        CTvx_MotionBVSpeech channel;
        channel.SetScript(script.get());
        channel.SetMesh(face.mesh);
        channel.SeekTime(0.0f);
        EXPECT_TRUE(vector_near(face.mesh->GetActualVert(0), {0.0f, 2.0f, 0.0f}, kTol)) << index;
        EXPECT_TRUE(vector_near(face.mesh->GetActualVert(1), {1.0f, 4.0f, 0.0f}, kTol)) << index;
        EXPECT_FLOAT_EQ(face.engine->GetBoundBox()->maxz, 0.0f) << "the skipped (9, 9, 9) widens nothing";
    }
}

// Rotations written out for column vectors: right-handed, by the angle in radians.
Mat16 rot_x(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1};
}
Mat16 rot_y(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};
}
Mat16 rot_z(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}
Mat16 mul(const Mat16& a, const Mat16& b) {
    Mat16 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[size_t(4 * i + j)] += a[size_t(4 * i + k)] * b[size_t(4 * k + j)];
    return r;
}

TEST_F(SpeechChannel, TheHeadTurnsByRzOfMinusH20TimesRxOfH19TimesRyOfH21) {
    const Mat16 start = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1};  // the head 5 along z
    face_.head->settransform(matrix_of(start));
    // h19 = 0.1, h20 = 0.2, h21 = 0 at sample 0; h19 = -0.3, h20 = 0, h21 = 0.4 at sample 1.
    auto script = script_of({{19, {0.1f, -0.3f}}, {20, {0.2f, 0.0f}}, {21, {0.0f, 0.4f}}});
    step(script.get(), 0.0f, true);
    const Mat16 first = mul(rot_z(-0.2f), rot_x(0.1f));
    EXPECT_TRUE(matrix_near(face_.head->gettransform(), mul(first, start), kTol));
    EXPECT_TRUE(matrix_near(face_.head->getglobalxform(), mul(first, start), kTol));
    EXPECT_TRUE(matrix_near(channel_.GetCurrentTransform(false), kIdentity16, 0.0f));
    EXPECT_TRUE(matrix_near(channel_.GetCurrentTransform(true), kIdentity16, 0.0f));
    // The next step replaces the first turn by the second: T2 = H2 × H1⁻¹ × T1 = H2 × T0, for
    // turns about different axes too.
    step(script.get(), 40.0f, true);
    const Mat16 second = mul(mul(rot_z(0.0f), rot_x(-0.3f)), rot_y(0.4f));
    const Mat16 after_second = mul(second, start);
    EXPECT_TRUE(matrix_near(face_.head->gettransform(), after_second, kTol));
    // The same sample again turns by H2⁻¹ × H2: nothing.
    channel_.SeekTime(41.0f);
    EXPECT_TRUE(matrix_near(face_.head->gettransform(), after_second, kTol));
    // A reset forgets the turn applied: the same sample turns the head by H2 once more.
    channel_.Reset(false);
    channel_.SeekTime(40.0f);
    EXPECT_TRUE(matrix_near(face_.head->gettransform(), mul(second, after_second), kTol));
}

TEST_F(SpeechChannel, SkinnedVerticesAreCarriedAlongTheirBone) {
    // Mesh 2 along x with a pivot 3 along z; the bone turned a quarter about z and 10 along y,
    // with a pivot 1 along x.
    face_.mesh->setglobalxform(matrix_of({1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    face_.mesh->setpivot(matrix_of({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 3, 0, 0, 0, 1}));
    face_.bone->setglobalxform(matrix_of({0, -1, 0, 0, 1, 0, 0, 10, 0, 0, 1, 0, 0, 0, 0, 1}));
    face_.bone->setpivot(matrix_of({1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    auto script = script_of({});
    step(script.get(), 0.0f, true);
    // (3, 0, 0): pivot of the mesh (3, 0, 3), the bone's pivot undone (2, 0, 3), the bone's turn
    // (0, 2, 3) and move (0, 12, 3), the mesh's place undone (-2, 12, 3).
    EXPECT_TRUE(vector_near(vert(3), {-2.0f, 12.0f, 3.0f}, kTol));
    EXPECT_TRUE(vector_near(vert(4), {-2.0f, 13.0f, 3.0f}, kTol));
    for (int32_t i : {0, 1, 2, 5}) EXPECT_TRUE(vector_near(vert(i), {float(i), 0, 0}, kTol)) << "no bone: " << i;
    EXPECT_FLOAT_EQ(box().minx, -2.0f);
    EXPECT_FLOAT_EQ(box().maxy, 13.0f);
    EXPECT_FLOAT_EQ(box().maxz, 3.0f);

    // A bone that is gone leaves its vertices at rest from then on.
    delete face_.bone;
    face_.bone = nullptr;
    channel_.SeekTime(10.0f);
    EXPECT_TRUE(vector_near(vert(3), {3.0f, 0.0f, 0.0f}, kTol));
}

TEST_F(SpeechChannel, InterleavedBonesEachCarryTheirOwnVertices) {
    // Vertex 3 on bone 7, vertex 4 on a second bone, vertex 5 on bone 7 again; the mesh in
    // place, each bone only moved: bone 7 by 10 along y, the second by 5 along z.
    auto* other = new SWmovable();
    other->setid(kFaceBoneId + 1);
    other->add(world_.getrootnode());
    CTvx_Skin* skin = face_.engine->GetSkin(false);
    skin->GetFirstSkinInfo(4)->bone = kFaceBoneId + 1;
    auto* info = new CTvx_SkinInfo();
    info->bone = kFaceBoneId;
    info->weight = 1.0f;
    info->single = 1;
    skin->AddSkinInfo(5, info);
    face_.bone->setglobalxform(matrix_of({1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1, 0, 0, 0, 0, 1}));
    other->setglobalxform(matrix_of({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1}));
    auto script = script_of({});
    step(script.get(), 0.0f, true);
    EXPECT_TRUE(vector_near(vert(3), {3.0f, 10.0f, 0.0f}, kTol));
    EXPECT_TRUE(vector_near(vert(4), {4.0f, 0.0f, 5.0f}, kTol));
    EXPECT_TRUE(vector_near(vert(5), {5.0f, 10.0f, 0.0f}, kTol));
}

TEST_F(SpeechChannel, WithoutAHeadNodeNoSkinningIsApplied) {
    face_.bone->setglobalxform(matrix_of({1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1, 0, 0, 0, 0, 1}));
    auto script = script_of({{19, {0.5f}}});
    step(script.get(), 0.0f, false);
    EXPECT_TRUE(vector_near(vert(3), {3.0f, 0.0f, 0.0f}, kTol));
    step(script.get(), 0.0f, true);
    EXPECT_TRUE(vector_near(vert(3), {3.0f, 10.0f, 0.0f}, kTol)) << "and with one it is";
}

TEST(SpeechFaceChecks, AFaceWithoutASkinGetsNoneAndItsHeadStays) {
    SWworld world;
    const SpeechFace face = speech_face(world, false);
    auto script = script_of({{19, {0.5f}}, {0, {1.0f}}});
    CTvx_MotionBVSpeech channel;
    channel.SetScript(script.get());
    channel.SetMesh(face.mesh);
    channel.SetHeadNode(face.head);
    channel.SeekTime(0.0f);
    EXPECT_EQ(face.engine->GetSkin(false), nullptr);
    EXPECT_TRUE(matrix_near(face.head->gettransform(), kIdentity16, 0.0f));
    EXPECT_TRUE(vector_near(face.mesh->GetActualVert(0), {0.0f, 2.0f, 0.0f}, kTol)) << "the morphs still apply";
}

TEST(SpeechFaceChecks, ChannelsWithoutAMeshOrWhoseLinksDiedDoNothing) {
    SWworld world;
    SpeechFace face = speech_face(world);
    auto script = script_of({{0, {1.0f}}});
    CTvx_MotionBVSpeech channel;
    channel.SeekTime(0.0f);  // nothing at all
    channel.SetScript(script.get());
    channel.SetMesh(face.mesh);
    channel.SetHeadNode(face.head);
    script.reset();
    EXPECT_EQ(channel.GetScript(), nullptr);
    channel.SeekTime(0.0f);
    EXPECT_TRUE(vector_near(face.mesh->GetActualVert(0), {0.0f, 0.0f, 0.0f}, kTol));
    delete face.head;
    EXPECT_EQ(channel.GetHeadNode(), nullptr);
    delete face.mesh;
    EXPECT_EQ(channel.GetMesh(), nullptr);
    channel.SeekTime(0.0f);
}

TEST(SpeechChannelRecord, ReadsTheScriptNameAndTheSharedRecords) {
    ByteWriter name;
    name.str("hello");
    ChannelBase base;
    base.loop = 1;
    const Bytes record = ChannelRecord().record(tvx::fourcc("7443"), name.bytes()).base(base).soundtrack("voice").end().bytes();
    CTvx_MotionBVSpeech c;
    ASSERT_TRUE(load_channel(&c, record));
    EXPECT_STREQ(c.GetScriptName(), "hello");
    EXPECT_TRUE(c.GetLoop());
    EXPECT_STREQ(c.GetSoundTrackName(), "voice");
    EXPECT_EQ(c.GetType(), 14);
    EXPECT_EQ(c.GetDuration(), 0.0f) << "the record sets no duration";
}

TEST(SpeechChannelRecord, ACloneTakesMeshHeadAndScriptButNotTheScriptName) {
    SWworld world;
    const SpeechFace face = speech_face(world);
    CTvx_BVSpeech script;
    CTvx_MotionBVSpeech c;
    c.SetScriptName("hello");
    c.SetScript(&script);
    c.SetMesh(face.mesh);
    c.SetHeadNode(face.head);
    c.SetLoop(true);
    std::unique_ptr<CTvx_MotionChannel> copy(c.Clone());
    auto* clone = dynamic_cast<CTvx_MotionBVSpeech*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetType(), 14);
    EXPECT_EQ(clone->GetMesh(), face.mesh);
    EXPECT_EQ(clone->GetHeadNode(), face.head);
    EXPECT_EQ(clone->GetScript(), &script);
    EXPECT_EQ(clone->GetScriptName(), nullptr);
    EXPECT_TRUE(clone->GetLoop());
}

}  // namespace
