// The peer's natives other than the start report: anti-aliasing settings, events and actions by
// name, the version, the last message, the frame count and the focus, each called through JNI as
// Java calls it, against the Java API world.
#include "support/javaworld/JavaWorld.h"

#include "interact/events/Event.h"
#include "plugin/player/Browser.h"
#include "plugin/player/HostWorld.h"
#include "support/world/JavaApiWorlds.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"

#include <cmath>
#include <limits>

namespace {

using namespace tvxtest;

// Checks that values and names passed from Java through JNI reach the player, and that its answers
// come back in the right Java type. The fixture starts one world per test and keeps its instance
// handle, which goes as first argument of the native calls. Most tests then compare the native's
// answer with the player's own state, or turn the host's loop until an effect shows. Handle 0
// stands for no instance and must give a fixed answer, not the running world's.
constexpr const char* kPeer = "com/tarvex/NNTarvexMain";

// The union member filled must match the letter in the JNI signature: i for I, l for an object or
// string.
jvalue I(jint v) { return jvalue{.i = v}; }
jvalue L(jobject v) { return jvalue{.l = v}; }

class PeerNatives : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(w.start(java_api_world()), 0);
        ASSERT_TRUE(w.until_loaded(10000));
        tarv = w.tarv();
        ASSERT_NE(tarv, 0);
    }

    jint get_mode(jint t) { return w.call(kPeer, "getAntiAliasing", "(I)I", {I(t)}).i; }
    double get_delay(jint t) { return w.call(kPeer, "getAntiAliasingDelay", "(I)D", {I(t)}).d; }
    // False also when the node is missing or not movable, so only a later true proves that the
    // node was found.
    bool tri_hidden() {
        auto* tri = dynamic_cast<SWmovable*>(w.world()->getrootnode()->findbyname("tri"));
        return tri && tri->gethidestatus();
    }

    JavaWorld w;
    // Declared after the world, so it is destroyed before it.
    JniFrame frame;
    jint tarv = 0;
};

TEST_F(PeerNatives, TheModeIsSixteenBitsSignExtended) {
    struct Case {
        jint set;
        jint got;
    };
    // Only the low 16 bits count, read as signed: 0xFFFE is 65534 - 65536 = -2, 0x10002 leaves 2,
    // and 0x7FFF8000 leaves 0x8000, which is -32768.
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{0, 0}, Case{0xFFFE, -2}, Case{0x10002, 2}, Case{-1, -1},
                          Case{0x7FFF8000, -32768}}) {
        SCOPED_TRACE(c.set);
        w.call(kPeer, "setAntiAliasing", "(II)V", {I(tarv), I(c.set)});
        EXPECT_EQ(get_mode(tarv), c.got);
        EXPECT_EQ(w.world()->windows().GetAntiAliasing(), int16_t(c.got));
    }
    // The instance still holds -32768 here, so 0 cannot be its mode.
    EXPECT_EQ(get_mode(0), 0);
}

TEST_F(PeerNatives, TheIdleTimeTakesEveryFiniteValueAndNoOther) {
    w.call(kPeer, "setAntiAliasingDelay", "(ID)V", {I(tarv), jvalue{.d = 250.5}});
    EXPECT_EQ(get_delay(tarv), 250.5);
    // Each refused value must leave the earlier 250.5 in place, not reset it.
    for (double refused : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
        w.call(kPeer, "setAntiAliasingDelay", "(ID)V", {I(tarv), jvalue{.d = refused}});
        EXPECT_EQ(get_delay(tarv), 250.5) << refused;
    }
    // Negative but finite, so it is stored as it is, without clamping to 0.
    w.call(kPeer, "setAntiAliasingDelay", "(ID)V", {I(tarv), jvalue{.d = -5.0}});
    EXPECT_EQ(get_delay(tarv), -5.0);
    EXPECT_EQ(w.world()->windows().GetAntiAliasingIdleTime(), -5.0);
    // Without an instance: the native's own answer.
    EXPECT_EQ(get_delay(0), 1000.0);
}

TEST_F(PeerNatives, EventsByName) {
    struct Case {
        const char* name;  // null for a null string
        jint status;
        bool triggers;
    };
    // Status and triggering are separate answers: Quiet has status 0 and still triggers, while an
    // unknown or null name gives -1 and false. Case does not matter in a name.
    for (const Case& c : {Case{"Click", 1, true}, Case{"click", 1, true}, Case{"Quiet", 0, true},
                          Case{"Nowhere", -1, false}, Case{nullptr, -1, false}}) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        jstring name = c.name ? jstring_of(c.name) : nullptr;
        EXPECT_EQ(w.call(kPeer, "getActionStatus", "(ILjava/lang/String;)I", {I(tarv), L(name)}).i, c.status);
        EXPECT_EQ(w.call(kPeer, "triggerEvent", "(ILjava/lang/String;)Z", {I(tarv), L(name)}).z != 0, c.triggers);
    }
    EXPECT_EQ(w.call(kPeer, "getActionStatus", "(ILjava/lang/String;)I", {I(0), L(jstring_of("Click"))}).i, -1);
}

TEST_F(PeerNatives, ATriggeredClickEventRunsItsActionInALaterFrame) {
    ASSERT_FALSE(tri_hidden());
    // True only says that the event was accepted; its effect is awaited by turning the loop.
    EXPECT_TRUE(w.call(kPeer, "triggerEvent", "(ILjava/lang/String;)Z", {I(tarv), L(jstring_of("Click"))}).z);
    EXPECT_TRUE(w.turn_until([&] { return tri_hidden(); }));
}

TEST_F(PeerNatives, AnActionWithTheNameOfANodeRunsAsIfThatNodeWereClicked) {
    ASSERT_FALSE(tri_hidden());
    const char* sig = "(ILjava/lang/String;Ljava/lang/String;)Z";
    struct Case {
        const char* name;
        const char* text;
    };
    // Each row spoils one argument: no name, no text, or a name that no event has beside a valid
    // node.
    for (const Case& c : {Case{nullptr, "tri"}, Case{"Click", nullptr}, Case{"Nowhere", "tri"}}) {
        jstring name = c.name ? jstring_of(c.name) : nullptr;
        jstring text = c.text ? jstring_of(c.text) : nullptr;
        EXPECT_FALSE(w.call(kPeer, "triggerAction", sig, {I(tarv), L(name), L(text)}).z);
    }
    // Gives a wrongly accepted action time to run; without these ticks the next check could pass
    // too early.
    ASSERT_TRUE(w.ticks(3));
    EXPECT_FALSE(tri_hidden());
    EXPECT_TRUE(w.call(kPeer, "triggerAction", sig, {I(tarv), L(jstring_of("Click")), L(jstring_of("tri"))}).z);
    EXPECT_TRUE(w.turn_until([&] { return tri_hidden(); }));
}

TEST_F(PeerNatives, VersionAndLastMessage) {
    const char* version_sig = "(I)Ljava/lang/String;";
    EXPECT_EQ(utf_of(static_cast<jstring>(w.call(kPeer, "getVersion", version_sig, {I(tarv)}).l)), "5.2");
    EXPECT_EQ(w.call(kPeer, "getVersion", version_sig, {I(0)}).l, nullptr);

    // Has to come before the message is sent, while null is still the answer.
    EXPECT_EQ(w.call(kPeer, "getLastMessage", version_sig, {I(tarv)}).l, nullptr) << "no message yet";
    // The engine's Latin-1 text reaches Java as the same characters.
    w.player()->SendMessageToHost("caf\xE9!");
    // The single Latin-1 byte E9 is U+00E9, which is the two bytes C3 A9 in UTF-8.
    EXPECT_EQ(utf_of(static_cast<jstring>(w.call(kPeer, "getLastMessage", version_sig, {I(tarv)}).l)), "caf\xC3\xA9!");
    EXPECT_EQ(w.call(kPeer, "getLastMessage", version_sig, {I(0)}).l, nullptr);
}

TEST_F(PeerNatives, TheFrameCountFollowsThePlayer) {
    const jint before = w.call(kPeer, "getFrame", "(I)I", {I(tarv)}).i;
    EXPECT_EQ(before, w.player()->GetFrame());
    // Waits for at least three more frames: from 10, until 13. A native that returned a stored
    // count would then differ from the player.
    ASSERT_TRUE(w.turn_until([&] { return w.player()->GetFrame() > before + 2; }));
    EXPECT_EQ(w.call(kPeer, "getFrame", "(I)I", {I(tarv)}).i, w.player()->GetFrame());
    EXPECT_EQ(w.call(kPeer, "getFrame", "(I)I", {I(0)}).i, 0);
}

TEST_F(PeerNatives, FocusIsAskedForWithoutHarm) {
    w.call(kPeer, "setFocus", "(I)V", {I(tarv)});
    w.call(kPeer, "setFocus", "(I)V", {I(0)});
    // Checks only that neither call left a Java exception and that the loop still turns, not where
    // the focus went.
    EXPECT_EQ(take_exception(), "");
    EXPECT_TRUE(w.ticks(2));
}

}  // namespace
