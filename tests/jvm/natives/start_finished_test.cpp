// The world's Java start completed by Java's report: startFinished from a Java thread, and the
// reports that must change nothing (engine 0, a stale, foreign or wrong-kind engine handle, an
// instance handle that reaches no player).
#include "support/javaworld/JavaWorld.h"

#include "plugin/player/Browser.h"
#include "plugin/player/HostWorld.h"
#include "plugin/java/engine/JavaHandles.h"
#include "plugin/java/engine/NSJavaMachine.h"
#include "support/world/JavaWorlds.h"

#include <thread>

namespace {

using namespace tvxtest;

constexpr const char* kPeer = "com/tarvex/NNTarvexMain";

void latch(const char* what) {
    JNIEnv* env = jenv();
    jclass c = env->FindClass("tvxtest/Latch");
    ASSERT_NE(c, nullptr);
    env->CallStaticVoidMethod(c, env->GetStaticMethodID(c, what, "()V"));
    EXPECT_EQ(take_exception(), "");
    env->DeleteLocalRef(c);
}

// Opens the latch when the test ends, so that the held start class's thread finishes.
struct OpenLatchAtEnd {
    ~OpenLatchAtEnd() { latch("open"); }
};

// Calls startFinished on a thread of its own, as the peer's start thread does.
void report_from_java_thread(JavaWorld& w, jint tarv, jint engine, bool ok) {
    std::thread t([&] {
        JniFrame frame;
        w.call(kPeer, "startFinished", "(IIZ)V", {jvalue{.i = tarv}, jvalue{.i = engine}, jvalue{.z = jboolean(ok)}});
        EXPECT_EQ(take_exception(), "");
    });
    t.join();
}

CJavaEngine* engine_of(JavaWorld& w) { return w.player() ? dynamic_cast<CJavaEngine*>(w.player()->GetJavaEngine()) : nullptr; }

// Starts a world whose start class is `start_class` and turns it until its engine is starting;
// null, with a failure, when it does not get there.
CNSJavaEngine* starting_engine(JavaWorld& w, const char* start_class) {
    if (w.start(java_start_world(start_class)) != 0) {
        ADD_FAILURE() << "the world did not start";
        return nullptr;
    }
    if (!w.turn_until([&] { return engine_of(w) && engine_of(w)->GetState() == kJavaStarting; }, 10000)) {
        ADD_FAILURE() << "the engine did not begin starting";
        return nullptr;
    }
    return dynamic_cast<CNSJavaEngine*>(engine_of(w));
}

TEST(StartFinished, TheStartClassReportingFromItsThreadLetsTheWorldStart) {
    JavaWorld w;
    ASSERT_EQ(w.start(java_start_world("tvxtest\\Starter")), 0);
    ASSERT_TRUE(w.turn_until([&] { return w.player() && w.player()->IsStarted(); }, 10000));
    ASSERT_NE(engine_of(w), nullptr);
    EXPECT_EQ(engine_of(w)->GetState(), kJavaRunning);
}

TEST(StartFinished, OnlyTheEnginesOwnHandleThroughItsOwnInstanceCompletesAPendingStart) {
    latch("close");
    JavaWorld w;
    // Opened before the instance goes, so that the start class's thread ends by itself.
    const OpenLatchAtEnd open_at_end;
    auto* engine = starting_engine(w, "tvxtest\\HeldStarter");
    ASSERT_NE(engine, nullptr);
    const jint own = jint(engine->GetHandle());
    ASSERT_NE(own, 0);
    const jint tarv = w.tarv();
    ASSERT_NE(tarv, 0);

    // Handles that name something else: made in the table as another instance's engine, as a
    // node, and one given back.
    int other_world = 0;
    const jint foreign = jint(JavaHandles().issue(static_cast<CJavaEngine*>(engine), kJavaHandleEngine, &other_world));
    const jint wrong_kind = jint(JavaHandles().issue(static_cast<CJavaEngine*>(engine), kJavaHandleNode,
                                                     static_cast<const SWworld*>(w.world())));
    const jint stale = jint(JavaHandles().issue(static_cast<CJavaEngine*>(engine), kJavaHandleEngine,
                                                static_cast<const SWworld*>(w.world())));
    JavaHandles().release(uint32_t(stale));
    struct Case {
        const char* label;
        jint tarv;
        jint engine;
    };
    const Case cases[] = {
        {"engine 0", tarv, 0},
        {"engine 1", tarv, 1},
        {"foreign engine", tarv, foreign},
        {"node handle", tarv, wrong_kind},
        {"stale engine", tarv, stale},
        {"made-up engine", tarv, own ^ 0x5A5A5},
        {"instance 0", 0, own},
        {"instance 1", 1, own},
        {"made-up instance", tarv ^ 0x3C000, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        report_from_java_thread(w, c.tarv, c.engine, true);
        w.ticks(4);
        EXPECT_EQ(engine->GetState(), kJavaStarting);
        EXPECT_EQ(w.player()->GetPendingStates() & RvxStateReadyToRun, 0u);
        EXPECT_FALSE(w.player()->IsStarted());
    }
    JavaHandles().release(uint32_t(foreign));
    JavaHandles().release(uint32_t(wrong_kind));

    report_from_java_thread(w, tarv, own, true);
    EXPECT_EQ(engine->GetState(), kJavaRunning);
    EXPECT_TRUE(w.turn_until([&] { return w.player()->IsStarted(); }, 10000));
}

TEST(StartFinished, AFailedStartLeavesTheEngineDeadAndTheWorldStarts) {
    latch("close");
    JavaWorld w;
    // Opened before the instance goes, so that the start class's thread ends by itself.
    const OpenLatchAtEnd open_at_end;
    auto* engine = starting_engine(w, "tvxtest\\HeldStarter");
    ASSERT_NE(engine, nullptr);
    report_from_java_thread(w, w.tarv(), jint(engine->GetHandle()), false);
    EXPECT_EQ(engine->GetState(), kJavaDead);
    EXPECT_TRUE(w.turn_until([&] { return w.player()->IsStarted(); }, 10000));
}

}  // namespace
