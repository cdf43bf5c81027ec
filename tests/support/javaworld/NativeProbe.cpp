// The probe's natives, stubs and host trampolines.
#include "support/javaworld/NativeProbe.h"

#include "platform/host/NativeBinder.h"
#include "plugin/player/HostWorld.h"
#include "plugin/java/NativeFrame.h"
#include "plugin/java/Natives.h"
#include "nodes/Node.h"
#include "support/javaworld/JavaWorld.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <mutex>
#include <new>
#include <stdexcept>

namespace tvxtest {
namespace probe {

// Guards g_kept, which the "keep" stub writes and probe_kept_block() reads, possibly on different
// threads.
std::mutex g_lock;
std::vector<uint32_t> g_kept;

// The echoes hand their argument straight back, one for each kind of value, so a difference seen
// from Java comes from the passing of arguments or results and not from the native.
jint Java_tvxtest_NativeProbe_echoI(JRIEnv*, jref, jint v) { return v; }
jbool Java_tvxtest_NativeProbe_echoZ(JRIEnv*, jref, jbool v) { return v; }
jshort Java_tvxtest_NativeProbe_echoS(JRIEnv*, jref, jshort v) { return v; }
jbyte Java_tvxtest_NativeProbe_echoB(JRIEnv*, jref, jbyte v) { return v; }
jfloat Java_tvxtest_NativeProbe_echoF(JRIEnv*, jref, jfloat v) { return v; }
jdouble Java_tvxtest_NativeProbe_echoD(JRIEnv*, jref, jdouble v) { return v; }
jref Java_tvxtest_NativeProbe_echoString(JRIEnv*, jref, jref v) { return v; }
jref Java_tvxtest_NativeProbe_echoObject(JRIEnv*, jref, jref v) { return v; }
jref Java_tvxtest_NativeProbe_echoInts(JRIEnv*, jref, jref v) { return v; }
jref Java_tvxtest_NativeProbe_echoBytes(JRIEnv*, jref, jref v) { return v; }
// The body is empty on purpose: what matters is the raw argument block, which its stub copies
// before this runs.
void Java_tvxtest_NativeProbe_keep(JRIEnv*, jref, jint, jbool, jshort, jbyte, jfloat, jdouble, jref, jref, jref, jref) {}
// Never returns: a negative value throws bad_alloc and any other a runtime_error, giving two kinds
// of C++ exception to send through the stub.
jint Java_tvxtest_NativeProbe_throwing(JRIEnv*, jref, jint v) {
    if (v < 0) throw std::bad_alloc();
    throw std::runtime_error("probe");
}
// The body exists, but g_rows gives this method a null stub, so a lookup by name finds no engine
// side for it.
jint Java_tvxtest_NativeProbe_missing(JRIEnv*, jref, jint v) { return v; }

// The number of threads inside stay(). With the two below it is atomic, since the test watches
// from another thread than the one that holds the frame.
std::atomic<int> g_holding{0};
std::atomic<bool> g_release{false};
std::atomic<int64_t> g_left_ns{0};

int64_t now_ns() {
    // The steady clock never runs backwards, so times taken on different threads of this process
    // can be compared.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

jint Java_tvxtest_NativeProbe_touch(JRIEnv*, jref, jint tarv) {
    tvx::plugin::natives::NativeFrame frame(tarv);
    if (!frame) return 0;
    // Reads the world, so that a world deleted under the frame shows in the sanitizer run.
    return frame.world()->getrootnode() && frame.world()->getrootnode()->getname() ? 1 : 0;
}

// Inside the frame for the time given, with the bracket or (linger) through the gate alone.
jint stay(jint tarv, jint ms, tvx::plugin::natives::NativeFrame::Bracket bracket) {
    tvx::plugin::natives::NativeFrame frame(tarv, bracket);
    if (!frame) return 0;
    // Counted only once the frame is open, so a non-zero probe_holding() tells the test that a
    // thread really is inside.
    ++g_holding;
    // A time of zero or more is slept in full; probe_release() does not cut it short. A negative
    // one polls the release flag every millisecond, and the flag stays set until the test clears
    // it.
    if (ms >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else {
        // Until the test releases it, ten seconds at most.
        for (int i = 0; i < 10000 && !g_release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Read while still in the frame, after the wait, so it shows whether the world lasted through
    // the hold.
    const bool named = frame.world()->getrootnode() && frame.world()->getrootnode()->getname();
    // The order matters: the frame is left first, then the time is stored, then the count drops. A
    // test that has seen the count return to zero therefore reads the time of this leaving.
    frame.leave();
    g_left_ns = now_ns();
    --g_holding;
    return named ? 1 : 0;
}

jint Java_tvxtest_NativeProbe_hold(JRIEnv*, jref, jint tarv, jint ms) {
    return stay(tarv, ms, tvx::plugin::natives::NativeFrame::kWithBracket);
}

jint Java_tvxtest_NativeProbe_linger(JRIEnv*, jref, jint tarv, jint ms) {
    return stay(tarv, ms, tvx::plugin::natives::NativeFrame::kNoBracket);
}

jint Java_tvxtest_NativeProbe_stepNow(JRIEnv*, jref, jint tarv) {
    tvx::plugin::natives::NativeFrame frame(tarv);
    if (!frame) return 0;
    // Asked before the step below, so it tells whether this thread was already stepping the world
    // when the native was called. The answer is 2 if so, 1 if not and 0 without a frame.
    const bool inside = frame.world()->steppingonthisthread();
    tvx::plugin::natives::StepWorldWithoutDrawing(frame);
    return inside ? 2 : 1;
}

jint Java_tvxtest_NativeProbe_rootHandle(JRIEnv*, jref, jint tarv) {
    tvx::plugin::natives::NativeFrame frame(tarv);
    if (!frame) return 0;
    return frame.handle(static_cast<SWnode*>(frame.world()->getrootnode()));
}

jint Java_tvxtest_NativeProbe_findNode(JRIEnv*, jref, jint tarv, jint node) {
    tvx::plugin::natives::NativeFrame frame(tarv);
    // A frame that does not open and a handle it does not know both give 0.
    return frame && frame.node(node) ? 1 : 0;
}

// The .def file is included three times, each time with another meaning of this macro, so the
// stubs, the engine rows and the host rows come from one list. This pass defines a row type and a
// stub for each native. The stub of "keep" copies the block's words, as many as its argument types
// take up, before run_stub reads them.
#define TVX_NATIVE(cls, method, sig, R, def, ...)                                                   \
    TVX_NATIVE_ROW_TYPE(cls, method, sig, R, def, __VA_ARGS__)                                      \
    void* Java_##cls##_##method##_stub(void* block, JRIEnv* env) {                                  \
        using Row = Row_##cls##_##method;                                                           \
        if (std::strcmp(#method, "keep") == 0 && block) {                                           \
            const auto* w = static_cast<const uint32_t*>(block);                                    \
            const std::lock_guard<std::mutex> guard(g_lock);                                        \
            g_kept.assign(w, w + tvx::platform::natives::words_of<__VA_ARGS__>());                  \
        }                                                                                           \
        return tvx::platform::natives::run_stub<Row, R>(block, env, Row::Args{});                   \
    }
#include "support/javaworld/probe_natives.def"
#undef TVX_NATIVE

// The engine side: the stubs by name; the row "missing" has none.
const tvx::plugin::natives::NativeRow g_rows[] = {
#define TVX_NATIVE(cls, method, sig, R, def, ...)                                                   \
    {Row_##cls##_##method::java_class.text, #method, sig, #method sig, "Java_" #cls "_" #method "_stub", \
     std::strcmp(#method, "missing") == 0 ? nullptr : &Java_##cls##_##method##_stub, double(def)},
#include "support/javaworld/probe_natives.def"
#undef TVX_NATIVE
};

// The host side: a trampoline per row.
const tvx::host::BinderRow g_binder_rows[] = {
#define TVX_NATIVE(cls, method, sig, R, def, ...)                                                   \
    {Row_##cls##_##method::java_class.text, #method, sig, "Java_" #cls "_" #method "_stub",         \
     reinterpret_cast<void*>(&tvx::host::Trampoline<Row_##cls##_##method, R, Row_##cls##_##method::Args>::call), \
     &Row_##cls##_##method::stub},
#include "support/javaworld/probe_natives.def"
#undef TVX_NATIVE
};

// Runs during static initialization. It stands below both tables because statics in one source
// file are initialized in order, and the rows must be filled in before they are handed over.
const bool g_registered = [] {
    tvx::host::add_native_rows(g_binder_rows);
    add_test_stubs(g_rows);
    return true;
}();

}  // namespace probe

// Returns a copy made under the lock. It holds the words of the latest "keep" call only and is
// empty before the first.
std::vector<uint32_t> probe_kept_block() {
    const std::lock_guard<std::mutex> guard(probe::g_lock);
    return probe::g_kept;
}

int probe_holding() { return probe::g_holding.load(); }
// Stays as set: pass false before the next open-ended hold, or that hold ends at once.
void probe_release(bool released) { probe::g_release = released; }
// Zero until a stay() has left its frame; compare it with probe_now_ns(), which reads the same
// clock.
int64_t probe_left_ns() { return probe::g_left_ns.load(); }
int64_t probe_now_ns() { return probe::now_ns(); }

// Takes the bare method name, such as "echoI". Null means either an unknown name or the row
// "missing".
tvx::platform::natives::NativeStub probe_stub(const char* method) {
    for (const tvx::plugin::natives::NativeRow& row : probe::g_rows)
        if (std::strcmp(row.method, method) == 0) return row.stub;
    return nullptr;
}

}  // namespace tvxtest
