// The native gate and the world bracket with Java threads calling in a loop: the instance's
// destruction, a forgotten instance's deletion and a replacing stream wait for the natives inside;
// a native that holds the bracket over several ticks makes them skip their world work while the
// viewer keeps ticking; natives that Java calls inside a world event on the viewer's thread find
// the bracket their own and run no step inside the step.
#include "support/javaworld/JavaWorld.h"
#include "support/javaworld/NativeProbe.h"

#include "plugin/player/Browser.h"
#include "plugin/browser/PluginEntry.h"
#include "support/world/PointerWorld.h"
#include "support/world/StreamWorlds.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace tvxtest;

constexpr const char* kProbe = "tvxtest/NativeProbe";

jint probe(JavaWorld& w, const char* method, jint tarv, std::optional<jint> more = std::nullopt) {
    const JniFrame frame;
    const jvalue r = more ? w.call(kProbe, method, "(II)I", {jvalue{.i = tarv}, jvalue{.i = *more}})
                          : w.call(kProbe, method, "(I)I", {jvalue{.i = tarv}});
    EXPECT_EQ(take_exception(), "");
    return r.i;
}

// Java threads that call touch in a loop until stopped, counting what they were answered.
class Callers {
public:
    Callers(JavaWorld& w, jint tarv, int count) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this, &w, tarv] {
                while (!stop_) (probe(w, "touch", tarv) == 1 ? reached : refused)++;
            });
    }
    ~Callers() { stop(); }
    // Waits until a call was answered, up to `ms`: on a loaded machine the threads may take a
    // while to reach their first call.
    bool until_reached(int ms) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (reached == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return reached > 0;
    }
    void stop() {
        stop_ = true;
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }
    std::atomic<int> reached{0}, refused{0};

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// A thread inside hold (with the bracket) or linger (through the gate alone) for the time given,
// or until released; made once the native is inside its frame.
class Holder {
public:
    Holder(JavaWorld& w, jint tarv, int ms, const char* method = "linger")
        : thread_((probe_release(false), [this, &w, tarv, ms, method] { answer = probe(w, method, tarv, ms); })) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (probe_holding() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Holder() {
        probe_release(true);
        join();
    }
    // Lets the native leave after the time given, from a thread of its own, so that the caller
    // may block meanwhile.
    void release_after(int ms) {
        releaser_ = std::thread([ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            probe_release(true);
        });
    }
    void join() {
        if (releaser_.joinable()) releaser_.join();
        if (thread_.joinable()) thread_.join();
    }
    std::atomic<int> answer{-1};

private:
    std::thread thread_;
    std::thread releaser_;
};

// Lines of the host's log that start with the prefix.
int log_count(JavaWorld& w, const char* prefix) {
    int n = 0;
    for (const std::string& line : w.log()) n += line.rfind(prefix, 0) == 0;
    return n;
}

class GateAndBracket : public ::testing::Test {
protected:
    void start(const Bytes& world) {
        ASSERT_EQ(w.start(world), 0);
        ASSERT_TRUE(w.until_loaded(10000));
        tarv = w.tarv();
        ASSERT_NE(w.find_class(kProbe), nullptr);  // the class space, before any thread uses it
        ASSERT_EQ(probe(w, "touch", tarv), 1);
    }
    JavaWorld w;
    jint tarv = 0;
};

TEST_F(GateAndBracket, DestroyingTheInstanceWaitsForTheNativesInside) {
    start(scene_stream_world());
    Callers callers(w, tarv, 2);
    ASSERT_TRUE(callers.until_reached(10000));
    Holder holder(w, tarv, -1);
    ASSERT_EQ(probe_holding(), 1);
    // The browser's call, made here so that its span is known exactly; the native leaves only
    // after it has begun.
    const int64_t asked = probe_now_ns();
    holder.release_after(100);
    EXPECT_EQ(NPP_Destroy(w.host().instance(), nullptr), NPErr_None);
    const int64_t destroyed = probe_now_ns();
    EXPECT_GT(probe_left_ns(), asked) << "the native was still inside when the destruction began";
    EXPECT_LE(probe_left_ns(), destroyed) << "the destruction waited for it to leave";
    holder.join();
    EXPECT_EQ(holder.answer, 1) << "the world stayed whole while the native was inside";
    EXPECT_EQ(probe(w, "touch", tarv), 0);
    callers.stop();
    EXPECT_GT(callers.reached, 0);
}

TEST_F(GateAndBracket, AForgottenInstancesDeletionWaitsForTheNativesInside) {
    start(scene_stream_world());
    Callers callers(w, tarv, 2);
    Holder holder(w, tarv, -1);
    ASSERT_EQ(probe_holding(), 1);
    tvx::plugin::ForgetInstance(w.host().instance());
    EXPECT_EQ(probe(w, "touch", tarv), 0) << "a forgotten instance is reached no more";
    ASSERT_EQ(tvx::plugin::ParkedInstanceCount(), 1);
    const int64_t asked = probe_now_ns();
    holder.release_after(100);
    EXPECT_EQ(NPP_Destroy(w.host().instance(), nullptr), NPErr_None);  // deletes the forgotten instance
    const int64_t deleted = probe_now_ns();
    EXPECT_EQ(tvx::plugin::ParkedInstanceCount(), 0);
    EXPECT_GT(probe_left_ns(), asked);
    EXPECT_LE(probe_left_ns(), deleted) << "the deletion waited for the native to leave";
    holder.join();
    EXPECT_EQ(holder.answer, 1);
    callers.stop();
}

TEST_F(GateAndBracket, AReplacingStreamWaitsForTheNativesAndTheHandleReachesTheNewWorld) {
    start(scene_stream_world());
    const jint old_root = probe(w, "rootHandle", tarv);
    ASSERT_NE(old_root, 0);
    EXPECT_EQ(probe(w, "findNode", tarv, old_root), 1);
    Callers callers(w, tarv, 2);
    ASSERT_TRUE(callers.until_reached(10000));
    {
        Holder holder(w, tarv, -1);
        ASSERT_EQ(probe_holding(), 1);
        const int64_t opened = probe_now_ns();
        w.instance()->OpenTarvex(("file://" + w.folder() + "world.zo").c_str());
        holder.release_after(150);
        // The host logs the new stream once the plug-in has taken it, with the new player made.
        ASSERT_TRUE(w.turn_until([&] { return log_count(w, "newstream ") == 2; }, 10000));
        EXPECT_GT(probe_left_ns(), opened) << "the native left after the request";
        EXPECT_LE(probe_left_ns(), probe_now_ns()) << "the old player went only after the native left";
        // The new player may take the old one's address: the second stream's end tells.
        ASSERT_TRUE(w.turn_until([&] { return log_count(w, "destroystream ") == 2; }, 10000));
        holder.join();
        EXPECT_EQ(holder.answer, 1);
    }
    ASSERT_TRUE(w.until_loaded(10000));
    EXPECT_EQ(probe(w, "touch", tarv), 1) << "the instance handle reaches the new player";
    EXPECT_EQ(probe(w, "findNode", tarv, old_root), 0) << "a handle of the old world names nothing";
    const jint new_root = probe(w, "rootHandle", tarv);
    EXPECT_NE(new_root, 0);
    EXPECT_NE(new_root, old_root);
    callers.stop();
    EXPECT_GT(callers.reached, 0);
}

TEST_F(GateAndBracket, ANativeHoldingTheBracketMakesTheTicksSkipWhileTheViewerKeepsTicking) {
    start(scene_stream_world());
    const uint64_t skipped = w.instance()->GetSkippedTicks();
    Holder holder(w, tarv, 500, "hold");
    const uint64_t ticks = w.host().ticks();
    const auto since = std::chrono::steady_clock::now();
    w.turn_until([&] { return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(350); }, 2000);
    const bool still_holding = probe_holding() == 1;
    const uint64_t ticked = w.host().ticks() - ticks, skips = w.instance()->GetSkippedTicks() - skipped;
    holder.join();
    ASSERT_TRUE(still_holding);
    // Each skipping tick waits 50 ms at most: some six of them fit in the time.
    EXPECT_GE(ticked, 3u);
    EXPECT_GE(skips, 3u);
    EXPECT_LE(skips, ticked);
    const uint64_t after = w.instance()->GetSkippedTicks();
    EXPECT_TRUE(w.ticks(5));
    EXPECT_EQ(w.instance()->GetSkippedTicks(), after) << "with the bracket free no tick skips";
}

TEST_F(GateAndBracket, NativesCalledInsideAWorldEventOnTheViewersThreadRunNoStepInsideTheStep) {
    start(pointer_world());
    ASSERT_TRUE(w.turn_until([&] { return w.player()->IsStarted(); }, 10000));
    // Outside the world's step, from a Java thread, the step native runs a whole step.
    jint outside = 0;
    std::thread([&] { outside = probe(w, "stepNow", tarv); }).join();
    EXPECT_EQ(outside, 1);
    JNIEnv* env = jenv();
    jclass shared = env->FindClass("tvxtest/Shared");
    ASSERT_NE(shared, nullptr);
    env->SetStaticIntField(shared, env->GetStaticFieldID(shared, "tarv", "I"), tarv);
    jfieldID result = env->GetStaticFieldID(shared, "result", "I");
    env->SetStaticIntField(shared, result, 0);
    ASSERT_TRUE(w.player()->TriggerEvent("Manual"));
    EXPECT_TRUE(w.turn_until([&] { return env->GetStaticIntField(shared, result) != 0; }, 10000));
    // touch reached the world (1), and the step native only derived the transforms (2).
    EXPECT_EQ(env->GetStaticIntField(shared, result), 12);
    env->DeleteLocalRef(shared);
}

}  // namespace
