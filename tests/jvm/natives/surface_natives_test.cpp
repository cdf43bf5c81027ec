// The drawing-surface natives called from Java in a running world: sizes and arrays bounded,
// hostile coordinates, stale contexts and surfaces, fonts on the host's X server, and text drawn
// from the GUI thread at once and from Java threads through the mailbox that the ticks serve.
#include "support/javaworld/JavaWorld.h"

#include "plugin/player/Browser.h"
#include "plugin/player/HostWorld.h"
#include "plugin/java/engine/JavaEngine.h"
#include "plugin/java/engine/JavaHandles.h"
#include "plugin/Limits.h"
#include "plugin/java/engine/NSJavaMachine.h"
#include "plugin/java/TextMailbox.h"
#include "render/surface/Graphics.h"
#include "render/surface/Surface.h"
#include "support/world/JavaWorlds.h"
#include "support/nodes/NodeWorlds.h"

#include <atomic>
#include <chrono>
#include <algorithm>
#include <climits>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace tvxtest;
using namespace std::chrono_literals;

constexpr const char* kGfx = "com/tarvex/SurfaceGfx";

jvalue I(jint v) {
    jvalue x{};
    x.i = v;
    return x;
}
jvalue L(jobject o) {
    jvalue x{};
    x.l = o;
    return x;
}

tvx::plugin::TextMailbox& mailbox() { return tvx::plugin::TheTextMailbox(); }

CJavaEngine* engine_of(JavaWorld& w) {
    return w.player() ? dynamic_cast<CJavaEngine*>(w.player()->GetJavaEngine()) : nullptr;
}

// Tells the test's drawing probe (tvxtest/DrawParams) which context to draw into, and where.
void set_draw_params(jint tarv, jint g, jint x, jint y) {
    JNIEnv* env = jenv();
    jclass params = env->FindClass("tvxtest/DrawParams");
    ASSERT_NE(params, nullptr);
    env->SetStaticIntField(params, env->GetStaticFieldID(params, "tarv", "I"), tarv);
    env->SetStaticIntField(params, env->GetStaticFieldID(params, "graphics", "I"), g);
    env->SetStaticIntField(params, env->GetStaticFieldID(params, "x", "I"), x);
    env->SetStaticIntField(params, env->GetStaticFieldID(params, "y", "I"), y);
    env->DeleteLocalRef(params);
}

class SurfaceNatives : public ::testing::Test {
protected:
    void SetUp() override {
        mailbox().reopen();
        ASSERT_EQ(w.start(world()), 0);
        ASSERT_TRUE(ready());
        tarv = w.tarv();
        ASSERT_NE(tarv, 0);
    }
    virtual Bytes world() { return node_world(); }
    virtual bool ready() { return w.until_loaded(10000); }

    jint ci(const char* method, const char* sig, std::initializer_list<jvalue> args) {
        const jint r = w.call(kGfx, method, sig, args).i;
        EXPECT_EQ(take_exception(), "") << method;
        return r;
    }
    bool cz(const char* method, const char* sig, std::initializer_list<jvalue> args) {
        const bool r = w.call(kGfx, method, sig, args).z != 0;
        EXPECT_EQ(take_exception(), "") << method;
        return r;
    }
    void cv(const char* method, const char* sig, std::initializer_list<jvalue> args) {
        w.call(kGfx, method, sig, args);
        EXPECT_EQ(take_exception(), "") << method;
    }
    void draw4(const char* method, jint g, jint a, jint b, jint c, jint d) {
        cv(method, "(IIIIII)V", {I(tarv), I(g), I(a), I(b), I(c), I(d)});
    }

    jint add_surface(jint width, jint height) { return ci("addSurface", "(III)I", {I(tarv), I(width), I(height)}); }
    jint graphics_on(jint surface) { return ci("getGraphics", "(II)I", {I(tarv), I(surface)}); }
    SWsurface* surface(jint h) { return FindJavaSurface(uint32_t(h), w.world()); }
    SWgraphics* graphics(jint h) { return FindJavaGraphics(uint32_t(h), w.world()); }

    // getContent's answer; `null` tells a null array from an empty one.
    std::vector<int32_t> content(jint s, bool* null = nullptr) {
        const JniFrame frame;
        auto array = static_cast<jintArray>(w.call(kGfx, "getContent", "(II)[I", {I(tarv), I(s)}).l);
        EXPECT_EQ(take_exception(), "");
        if (null) *null = array == nullptr;
        if (!array) return {};
        std::vector<int32_t> out(size_t(jenv()->GetArrayLength(array)));
        jenv()->GetIntArrayRegion(array, 0, jsize(out.size()), reinterpret_cast<jint*>(out.data()));
        return out;
    }
    bool set_content(jint s, const std::vector<int32_t>& pixels) {
        const JniFrame frame;
        jintArray a = jenv()->NewIntArray(jsize(pixels.size()));
        jenv()->SetIntArrayRegion(a, 0, jsize(pixels.size()), reinterpret_cast<const jint*>(pixels.data()));
        return cz("setContent", "(IIII[I)Z", {I(tarv), I(s), I(99), I(99), L(a)});
    }
    // Pixels of the surface that are not 0 (the colour of a fresh surface) in the rectangle.
    int ink(jint s, int x0 = 0, int y0 = 0, int x1 = INT_MAX, int y1 = INT_MAX) {
        SWsurface* p = surface(s);
        if (!p) return -1;
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, p->getheight()); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, p->getwidth()); ++x)
                if (p->getpixels()[y * p->getwidth() + x] != 0) ++n;
        return n;
    }
    void draw_string(jint g, const char* text, jint x, jint y) {
        const JniFrame frame;
        cv("drawString", "(IILjava/lang/String;II)V",
           {I(tarv), I(g), L(text ? jstring_of(text) : nullptr), I(x), I(y)});
    }
    void set_font(jint g, const char* family, jint style, jint size) {
        const JniFrame frame;
        cv("setFont", "(IILjava/lang/String;II)V", {I(tarv), I(g), L(jstring_of(family)), I(style), I(size)});
    }

    JavaWorld w;
    jint tarv = 0;
};

// ---- surfaces ----

TEST_F(SurfaceNatives, SurfacesAreMadeOnlyInTheSizesJavaMayAskFor) {
    struct Case {
        jint w, h;
        bool made;
    };
    const Case cases[] = {{4, 2, true},  {1, 1, true},      {0, 5, false},       {5, 0, false},
                          {-1, 3, false}, {4097, 1, false}, {1, 4097, false},    {INT_MAX, INT_MAX, false}};
    for (const Case& c : cases) {
        const jint s = add_surface(c.w, c.h);
        EXPECT_EQ(s != 0, c.made) << c.w << " x " << c.h;
        if (s) {
            ASSERT_NE(surface(s), nullptr);
            EXPECT_EQ(surface(s)->getwidth(), c.w);
            EXPECT_EQ(content(s).size(), size_t(c.w) * size_t(c.h));
        }
    }
}

// Each surface and context is native memory that Java's own heap limit does not count: a Java
// loop may not grow it without bound. All surfaces of a world together hold at most the pixels
// of four of the largest, and one surface at most a fixed number of contexts.
TEST_F(SurfaceNatives, SurfacesAndContextsJavaMakesAreBoundedInNumber) {
    constexpr jint kSide = tvx::plugin::kMaxJavaSurfaceSide;
    static_assert(tvx::plugin::kMaxJavaSurfacePixels == int64_t(4) * kSide * kSide);
    jint large[4] = {};
    for (jint& s : large) {
        s = add_surface(kSide, kSide);
        ASSERT_NE(s, 0);
    }
    // The room is used up: neither another large one nor the smallest is made.
    EXPECT_EQ(add_surface(kSide, kSide), 0);
    EXPECT_EQ(add_surface(1, 1), 0);
    // One given back makes room for as many pixels again, and not one more.
    cv("delSurface", "(II)V", {I(tarv), I(large[0])});
    const jint half = add_surface(kSide, kSide / 2);
    EXPECT_NE(half, 0);
    EXPECT_NE(add_surface(kSide, kSide / 2), 0);
    EXPECT_EQ(add_surface(1, 1), 0);
    for (int i = 1; i < 4; ++i) cv("delSurface", "(II)V", {I(tarv), I(large[i])});

    const jint s = add_surface(2, 2);
    ASSERT_NE(s, 0);
    std::vector<jint> contexts;
    for (int i = 0; i < tvx::plugin::kMaxJavaGraphicsPerSurface; ++i) {
        contexts.push_back(graphics_on(s));
        ASSERT_NE(contexts.back(), 0) << i;
    }
    EXPECT_EQ(graphics_on(s), 0);
    EXPECT_EQ(surface(s)->getgraphicslist()->getnumelements(), tvx::plugin::kMaxJavaGraphicsPerSurface);
    // One deleted, one more can be had.
    EXPECT_EQ(ci("delGraphics", "(II)I", {I(tarv), I(contexts.front())}), 1);
    EXPECT_NE(graphics_on(s), 0);
    EXPECT_EQ(graphics_on(s), 0);
}

TEST_F(SurfaceNatives, ContentIsTakenOnlyFromAnArrayCoveringTheSurface) {
    const jint s = add_surface(4, 2);
    ASSERT_NE(s, 0);
    const std::vector<int32_t> eight = {1, 2, 3, 4, 5, 6, 7, -8};
    EXPECT_FALSE(set_content(s, std::vector<int32_t>(eight.begin(), eight.begin() + 7)));
    EXPECT_EQ(content(s), std::vector<int32_t>(8, 0));
    EXPECT_TRUE(set_content(s, eight));
    EXPECT_EQ(content(s), eight);
    std::vector<int32_t> longer(20, 9);
    EXPECT_TRUE(set_content(s, longer));
    EXPECT_EQ(content(s), std::vector<int32_t>(8, 9));
    EXPECT_FALSE(cz("setContent", "(IIII[I)Z", {I(tarv), I(s), I(4), I(2), L(nullptr)}));
    EXPECT_FALSE(set_content(0, eight));
}

TEST_F(SurfaceNatives, DeletedSurfacesAndContextsAreNeverReachedAgain) {
    const jint s = add_surface(8, 8);
    const jint g = graphics_on(s);
    ASSERT_NE(g, 0);
    EXPECT_EQ(ci("delGraphics", "(II)I", {I(tarv), I(g)}), 1);
    EXPECT_EQ(ci("delGraphics", "(II)I", {I(tarv), I(g)}), 0);
    EXPECT_EQ(ci("delGraphics", "(II)I", {I(tarv), I(0)}), 0);
    draw4("fillRect", g, 0, 0, 8, 8);
    EXPECT_EQ(ink(s), 0);

    const jint g2 = graphics_on(s);
    cv("delSurface", "(II)V", {I(tarv), I(s)});
    bool null = false;
    EXPECT_TRUE(content(s, &null).empty());
    EXPECT_TRUE(null);
    // The surface took its contexts with it.
    EXPECT_EQ(graphics(g2), nullptr);
    draw4("fillRect", g2, 0, 0, 8, 8);
    EXPECT_EQ(ci("getGraphics", "(II)I", {I(tarv), I(s)}), 0);
    // Handles of one kind are not the other.
    const jint s3 = add_surface(2, 2);
    const jint g3 = graphics_on(s3);
    EXPECT_EQ(ci("getGraphics", "(II)I", {I(tarv), I(g3)}), 0);
    draw4("fillRect", s3, 0, 0, 2, 2);
    EXPECT_EQ(ink(s3), 0);
    EXPECT_FALSE(cz("drawImage", "(IIIII)Z", {I(tarv), I(g3), I(g3), I(0), I(0)}));
    EXPECT_FALSE(cz("drawImage", "(IIIII)Z", {I(tarv), I(0), I(s3), I(0), I(0)}));
    EXPECT_TRUE(cz("drawImage", "(IIIII)Z", {I(tarv), I(g3), I(s3), I(0), I(0)}));
}

TEST_F(SurfaceNatives, DrawingFollowsTheRulesAndHostileCoordinatesStayOnTheSurface) {
    const jint s = add_surface(12, 10);
    const jint g = graphics_on(s);
    cv("setColor", "(IIIII)V", {I(tarv), I(g), I(256 + 10), I(-236), I(542)});
    EXPECT_EQ(graphics(g)->getcolor(), 0xFF0A141Eu);
    draw4("drawRect", g, 5, 5, 0, 0);  // four lines of length 0: the one pixel
    EXPECT_EQ(ink(s), 1);
    EXPECT_EQ(ink(s, 5, 5, 6, 6), 1);
    // Sums past the 32-bit range are clamped: what lies on the surface is drawn, nothing else.
    struct Edge {
        const char* what;
        jint x, y, w, h;
        int ink;  // pixels drawn besides the one above
    };
    const Edge edges[] = {
        {"all at the maximum", INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0},
        {"all at the minimum", INT_MIN, INT_MIN, INT_MIN, INT_MIN, 0},
        {"right of the surface", INT_MAX - 1, 0, 10, 10, 0},
        // From (0, INT_MAX) up to y = -1: its left side crosses the surface's whole column 0.
        {"the left side crosses the surface", 0, INT_MAX, INT_MAX, INT_MIN, 10},
    };
    for (const Edge& e : edges) {
        draw4("drawRect", g, e.x, e.y, e.w, e.h);
        draw4("fillRect", g, e.x, e.y, e.w, e.h);
        draw4("drawLine", g, e.x, e.y, e.w, e.h);
        draw4("clipRect", g, e.x, e.y, e.w, e.h);
        draw4("fillRect", g, 0, 0, 12, 10);  // clipped away, or to an empty clip
        EXPECT_EQ(ink(s), 1 + e.ink) << e.what;
        draw4("setClip", g, 0, 0, 12, 10);
        std::fill(surface(s)->getpixels(), surface(s)->getpixels() + 120, 0u);
        draw4("drawRect", g, 5, 5, 0, 0);
    }
    draw4("fillRect", g, -10, 1, INT_MAX, 1);  // the whole row 1
    EXPECT_EQ(ink(s, 0, 1, 12, 2), 12);
    draw4("setClip", g, 0, 0, 2, 2);
    draw4("fillRect", g, 0, 0, 12, 10);
    EXPECT_EQ(ink(s, 0, 0, 12, 1), 2);
}

TEST_F(SurfaceNatives, PolylinesStopAtTheShorterArrayAndNeedTwoPoints) {
    const jint s = add_surface(12, 10);
    const jint g = graphics_on(s);
    const JniFrame frame;
    auto ints = [](std::initializer_list<jint> v) {
        jintArray a = jenv()->NewIntArray(jsize(v.size()));
        jenv()->SetIntArrayRegion(a, 0, jsize(v.size()), v.begin());
        return a;
    };
    jintArray xs = ints({1, 5, 5, 9}), ys = ints({1, 1, 4});
    const char* sig = "(II[I[II)V";
    cv("drawPolyline", sig, {I(tarv), I(g), L(xs), L(ys), I(1)});
    cv("drawPolyline", sig, {I(tarv), I(g), L(xs), L(ys), I(-5)});
    cv("drawPolyline", sig, {I(tarv), I(g), L(nullptr), L(ys), I(3)});
    EXPECT_EQ(ink(s), 0);
    // n of 3: (1, 1)-(5, 1) and (5, 1)-(5, 4), a line's end not drawn: x 1 to 4 of row 1, then
    // rows 1 to 3 of column 5.
    cv("drawPolyline", sig, {I(tarv), I(g), L(xs), L(ys), I(3)});
    EXPECT_EQ(ink(s), 7);
    EXPECT_EQ(ink(s, 1, 1, 6, 2), 5);
    EXPECT_EQ(ink(s, 5, 2, 6, 4), 2);
    // A count past both arrays draws no more than the three points of the shorter one.
    cv("drawPolyline", sig, {I(tarv), I(g), L(xs), L(ys), I(INT_MAX)});
    EXPECT_EQ(ink(s), 7);
    EXPECT_EQ(ink(s, 6, 0, 12, 10), 0);
}

TEST_F(SurfaceNatives, FontsTakeTheirStyleAndSizeCutAndANullFamilyChangesNothing) {
    const jint s = add_surface(64, 20);
    const jint g = graphics_on(s);
    set_font(g, "fixed", 0x102, 65536 + 13);
    EXPECT_STREQ(graphics(g)->getfamily(), "fixed");
    EXPECT_EQ(graphics(g)->getstyle(), 2);
    EXPECT_EQ(graphics(g)->getsize(), 13);
    cv("setFont", "(IILjava/lang/String;II)V", {I(tarv), I(g), L(nullptr), I(0), I(20)});
    EXPECT_EQ(graphics(g)->getsize(), 13);
}

// ---- text ----

// Text drawn on the GUI thread shows at once; whether it shows at all depends on the fonts of the
// server: with none of the family or its fallback the text is silently not drawn.
TEST_F(SurfaceNatives, TextOnTheGuiThreadIsDrawnAtOnceWithoutTheMailbox) {
    // Whatever the environment of the latest event call: none yet (as during init or start), or
    // another one. No tick is turned here: a post would wait for ever.
    const uintptr_t saved = magic_env.load();
    for (const uintptr_t env : {uintptr_t(0), uintptr_t(0x1234)}) {
        magic_env.store(env);
        const jint s = add_surface(64, 20);
        const jint g = graphics_on(s);
        set_font(g, "fixed", 0, 12);
        draw_string(g, "Init", 2, 14);
        EXPECT_EQ(ink(s) > 0, graphics(g)->getfontloaded()) << env;
        EXPECT_EQ(mailbox().magic_pending_foo_1.load(), 0);
    }
    magic_env.store(saved);
    for (const char* family : {"fixed", "helvetica", "no such family"}) {
        const jint s = add_surface(64, 20);
        const jint g = graphics_on(s);
        set_font(g, family, 0, 12);
        draw_string(g, "Hello", 2, 14);
        EXPECT_EQ(mailbox().magic_pending_foo_1.load(), 0);
        const bool loaded = graphics(g)->getfontloaded();
        EXPECT_EQ(ink(s) > 0, loaded) << family;
        if (std::string(family) == "fixed") {
            EXPECT_TRUE(loaded) << "the server has the base fonts";
        }
        // Null text, and text wider than a context draws, draw nothing.
        const int before = ink(s);
        draw_string(g, nullptr, 2, 14);
        draw_string(g, std::string(2000, 'W').c_str(), 0, 14);
        EXPECT_EQ(ink(s), before) << family;
    }
}

// Runs fn on a thread of its own attached to the runtime, and turns the host's loop until it ends.
template <class F>
bool on_java_thread(JavaWorld& w, F&& fn, int limit_ms = 10000) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        {
            const JniFrame frame;
            fn();
        }
        done = true;
    });
    const bool ok = w.turn_until([&] { return done.load(); }, limit_ms);
    t.join();
    return ok;
}

class TextMailboxNatives : public SurfaceNatives {
protected:
    Bytes world() override { return java_start_world("tvxtest\\Starter"); }
    void SetUp() override {
        SurfaceNatives::SetUp();
        ASSERT_TRUE(w.turn_until([&] { return w.player() && w.player()->IsStarted(); }, 10000));
        s = add_surface(64, 40);
        g = graphics_on(s);
        ASSERT_NE(g, 0);
        set_font(g, "fixed", 0, 12);
        // What the text shows as on this server: drawn once on the GUI thread.
        draw_string(g, "Probe", 0, 12);
        text_shows = ink(s) > 0;
        FillBlank();
    }
    void FillBlank() { std::fill(surface(s)->getpixels(), surface(s)->getpixels() + 64 * 40, 0u); }
    void draw_from_thread(const char* text, jint x, jint y) {
        const JniFrame frame;
        w.call(kGfx, "drawString", "(IILjava/lang/String;II)V", {I(tarv), I(g), L(jstring_of(text)), I(x), I(y)});
        EXPECT_EQ(take_exception(), "");
    }
    bool slot_free() { return mailbox().magic_pending_foo_1.load() == 0 && mailbox().magic_pending_1.load() == 0; }

    // Holds the world's bracket on a thread of its own until released.
    class Holder {
    public:
        explicit Holder(TvxPWorld* world) : thread_([this, world] {
            world->getviewobjcontrol();
            held_ = true;
            while (!release_) std::this_thread::sleep_for(1ms);
            if (job_) job_();
            world->releaseviewobjcontrol();
        }) {
            while (!held_) std::this_thread::sleep_for(1ms);
        }
        // Runs the job inside the bracket, then releases it.
        void release(std::function<void()> job = {}) {
            job_ = std::move(job);
            release_ = true;
            if (thread_.joinable()) thread_.join();
        }
        ~Holder() { release(); }

    private:
        std::atomic<bool> held_{false};
        std::atomic<bool> release_{false};
        std::function<void()> job_;
        std::thread thread_;
    };

    jint s = 0;
    jint g = 0;
    bool text_shows = false;
};

TEST_F(TextMailboxNatives, TwoJavaThreadsPostingAtOnceAreBothDrawnByTicks) {
    std::atomic<int> done{0};
    std::thread a([&] {
        draw_from_thread("One", 0, 12);
        ++done;
    });
    std::thread b([&] {
        draw_from_thread("Two", 0, 32);
        ++done;
    });
    EXPECT_TRUE(w.turn_until([&] { return done.load() == 2; }, 10000));
    a.join();
    b.join();
    EXPECT_EQ(ink(s, 0, 0, 64, 20) > 0, text_shows);
    EXPECT_EQ(ink(s, 0, 20, 64, 40) > 0, text_shows);
    EXPECT_TRUE(slot_free());
}

TEST_F(TextMailboxNatives, TextFromAnEventCallIsDrawnAtOnce) {
    ASSERT_NO_FATAL_FAILURE(set_draw_params(tarv, g, 0, 12));
    CJavaEngine* engine = engine_of(w);
    ASSERT_NE(engine, nullptr);
    engine->ExecuteJavaEvent("com/tarvex/DrawProbe", "draw", "Event");
    EXPECT_EQ(take_exception(), "");
    EXPECT_EQ(ink(s) > 0, text_shows);
    EXPECT_TRUE(slot_free());
}

TEST_F(TextMailboxNatives, APostWhileJavaHoldsTheBracketIsDrawnOnceItIsReleased) {
    Holder holder(w.world());
    std::atomic<bool> done{false};
    std::thread poster([&] {
        draw_from_thread("Held", 0, 12);
        done = true;
    });
    // The ticks go on, skipping the world, and keep the post for later.
    ASSERT_TRUE(w.turn_until([&] { return mailbox().magic_pending_1.load() == 1; }, 5000));
    EXPECT_TRUE(w.ticks(3));
    EXPECT_FALSE(done.load());
    EXPECT_EQ(ink(s), 0);
    holder.release();
    EXPECT_TRUE(w.turn_until([&] { return done.load(); }, 5000));
    poster.join();
    EXPECT_EQ(ink(s) > 0, text_shows);
    EXPECT_TRUE(slot_free());
}

// A Java thread inside a native that runs a world step holds the world's bracket while the step's
// Java event handlers run on it. Text such a handler draws can never be served by a tick (the
// tick needs that bracket), so it is dropped at once instead of waiting for ever with the bracket
// and the gate held.
TEST_F(TextMailboxNatives, TextFromAJavaThreadThatHoldsTheBracketIsDroppedNotWaitedFor) {
    ASSERT_NO_FATAL_FAILURE(set_draw_params(tarv, g, 0, 12));
    CJavaEngine* engine = engine_of(w);
    ASSERT_NE(engine, nullptr);
    TvxPWorld* world = w.world();
    std::atomic<bool> done{false};
    std::thread stepper([&] {
        {
            const JniFrame frame;
            // What a native's world step does on its Java thread: the bracket, then an event.
            world->getviewobjcontrol();
            engine->ExecuteJavaEvent("com/tarvex/DrawProbe", "draw", "Event");
            world->releaseviewobjcontrol();
        }
        done = true;
    });
    const bool finished = w.turn_until([&] { return done.load(); }, 3000);
    if (!finished) {
        // Let the stuck poster go, so that the test ends.
        mailbox().quit();
        w.turn_until([&] { return done.load(); }, 5000);
        mailbox().reopen();
    }
    stepper.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(ink(s), 0);
    EXPECT_TRUE(slot_free());
    // The ticks serve posts again afterwards.
    EXPECT_TRUE(on_java_thread(w, [&] { draw_from_thread("After", 0, 12); }));
    EXPECT_EQ(ink(s) > 0, text_shows);
}

TEST_F(TextMailboxNatives, AContextDeletedBetweenPostAndTickDropsThePost) {
    Holder holder(w.world());
    std::atomic<bool> done{false};
    std::thread poster([&] {
        draw_from_thread("Gone", 0, 12);
        done = true;
    });
    ASSERT_TRUE(w.turn_until([&] { return mailbox().magic_pending_1.load() == 1; }, 5000));
    // Deleted inside the bracket, as delGraphics on another Java thread would.
    holder.release([&] { surface(s)->deletegraphics(graphics(g)); });
    EXPECT_TRUE(w.turn_until([&] { return done.load(); }, 5000));
    poster.join();
    EXPECT_EQ(ink(s), 0);
    EXPECT_TRUE(slot_free());
}

TEST_F(TextMailboxNatives, QuitLetsAWaitingPosterGoWithoutDrawing) {
    Holder holder(w.world());
    std::atomic<bool> done{false};
    std::thread poster([&] {
        draw_from_thread("Quit", 0, 12);
        done = true;
    });
    ASSERT_TRUE(w.turn_until([&] { return mailbox().magic_pending_1.load() == 1; }, 5000));
    mailbox().quit();
    EXPECT_TRUE(w.turn_until([&] { return done.load(); }, 5000));
    poster.join();
    holder.release();
    mailbox().reopen();
    EXPECT_TRUE(w.ticks(3));
    EXPECT_EQ(ink(s), 0);
    EXPECT_TRUE(slot_free());
    // While quit is set nothing is posted at all.
    mailbox().quit();
    EXPECT_TRUE(on_java_thread(w, [&] { draw_from_thread("Never", 0, 12); }));
    mailbox().reopen();
    EXPECT_EQ(ink(s), 0);
}

TEST_F(TextMailboxNatives, ThePluginsLastInstanceGoingLetsPostersGo) {
    Holder holder(w.world());
    std::atomic<bool> done{false};
    std::thread poster([&] {
        draw_from_thread("Last", 0, 12);
        done = true;
    });
    ASSERT_TRUE(w.turn_until([&] { return mailbox().magic_pending_1.load() == 1; }, 5000));
    holder.release();
    mailbox().instance_gone();  // as the destruction of the last instance does
    for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(2ms);
    poster.join();
    EXPECT_TRUE(done.load());
    mailbox().instance_created();
    EXPECT_FALSE(mailbox().quitting());
}

class StartDrawing : public SurfaceNatives {
protected:
    Bytes world() override { return java_start_world("com\\tarvex\\DrawProbe"); }
    // The start waits at the latch: the world is ready once Java is starting.
    bool ready() override {
        return w.turn_until(
            [&] {
                CJavaEngine* engine = engine_of(w);
                return engine && engine->GetState() == kJavaStarting;
            },
            10000);
    }
    void SetUp() override {
        latch("close");
        SurfaceNatives::SetUp();
    }
    void TearDown() override { latch("open"); }
    static void latch(const char* what) {
        JNIEnv* env = jenv();
        jclass c = env->FindClass("tvxtest/Latch");
        ASSERT_NE(c, nullptr);
        env->CallStaticVoidMethod(c, env->GetStaticMethodID(c, what, "()V"));
        EXPECT_EQ(take_exception(), "");
        env->DeleteLocalRef(c);
    }
};

TEST_F(StartDrawing, TextDrawnWhileJavaStartsIsServedByTheTicksAndTheStartCompletes) {
    const jint s = add_surface(64, 20);
    const jint g = graphics_on(s);
    set_font(g, "fixed", 0, 12);
    draw_string(g, "Probe", 0, 12);
    const bool text_shows = ink(s) > 0;
    std::fill(surface(s)->getpixels(), surface(s)->getpixels() + 64 * 20, 0u);
    ASSERT_NO_FATAL_FAILURE(set_draw_params(tarv, g, 0, 12));
    latch("open");
    ASSERT_TRUE(w.turn_until([&] { return w.player() && w.player()->IsStarted(); }, 10000));
    EXPECT_EQ(ink(s) > 0, text_shows);
    EXPECT_EQ(mailbox().magic_pending_foo_1.load(), 0);
}

}  // namespace
