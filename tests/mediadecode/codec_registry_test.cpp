// The world's codec registry: the table of its 20 codecs, the lookups, the typed targets and the
// way a record is handed to a codec and skipped past.
#include "anim/codecs/MotionCodecs.h"
#include "anim/blocks/MotExpBlock.h"
#include "anim/blocks/VertExpBlock.h"
#include "anim/codecs/VertexCodecs.h"
#include "fileformat/io/Bytes.h"
#include "mediadecode/Codec.h"
#include "media/Sound.h"
#include "media/SoundCodecs.h"
#include "scene/mesh/MeshCodecs.h"
#include "scene/mesh/MovableMesh.h"
#include "support/fileformat/MemoryReader.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string_view>

#include <cstring>
#include <string>

using namespace tvxtest;

namespace {

// Each instantiation has the same plain signature whatever C is, so the table below can hold the
// check as a function pointer. It accepts a class derived from C as well as C itself, and gives
// false for a null codec.
template <class C>
bool is(const SWcodec* c) {
    return dynamic_cast<const C*>(c) != nullptr;
}

// One row of the registry as the world registers it.
struct CodecRow {
    // The tag as text of at least four characters, because id_of copies exactly four bytes from
    // it. Among the rows, kind 1 holds the sound codecs, 2 motion, 3 vertex and 4 mesh.
    const char* id;
    uint8_t kind;
    bool (*is_class)(const SWcodec*);
    const char* name;
    const char* description;
    uint8_t flag;
    bool is_default;
};

// Row order is part of the expectation, since the first test walks this table and the registry's
// list in step. The five tarsound rows share one class and differ only by id, name and
// description. Kind 3 has two codecs named "None", so VSUC must stay ahead of VSUN for the name
// lookup to give VSUC. Each kind from 1 to 4 has one row marked as default.
const CodecRow kTable[] = {
    {"KSUN", 2, is<SWcodec_motion_uncompressed>, "None", "No compression", 0, false},
    {"KSPS", 2, is<SWcodec_motion_spline>, "Spline", "Cubic fitting keyframe compression", 0, false},
    {"KWVS", 2, is<SWcodec_motion_wavelet>, "Wavelet", "Wavelet keyframe compression", 1, true},
    {"VSUC", 3, is<SWcodec_vertex_uncompressed>, "None", "No compression", 0, false},
    {"VSUN", 3, is<SWcodec_vertex_uncompressednotable>, "None", "No compression, precomputed index table", 0, false},
    {"VSWV", 3, is<SWcodec_vertex_wavelet>, "Wavelet", "Wavelet compression", 1, true},
    {"VSWO", 3, is<SWcodec_vertex_waveletoptimized>, "Optimization", "Vertex path optimization, uncompressed", 1,
     false},
    {"VSCK", 3, is<SWcodec_vertex_cooked>, "Cooked", "No compression, does not need rematching", 0, false},
    {"7499", 1, is<SWcodec_sound_uncompressed>, "None", "No compression", 1, true},
    {"7498", 1, is<SWcodec_sound_wavelet>, "Wavelet", "Wavelet compression", 1, false},
    {"7496", 1, is<SWcodec_sound_tarsound>, "Tarsound ACS48", "Tarvex Tarsound ACS48", 1, false},
    {"7495", 1, is<SWcodec_sound_tarsound>, "Tarsound AC24", "Tarvex Tarsound AC24", 1, false},
    {"7494", 1, is<SWcodec_sound_tarsound>, "Tarsound ACS20", "Tarvex Tarsound ACS20", 1, false},
    {"7493", 1, is<SWcodec_sound_tarsound>, "Tarsound AC10", "Tarvex Tarsound AC10", 1, false},
    {"7492", 1, is<SWcodec_sound_tarsound>, "Tarsound AC8", "Tarvex Tarsound AC8", 1, false},
    {"7491", 1, is<SWcodec_sound_tarvoicert>, "Tarvoice RT24", "Tarvex Tarvoice RT24", 1, false},
    {"7490", 1, is<SWcodec_sound_tarvoicesc>, "Tarvoice SC36", "Tarvex Tarvoice SC36", 1, false},
    {"UMES", 4, is<SWcodec_mesh_uncompressed>, "None", "No compression", 1, true},
    {"IMES", 4, is<SWcodec_mesh_israeli>, "Rarude", "Rarude compression", 1, false},
    {"CMES", 4, is<SWcodec_mesh_clone>, "Clone", "Clone compression", 0, false},
};

// tvx::fourcc is called with a reference to a five-character array, the type of a literal such as
// "KSUN", which a const char* cannot bind to. The copy goes into a zeroed array of five, so the
// terminator is in place after the four characters.
uint32_t id_of(const char* s) {
    char four[5] = {};
    std::memcpy(four, s, 4);
    return tvx::fourcc(reinterpret_cast<const char(&)[5]>(four));
}

// googletest builds a new fixture for each test, so every test gets its own world. The world must
// stay declared before the reference, because members are initialised in declaration order and the
// reference is obtained from it.
class Registry : public ::testing::Test {
protected:
    SWworld world;
    SWcodecs& codecs = *world.getcodecs();
};

TEST_F(Registry, HoldsTheTwentyCodecsInRegistrationOrder) {
    const SWcodec* c = codecs.getfirstcodec();
    for (const CodecRow& row : kTable) {
        // Stops the test when the list is shorter than the table, before the null codec is
        // dereferenced below.
        ASSERT_NE(c, nullptr) << "missing " << row.id;
        SCOPED_TRACE(row.id);
        EXPECT_EQ(c->getid(), id_of(row.id));
        EXPECT_EQ(c->getkind(), row.kind);
        EXPECT_TRUE(row.is_class(c));
        EXPECT_STREQ(c->getname(), row.name);
        EXPECT_STREQ(c->getdescription(), row.description);
        EXPECT_EQ(c->getflag(), row.flag);
        EXPECT_EQ(c->isdefault(), row.is_default);
        c = static_cast<const SWcodec*>(c->next);
    }
    // After the last row the link must be null, which catches a codec registered beyond the table.
    EXPECT_EQ(c, nullptr) << "more than twenty codecs";
}

TEST_F(Registry, QualityValuesOfTheWaveletCodecs) {
    auto* motion = dynamic_cast<SWcodec_motion_wavelet*>(codecs.getcodecbyid(tvx::fourcc("KWVS")));
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->getquality(0), 100);
    EXPECT_EQ(motion->getquality(1), 100);
    auto* vw = dynamic_cast<SWcodec_vertex_wavelet*>(codecs.getcodecbyid(tvx::fourcc("VSWV")));
    auto* vo = dynamic_cast<SWcodec_vertex_waveletoptimized*>(codecs.getcodecbyid(tvx::fourcc("VSWO")));
    // Either cast gives null if the id is missing or belongs to another class, so both are checked
    // before use.
    ASSERT_TRUE(vw && vo);
    EXPECT_EQ(vw->getquality(), 100);
    EXPECT_EQ(vo->getquality(), 100);
}

TEST_F(Registry, EveryIdIsFoundAndTheBaseReadsNothing) {
    for (const CodecRow& row : kTable) {
        SWcodec* c = codecs.getcodecbyid(id_of(row.id));
        ASSERT_NE(c, nullptr) << row.id;
        EXPECT_EQ(c->getid(), id_of(row.id));
    }
    SWcodec base;
    // The base class gets neither a stream nor a target, so it has to answer false without
    // touching either.
    EXPECT_FALSE(base.Load(nullptr, SWcodecTarget{}));
    EXPECT_EQ(base.getkind(), 0);
    EXPECT_EQ(base.getflag(), 1);
    EXPECT_FALSE(base.isdefault());
    // These two are well-formed four-character tags, but no row of the table carries them, so the
    // lookup must give null.
    EXPECT_EQ(codecs.getcodecbyid(tvx::fourcc("END ")), nullptr);
    EXPECT_EQ(codecs.getcodecbyid(tvx::fourcc("KSTI")), nullptr);
}

struct DefaultCase {
    uint8_t kind;
    const char* id;  // null: none
};

TEST_F(Registry, OneDefaultPerKind) {
    // Kinds 0 and 5 lie just outside the range 1 to 4 that the table uses and must have no
    // default.
    const DefaultCase cases[] = {{0, nullptr}, {1, "7499"}, {2, "KWVS"}, {3, "VSWV"}, {4, "UMES"}, {5, nullptr}};
    for (const DefaultCase& c : cases) {
        // The result is compared by pointer with the id lookup, so both lookups must return the
        // same registered object, not merely an equal one. The kind is printed as an int because a
        // uint8_t would be streamed as a character.
        const SWcodec* got = codecs.getdefaultcodec(c.kind);
        if (!c.id)
            EXPECT_EQ(got, nullptr) << int(c.kind);
        else
            EXPECT_EQ(got, codecs.getcodecbyid(id_of(c.id))) << int(c.kind);
    }
}

struct NameCase {
    uint8_t kind;
    const char* name;
    const char* id;  // null: none
};

TEST_F(Registry, NamesCompareExactlyWithinTheirKindAndTheFirstMatchWins) {
    // "clone" fails on case alone, "Tarsound" is only a prefix of registered names, and "Clone"
    // exists but in kind 4, not kind 1. "None" in kind 3 matches both VSUC and VSUN and must give
    // VSUC, the earlier one. A null name finds nothing.
    const NameCase cases[] = {
        {4, "Clone", "CMES"}, {4, "clone", nullptr}, {1, "Clone", nullptr},  {1, "None", "7499"},
        {3, "None", "VSUC"},  {2, "None", "KSUN"},   {2, "Spline", "KSPS"},  {1, "Tarsound AC8", "7492"},
        {1, "Tarsound", nullptr}, {3, "Cooked", "VSCK"}, {0, "None", nullptr}, {4, nullptr, nullptr},
    };
    for (const NameCase& c : cases) {
        const SWcodec* got = codecs.getcodecbyname(c.kind, c.name);
        // Building a std::string from a null pointer is undefined, so the null name is replaced by
        // text first.
        const std::string label = std::to_string(c.kind) + "/" + (c.name ? c.name : "(null)");
        if (!c.id)
            EXPECT_EQ(got, nullptr) << label;
        else
            EXPECT_EQ(got, codecs.getcodecbyid(id_of(c.id))) << label;
    }
}

// A codec handed a target of another kind, or no target, reads nothing and answers false.
TEST_F(Registry, CodecsRefuseTargetsOfAnotherKind) {
    int wrong = 0;
    // For the sound and vertex codecs one of these targets is of their own kind but holds a null
    // object, so that case must be refused too.
    const SWcodecTarget foreign[] = {SWcodecTarget{}, SWcodecTarget::of<CTvx_Sound>(nullptr),
                                     SWcodecTarget::of<CTvx_VertExpBlock>(nullptr)};
    for (SWcodec* c = codecs.getfirstcodec(); c; c = static_cast<SWcodec*>(c->next))
        for (const SWcodecTarget& t : foreign) {
            // A fresh reader with eight bytes for every attempt, so a position of 0 shows that
            // this codec consumed nothing although data was available.
            MemoryReader r(ByteWriter().i32(7).i32(8).bytes());
            if (c->Load(&r.hunk, t)) ++wrong;
            EXPECT_EQ(r.hunk.GetPosition(), 0);
        }
    EXPECT_EQ(wrong, 0);
}

TEST(CodecTarget, AnswersOnlyItsOwnKind) {
    CTvx_MotExpBlock block;
    const SWcodecTarget t = SWcodecTarget::of(&block);
    EXPECT_EQ(t.as<CTvx_MotExpBlock>(), &block);
    EXPECT_EQ(t.as<CTvx_Sound>(), nullptr);
    EXPECT_EQ(t.as<CTvx_VertExpBlock>(), nullptr);
    EXPECT_EQ(t.as<CTvx_MovableMesh>(), nullptr);
    // A class with several bases comes back as the object it was made from.
    CTvx_MovableMesh mesh(static_cast<tvx::scene::MeshDrawer*>(nullptr));
    // The subobjects of a class with several bases can sit at different addresses, so the target
    // must give back the address of the whole mesh and not that of one base.
    EXPECT_EQ(SWcodecTarget::of(&mesh).as<CTvx_MovableMesh>(), &mesh);
    EXPECT_EQ(SWcodecTarget::of(&mesh).as<CTvx_MotExpBlock>(), nullptr);
}

// Records as the block loaders meet them: a tag, a size word, the payload.
Bytes record(const char (&t)[5], std::span<const uint8_t> payload) {
    ByteWriter w;
    w.tag(t).block(payload);
    return w.take();
}

TEST_F(Registry, LoadfilterSkipsABodilessCodecsRecordWhole) {
    // A sound record while the sound codecs read nothing: the view skips it, so the parent stands
    // exactly at the next record, with no error.
    ByteWriter w;
    // The payload is three words, 12 bytes, and the END tag behind it marks where the parent must
    // stand afterwards.
    w.raw(record("7496", ByteWriter().i32(1).i32(2).i32(3).bytes()));
    w.tag("END ");
    MemoryReader r(w.bytes());
    const uint32_t t = r.hunk.PeekType();
    // True here means that a codec owns the tag, not that anything was loaded: the sound target is
    // null, and the codec's own Load answers false for it.
    EXPECT_TRUE(codecs.loadfilter(t, &r.hunk, SWcodecTarget::of<CTvx_Sound>(nullptr)));
    EXPECT_EQ(r.hunk.IsError(), 0);
    // Tag, size word and payload: 4 + 4 + 12 = 20.
    EXPECT_EQ(r.hunk.GetPosition(), 4 + 4 + 12);
    EXPECT_EQ(r.hunk.PeekType(), tvx::fourcc("END "));
}

TEST_F(Registry, LoadfilterLeavesUnknownTagsAndEndLookedAhead) {
    for (const char* t : {"END ", "KSTI", "ZZZZ"}) {
        ByteWriter w;
        w.raw(std::string_view(t, 4)).i32(0);
        MemoryReader r(w.bytes());
        const uint32_t tag = r.hunk.PeekType();
        // Taken after the peek, so the test does not depend on whether looking ahead moves the
        // position.
        const int32_t at = r.hunk.GetPosition();
        EXPECT_FALSE(codecs.loadfilter(tag, &r.hunk, SWcodecTarget{})) << t;
        EXPECT_EQ(r.hunk.GetPosition(), at) << t;
        // The tag can still be peeked after the refusal, so the caller can go on to handle it
        // itself.
        EXPECT_EQ(r.hunk.PeekType(), tag) << t << " stays looked-ahead";
    }
}

}  // namespace
