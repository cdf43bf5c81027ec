// Worlds whose key frames, key info, vertex tables and Java class images claim gigabytes load
// within the world's budget, fast, with the status a world of the same shape and honest sizes
// gets; and worlds below the pools keep their keys, classes and tracks, charged while they live.
#include "anim/blocks/VertExpBlock.h"
#include "nodes/MeshNode.h"
#include "nodes/Motion.h"
#include "nodes/Movable.h"
#include "nodes/VertexAnim.h"
#include "scene/Limits.h"
#include "scene/Object.h"
#include "scene/WorldBudget.h"
#include "support/BuildKind.h"
#include "support/world/ClickableWorld.h"
#include "support/anim/HostileAnimWorlds.h"
#include "support/world/HostileLoad.h"
#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/MemoryReader.h"
#include "support/OutputCapture.h"
#include "support/anim/VertexFixtures.h"
#include "support/anim/VertexRecords.h"
#include "world/core/World.h"
#include "world/resources/JavaClass.h"
#include "fileformat/records/HunkFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

using namespace tvxtest;
using Pool = tvx::scene::WorldBudget::Pool;

namespace {

// What a world of a few dozen bytes may take to load: a few milliseconds on an idle machine, and
// still well under this on one shared with several builds.
constexpr double kSeconds = 1.0;

struct Loaded {
    std::unique_ptr<SWworld> world = std::make_unique<SWworld>();
    int32_t status = 0;
    double seconds = 0;
    std::string said;
};

Loaded load(const Bytes& file) {
    Loaded l;
    OutputCapture out(OutputCapture::kStdout);
    const auto start = std::chrono::steady_clock::now();
    l.status = load_as_front_end(*l.world, file);
    l.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    l.said = out.take();
    return l;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

SWmovable* motion_node(SWworld& world) {
    return dynamic_cast<SWmovable*>(world.getrootnode()->findbyname(kHostileMotionNodeName));
}

struct HostileCase {
    const char* label;
    Bytes hostile;
    Bytes same_shape;     // the same records claiming sizes the data could back
    const char* refusal;  // what the one refusal line names; none when nothing is charged
};

std::vector<HostileCase> hostile_cases() {
    return {
        {"JavaClassClaiming2e9InAnEndingLzBlock", java_class_world(2000000000u, 16), java_class_world(64, 16), nullptr},
        {"VertexTableOf5e8WordsInAnEndingLzBlock", vertex_table_world(500000000, 4), vertex_table_world(8, 4), nullptr},
        {"VertexDeflateOf1_9e9BytesInAnEndingLzBlock", vertex_deflate_world(1900000000u, 8), vertex_deflate_world(64, 8),
         nullptr},
        {"ThirtyMotionsOf2e20KeysOverEmptyDeflateBlocks", keyframe_world(30, 1 << 20), keyframe_world(30, 4),
         "key frames"},
        {"KeyInfoOf8MRunsInAnRle8LzBlock", keyinfo_runs_world(int64_t(1) << 23), keyinfo_runs_world(4), nullptr},
    };
}

TEST(HostileAnimWorlds, EachLoadsWithinTheBudgetWithTheStatusOfItsHonestShape) {
    for (const HostileCase& c : hostile_cases()) {
        SCOPED_TRACE(c.label);
        const Loaded hostile = load(c.hostile);
        const Loaded honest = load(c.same_shape);
        EXPECT_EQ(hostile.status, honest.status);
        const auto budget = hostile.world->getbudget();
        ASSERT_NE(budget, nullptr);
        EXPECT_LE(budget->Used(Pool::kMemory), budget->Limit(Pool::kMemory));
        // Well under a second in the release build; an unoptimised or sanitizer build on a machine
        // shared with other work says nothing about time. A world that fills the pool with keys
        // costs what an honest world of as many keys costs (a million allocations, whose pages a
        // loaded machine is slow to hand out), measured alongside it.
        if (kOptimised && !kAddressSanitizer) {
            const double allowed = c.refusal ? 2 * load(keyframe_world(1, 1 << 20)).seconds + 0.25 : kSeconds;
            EXPECT_LT(hostile.seconds, allowed);
        }
        if (c.refusal) {
            EXPECT_EQ(count_of(hostile.said, c.refusal), 1u) << hostile.said;
            EXPECT_TRUE(budget->RefusedAny());
        }
        EXPECT_EQ(count_of(honest.said, "budget"), 0u) << honest.said;
    }
}

// Under a 512 MiB address-space limit as well: none of them may run out of memory.
TEST(HostileAnimWorlds, EachLoadPeaksBelow256MiBInAChildProcess) {
    if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory and quarantine are not the viewer's";
    for (const HostileFixture& f : hostile_anim_fixtures()) {
        // A thousand motions: the many records' keys are refused one by one, which takes seconds
        // in an unoptimised build.
        if (!kOptimised && f.name == "keyframes_2^20_x1000") continue;
        const ChildLoad r = load_in_child(f.file, 512);
        // A world whose data ends inside a record loads with a read error (exit 2); nothing may
        // end it otherwise.
        EXPECT_TRUE(r.exited_ok || r.failure == "exit 2") << f.name << ": " << r.failure;
        // The time is the in-process test's to judge: a child forked from a test that has built
        // every fixture starts from a busy heap.
        EXPECT_LT(r.peak_kib, uint64_t(256) * 1024) << f.name;
        std::printf("%-22s %7zu bytes %7.3f s %8.1f MiB peak\n", f.name.c_str(), f.file.size(), r.seconds,
                    double(r.peak_kib) / 1024.0);
    }
}

// Motions of 2^20 keys: the first fits the 192 MiB pool (a key costs well under 192 bytes), the
// second does not and is left without keys; the load goes on with its status.
TEST(HostileAnimWorlds, MotionsPastThePoolAreLeftWithoutKeys) {
    const Loaded l = load(keyframe_world(3, 1 << 20));
    EXPECT_EQ(l.status, 0);
    SWmovable* node = motion_node(*l.world);
    ASSERT_NE(node, nullptr);
    static_assert(sizeof(SWmotionkey) + 16 < tvx::scene::kWorldMemoryBytes / (1 << 20));
    const SWmotion* first = node->getmotion("m0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getnumkeys(), 1 << 20);
    for (const char* name : {"m1", "m2"}) {
        const SWmotion* m = node->getmotion(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->getnumkeys(), 0) << name;
    }
    EXPECT_EQ(count_of(l.said, "key frames passed its memory budget; motions left out have no keys"), 1u) << l.said;
}

TEST(HonestAnimWorlds, KeysAndClassesBelowThePoolsLoadAndAreGivenBackWithTheWorld) {
    Loaded motions = load(keyframe_world(2, 1000));
    EXPECT_EQ(motions.status, 0);
    SWmovable* node = motion_node(*motions.world);
    ASSERT_NE(node, nullptr);
    for (const char* name : {"m0", "m1"}) {
        const SWmotion* m = node->getmotion(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->getnumkeys(), 1000) << name;
        EXPECT_EQ(m->getlastkey()->frame, 999u) << name;
    }
    const auto budget = motions.world->getbudget();
    EXPECT_GE(budget->Used(Pool::kMemory), uint64_t(2000) * sizeof(SWmotionkey));
    EXPECT_FALSE(budget->RefusedAny());
    motions.world.reset();
    EXPECT_EQ(budget->Used(Pool::kMemory), 0u);

    Loaded classes = load(java_class_world(16, 16));
    EXPECT_EQ(classes.status, 0);
    auto* c = static_cast<SWjavaclassnode*>(classes.world->getjavaclasses()->getfirst());
    while (c && c->issystem()) c = c->getnext();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->getname(), "A");
    ASSERT_EQ(c->getsize(), 16u);
    EXPECT_EQ(c->getimage()[15], 0xCA);
    const auto class_budget = classes.world->getbudget();
    EXPECT_GE(class_budget->Used(Pool::kMemory), 16u);
    classes.world.reset();
    EXPECT_EQ(class_budget->Used(Pool::kMemory), 0u);
}

TEST(HonestAnimWorlds, AClassPastThePoolIsLeftOutAndTheNextOneLoads) {
    Loaded l;
    l.world->getobj()->SetBudget(std::make_shared<tvx::scene::WorldBudget>(64, 1, 1));
    // Two classes in one block: 100 bytes do not fit a pool of 64, 16 do.
    const JavaClassEntry entries[] = {{"Big", Bytes(100, 1)}, {"Small", Bytes(16, 2)}};
    SizedRecord record(smjc_payload(std::nullopt, entries));
    bool loaded = false;
    std::string said;
    {
        OutputCapture out(OutputCapture::kStdout);
        loaded = l.world->LoadJavaClasses(&record.record);
        said = out.take();
    }
    EXPECT_TRUE(loaded);
    std::vector<std::string> names;
    for (auto* c = static_cast<SWjavaclassnode*>(l.world->getjavaclasses()->getfirst()); c; c = c->getnext())
        if (!c->issystem()) names.push_back(c->getname());
    EXPECT_EQ(names, std::vector<std::string>{"Small"});
    EXPECT_EQ(count_of(said, "Java classes passed its memory budget"), 1u) << said;
}

// A vertex store is charged while it lives; one past the pool leaves its mesh at rest.
TEST(HonestAnimWorlds, VertexFramesAreChargedWhileTheStoreLivesAndLeftOutPastThePool) {
    struct Case {
        const char* label;
        uint64_t pool;
        bool kept;
    };
    for (const Case& c : {Case{"Below", 1 << 20, true}, Case{"Past", 64, false}}) {
        SCOPED_TRACE(c.label);
        SWworld world;
        const auto budget = std::make_shared<tvx::scene::WorldBudget>(c.pool, 1, 1);
        world.getobj()->SetBudget(budget);
        const CTvx_Vector rest[] = {CTvx_Vector(0, 0, 0), CTvx_Vector(1, 0, 0)};
        SWmeshnode* mesh = mesh_node(world, "cloth", rest);
        CTvx_VertExpBlock block;
        block.SetWorld(&world.animruntime());
        // Two vertices, three frames of cooked positions.
        std::vector<float> floats;
        for (int f = 0; f < 3; ++f)
            for (int v = 0; v < 2; ++v) floats.insert(floats.end(), {float(v), float(f), 0.0f});
        ByteWriter w;
        w.block(VertexBlock().record("VSCK", {"cloth", {2, 3}, floats}).end().bytes());
        MemoryReader reader(w.bytes());
        CTvx_HunkFile hunk(&reader.hunk);
        bool loaded = false;
        std::string said;
        {
            OutputCapture out(OutputCapture::kStdout);
            loaded = block.Load(&hunk);
            said = out.take();
        }
        EXPECT_TRUE(loaded);
        if (c.kept) {
            ASSERT_NE(mesh->getvertexanim(), nullptr);
            EXPECT_EQ((*mesh->getvertexanim()->getvlist())[2][1].y, 2.0f);
            EXPECT_GE(budget->Used(Pool::kMemory), uint64_t(6) * sizeof(CTvx_Vector));
            mesh->setvertexanim(nullptr);
            // What stays is the mesh node's loaded copy of its two vertices.
            EXPECT_EQ(budget->Used(Pool::kMemory), uint64_t(2) * sizeof(CTvx_Vector));
        } else {
            EXPECT_EQ(mesh->getvertexanim(), nullptr);
            EXPECT_EQ(count_of(said, "vertex tracks passed its memory budget"), 1u) << said;
            EXPECT_EQ(budget->Used(Pool::kMemory), uint64_t(2) * sizeof(CTvx_Vector));
        }
    }
}

}  // namespace
