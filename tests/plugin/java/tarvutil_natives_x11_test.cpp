// The engine utilities' natives that take no Java object, called as the binding calls them, on
// the plug-in's own code running in the host browser with the utilities' test world: moves and
// turns at once and over time with their completion event, the blit lock from two threads,
// cameras, events, property setters, texture sizes and copies from a drawing surface, and
// sub-worlds; every one with absent, made-up and wrong-kind handles.
#include <gtest/gtest.h>

#include "interact/events/Event.h"
#include "interact/values/Property.h"
#include "interact/values/Value.h"
#include "plugin/player/HostWorld.h"
#include "plugin/java/engine/JavaHandles.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "plugin/java/Natives.h"
#include "render/surface/Surface.h"
#include "scene/nodes/Background.h"
#include "scene/textures/Texture.h"
#include "support/plugin/HostedPlugin.h"
#include "support/world/UtilWorld.h"
#include "nodes/CameraNode.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "world/subworld/SubWorld.h"
#include "world/subworld/SubWorlds.h"
#include "world/ui/Window.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace tvxtest;
using namespace tvx::platform::natives;
using namespace tvx::plugin::natives;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// A handle no table entry has ever had.
constexpr jint kMadeUp = 0x7FFF1234;

// The utilities' world running in the host, with handles issued as a native issues them.
class UtilRun : public testing::Test {
protected:
    // The order matters: the instance's handle and the world are asked for only once the plug-in
    // reports that it is running. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        TVX_REQUIRE_HOST_DISPLAY();
        ASSERT_EQ(h.start(util_world()), tvx::host::kExitSuccess);
        ASSERT_TRUE(h.turn_until([&] { return h.running(); }));
        tarv = jint(h.instance()->GetJavaHandle());
        ASSERT_NE(tarv, 0);
    }

    TvxPWorld* world() { return h.player()->GetWorld(); }
    SWnode* node(const char* name) { return world()->getrootnode()->findbyname(name); }
    // The cast is unchecked, so pass only names of movable nodes; "pair", for one, is a node that
    // is not movable.
    SWmovable* movable(const char* name) { return static_cast<SWmovable*>(node(name)); }
    // Handles are issued against the running world, the same one the natives look them up in
    // through the instance handle.
    jint handle(SWnode* n) { return jint(JavaHandleOf(n, world())); }
    jint node_handle(const char* name) { return handle(node(name)); }
    jint texture_handle(const char* name) { return jint(JavaHandleOf(world()->gettexture(name), world())); }
    jint event_handle(const char* name) { return jint(JavaHandleOf(world()->getevent(name), world())); }
    // The qualified call picks the property lookup inherited from SWproperties2; a plain
    // findbyname on a node, as in node() above, searches for nodes.
    SWproperty2* left_property(const char* name) { return node("left")->SWproperties2::findbyname(name); }
    jint property_handle(const char* name) { return jint(JavaHandleOf(left_property(name), world())); }
    jint subworld_handle(const char* name) { return jint(JavaHandleOf(world()->getsubworlds()->Get(name), world())); }

    // The node's place in the world.
    CTvx_Vector where(const char* name) { return movable(name)->getglobalxform().gettranslation(); }
    std::string last_message() {
        // The message may be null; it is turned into an empty string so that tests can compare it
        // directly.
        const char* m = h.instance()->GetLastMessage();
        return m ? m : "";
    }
    // Keeps the host turning until the last message is exactly this text, or gives up after
    // limit_ms. The message stays set once it has come, so a test that waits for the same text
    // twice has to clear it in between.
    bool message_comes(const std::string& text, int limit_ms = 3000) {
        return h.turn_until([&] { return last_message() == text; }, limit_ms);
    }

    HostedPlugin h;
    jint tarv = 0;
};

// The tolerance of a thousandth absorbs float rounding in the composed transforms.
void expect_at(const CTvx_Vector& got, float x, float y, float z) {
    EXPECT_NEAR(got.x, x, 1e-3f);
    EXPECT_NEAR(got.y, y, 1e-3f);
    EXPECT_NEAR(got.z, z, 1e-3f);
}

// ---- moves and turns ----

TEST_F(UtilRun, AnImmediateMoveShowsAtOnceAndRefusesWhatItCannotMove) {
    // "arm" stands at (0, 1, 0) under "rig" at (5, 0, 0).
    expect_at(where("arm"), 5, 1, 0);
    const jint arm = node_handle("arm");
    // A tarv_of_call of -1 means the fixture's real instance handle, put in at the call. Each row
    // spoils one argument and leaves the others valid, so a refusal can be traced to that
    // argument.
    const struct {
        const char* label;
        jint tarv_of_call;
        jint node;
        float x, y, z;
        jint event;
    } refused[] = {
        {"instance 0", 0, arm, 1, 1, 1, 0},
        {"made-up instance", kMadeUp, arm, 1, 1, 1, 0},
        {"node 0", -1, 0, 1, 1, 1, 0},
        {"made-up node", -1, kMadeUp, 1, 1, 1, 0},
        {"a texture for a node", -1, texture_handle("bricks"), 1, 1, 1, 0},
        {"NaN", -1, arm, kNaN, 0, 0, 0},
        {"infinity", -1, arm, 0, 0, -kInf, 0},
        {"a completion event that is a node", -1, arm, 1, 1, 1, arm},
        {"a made-up completion event", -1, arm, 1, 1, 1, kMadeUp},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.label);
        // The duration is 0.0, so a move that was wrongly accepted would show in the check right
        // after the call, without a tick.
        Java_com_tarvex_TarvUtil_translate(nullptr, 0, c.tarv_of_call == -1 ? tarv : c.tarv_of_call, c.node, c.x, c.y,
                                           c.z, 0.0, 0, c.event);
        expect_at(where("arm"), 5, 1, 0);
    }
    // The named selection "pair" is a node, but not a movable one.
    Java_com_tarvex_TarvUtil_translate(nullptr, 0, tarv, node_handle("pair"), 1, 1, 1, 0.0, 0, 0);
    Java_com_tarvex_TarvUtil_rotate(nullptr, 0, tarv, node_handle("pair"), 2, 1.0f, 0.0, 0, 0);
    Java_com_tarvex_TarvUtil_stopTranslation(nullptr, 0, tarv, node_handle("pair"));
    expect_at(where("arm"), 5, 1, 0);

    // The move is added to where the node stands: (5, 1, 0) plus (1, 2, 3) gives (6, 3, 3). It
    // also shows that the arm could be moved all along, so the refusals above came from their
    // arguments.
    Java_com_tarvex_TarvUtil_translate(nullptr, 0, tarv, arm, 1, 2, 3, -0.0, 0, 0);
    expect_at(where("arm"), 6, 3, 3);
}

TEST_F(UtilRun, AnImmediateTurnAboutAxis3ChangesNothingAndANonFiniteAngleIsRefused) {
    const CTvx_Matrix before = movable("arm")->getglobalxform();
    // Axis 2 is z, as the half turn below shows; 3 lies past the three axes and leaves the matrix
    // as it was.
    Java_com_tarvex_TarvUtil_rotate(nullptr, 0, tarv, node_handle("arm"), 3, 1.0f, 0.0, 0, 0);
    Java_com_tarvex_TarvUtil_rotate(nullptr, 0, tarv, node_handle("arm"), 2, kNaN, 0.0, 0, 0);
    Java_com_tarvex_TarvUtil_rotate(nullptr, 0, tarv, node_handle("arm"), 2, kInf, 5.0, 0, 0);
    const CTvx_Matrix after = movable("arm")->getglobalxform();
    // Matrix rows and columns count from 1 to 4.
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) EXPECT_FLOAT_EQ(after.GetValue(r, c), before.GetValue(r, c));
    // A half turn about z at once: the node's own x axis points the other way.
    Java_com_tarvex_TarvUtil_rotate(nullptr, 0, tarv, node_handle("arm"), 2, float(M_PI), 0.0, 0, 0);
    EXPECT_NEAR(movable("arm")->getglobalxform().GetValue(1, 1), -1.0f, 1e-5f);
    EXPECT_NEAR(movable("arm")->getglobalxform().GetValue(2, 2), -1.0f, 1e-5f);
    expect_at(where("arm"), 5, 1, 0);
}

TEST_F(UtilRun, ATimedMoveEndsWhereItShouldAndSignalsItsEvent) {
    // A duration above 0 makes the move run over time, 100 ms here. The event "Done" sets the
    // message "done", which is how the tests see the completion.
    Java_com_tarvex_TarvUtil_translate(nullptr, 0, tarv, node_handle("arm"), 0, 4, 0, 100.0, 0, event_handle("Done"));
    // Not at once.
    expect_at(where("arm"), 5, 1, 0);
    ASSERT_TRUE(message_comes("done"));
    // The end position is read two ticks after the message: 1 + 4 puts the arm at height 5.
    h.ticks(2);
    expect_at(where("arm"), 5, 5, 0);
}

TEST_F(UtilRun, ATimedTurnEndsTurnedAndSignalsItsEvent) {
    // The same half turn as the immediate one, spread over 100 ms, so right after the call the
    // diagonal entry still has to be 1.
    Java_com_tarvex_TarvUtil_rotate(nullptr, 0, tarv, node_handle("arm"), 2, float(M_PI), 100.0, 0, event_handle("Done"));
    EXPECT_NEAR(movable("arm")->getglobalxform().GetValue(1, 1), 1.0f, 1e-5f) << "not at once";
    ASSERT_TRUE(message_comes("done"));
    h.ticks(2);
    // A half turn about z: the node's x and y axes point the other way; it stays in its place.
    EXPECT_NEAR(movable("arm")->getglobalxform().GetValue(1, 1), -1.0f, 1e-4f);
    EXPECT_NEAR(movable("arm")->getglobalxform().GetValue(2, 2), -1.0f, 1e-4f);
    expect_at(where("arm"), 5, 1, 0);
    // 0.9 ms is a timed turn of 0 ms: not at once, but whole at the next step, with its event.
    h.instance()->SetLastMessage("");
    // This half turn starts from the turned state, so the entry goes from -1 back to 1, a full
    // turn in total. The message was cleared first, or the "done" of the earlier turn would
    // satisfy the wait.
    Java_com_tarvex_TarvUtil_rotate(nullptr, 0, tarv, node_handle("arm"), 2, float(M_PI), 0.9, 0, event_handle("Done"));
    EXPECT_NEAR(movable("arm")->getglobalxform().GetValue(1, 1), -1.0f, 1e-4f) << "not at once";
    ASSERT_TRUE(message_comes("done"));
    h.ticks(2);
    EXPECT_NEAR(movable("arm")->getglobalxform().GetValue(1, 1), 1.0f, 1e-4f);
}

// An axis out of range does not cancel a timed turn: it runs for its 50 ms with no effect on the
// matrix, and the event still comes, so a script waiting for it is not left hanging.
TEST_F(UtilRun, ATimedTurnAboutAxis3TurnsByNothingAndStillSignals) {
    const CTvx_Matrix before = movable("arm")->getglobalxform();
    Java_com_tarvex_TarvUtil_rotate(nullptr, 0, tarv, node_handle("arm"), 3, 1.0f, 50.0, 0, event_handle("Done"));
    ASSERT_TRUE(message_comes("done"));
    h.ticks(2);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) EXPECT_NEAR(movable("arm")->getglobalxform().GetValue(r, c), before.GetValue(r, c), 1e-5f);
}

TEST_F(UtilRun, TheDurationDecidesBetweenAtOnceAndTimed) {
    // The choice is made on the duration before it is cut to whole milliseconds: 0.9 becomes 0 ms
    // and is still timed, whereas 0 and anything below it act at once. NaN falls on the timed
    // side, too.
    const struct {
        const char* label;
        double duration;
        bool timed;
    } cases[] = {
        {"0 acts at once", 0.0, false},
        {"-0 acts at once", -0.0, false},
        {"a negative duration acts at once", -3.0, false},
        {"0.9 is timed, 0 ms", 0.9, true},
        {"NaN is timed, 0 ms", std::numeric_limits<double>::quiet_NaN(), true},
    };
    // The height expected after the current case. The arm is not put back between cases, so it
    // climbs by 1 each time, from 1 to 7 over the six rows.
    float y = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Java_com_tarvex_TarvUtil_sendMessage(nullptr, 0, tarv, 0);  // a null text changes nothing
        // Without this, the "done" of an earlier timed case would count for the next one.
        h.instance()->SetLastMessage("");
        // The event is passed in the immediate cases as well, to show that a move at once does not
        // signal it.
        Java_com_tarvex_TarvUtil_translate(nullptr, 0, tarv, node_handle("arm"), 0, 1, 0, c.duration, 0,
                                           event_handle("Done"));
        y += 1;
        if (c.timed) {
            // Right after the call a timed move has not begun to show, even when its length is 0
            // ms, so the arm is still at the height of the previous case.
            expect_at(where("arm"), 5, y - 1, 0);
            EXPECT_TRUE(message_comes("done"));
            h.ticks(2);
        } else {
            expect_at(where("arm"), 5, y, 0);
            // Gives a wrongly queued event time to run before the message is checked to be still
            // empty.
            h.ticks(3);
            EXPECT_EQ(last_message(), "");
        }
        expect_at(where("arm"), 5, y, 0);
    }
}

TEST_F(UtilRun, AStoppedMoveStaysWhereItWas) {
    // A long, slow move of 100 units over 10 seconds leaves time to stop it on the way; left alone
    // it would end at height 101.
    Java_com_tarvex_TarvUtil_translate(nullptr, 0, tarv, node_handle("arm"), 0, 100, 0, 10000.0, 0, event_handle("Done"));
    // Waits until the arm has visibly left height 1, so that the stop interrupts a move that is
    // under way.
    ASSERT_TRUE(h.turn_until([&] { return where("arm").y > 1.001f; }));
    Java_com_tarvex_TarvUtil_stopTranslation(nullptr, 0, tarv, node_handle("arm"));
    const float stopped = where("arm").y;
    // Well below the end at 101: stopping must not jump to the goal.
    EXPECT_LT(stopped, 50.0f);
    h.ticks(20);
    // Compared with the height read right after the stop, which catches both a move that goes on
    // and a late jump.
    EXPECT_FLOAT_EQ(where("arm").y, stopped);
    // A turn over time, stopped the same way.
    Java_com_tarvex_TarvUtil_rotate(nullptr, 0, tarv, node_handle("arm"), 2, 100.0f, 10000.0, 0, 0);
    h.ticks(3);
    Java_com_tarvex_TarvUtil_stopRotation(nullptr, 0, tarv, node_handle("arm"));
    const CTvx_Matrix turned = movable("arm")->getglobalxform();
    h.ticks(20);
    EXPECT_FLOAT_EQ(movable("arm")->getglobalxform().GetValue(1, 1), turned.GetValue(1, 1));
}

// Unlike the timed turn about axis 3, a timed scaling does not signal its completion event either.
TEST_F(UtilRun, ScalingDoesNothing) {
    const CTvx_Matrix before = movable("arm")->getglobalxform();
    Java_com_tarvex_TarvUtil_scale(nullptr, 0, tarv, node_handle("arm"), 0, 3.0f, 0.0, 0, 0);
    // The timed form is tried as well, with an event, so that both the matrix and the message can
    // show whether anything ran.
    Java_com_tarvex_TarvUtil_scale(nullptr, 0, tarv, node_handle("arm"), 1, 3.0f, 50.0, 0, event_handle("Done"));
    Java_com_tarvex_TarvUtil_stopScaling(nullptr, 0, tarv, node_handle("arm"));
    h.ticks(10);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) EXPECT_FLOAT_EQ(movable("arm")->getglobalxform().GetValue(r, c), before.GetValue(r, c));
    EXPECT_NE(last_message(), "done");
}

// ---- page and player ----

TEST_F(UtilRun, TheInstanceIsLoadedOnlyThroughItsOwnHandle) {
    // The natives are called directly with a null environment and a 0 reference; the answer
    // depends on the instance handle alone, 1 for the real one and 0 for the others.
    EXPECT_EQ(Java_com_tarvex_TarvUtil_isLoaded(nullptr, 0, tarv), 1);
    EXPECT_EQ(Java_com_tarvex_TarvUtil_isLoaded(nullptr, 0, 0), 0);
    EXPECT_EQ(Java_com_tarvex_TarvUtil_isLoaded(nullptr, 0, kMadeUp), 0);
}

// The lock counts: two stops need two resumes. It is also not tied to the thread that took it,
// because each of the four calls here runs on a thread of its own.
TEST_F(UtilRun, TheBlitLockFromTwoThreadsHoldsTheWorldUntilBothResume) {
    // The join makes the calls strictly ordered: each native has returned before the next thread
    // starts, so the test does not depend on timing between threads.
    auto from_thread = [&](void (*native)(JRIEnv*, jref, jint)) {
        std::thread t([&] { native(nullptr, 0, tarv); });
        t.join();
    };
    from_thread(&Java_com_tarvex_TarvUtil_stopBlitting);
    from_thread(&Java_com_tarvex_TarvUtil_stopBlitting);
    // Triggered while the world is held, the event has to wait rather than get lost; its message
    // comes only after the last resume.
    Java_com_tarvex_TarvUtil_trigger(nullptr, 0, tarv, event_handle("Hello"));
    // The events run in the frame step, which the ticks skip.
    ASSERT_TRUE(h.ticks(10));
    EXPECT_NE(last_message(), "hello");
    from_thread(&Java_com_tarvex_TarvUtil_resumeBlitting);
    ASSERT_TRUE(h.ticks(10));
    EXPECT_NE(last_message(), "hello") << "one lock is still held";
    from_thread(&Java_com_tarvex_TarvUtil_resumeBlitting);
    // After the second resume the frame step runs again and delivers the event that was triggered
    // under the lock.
    EXPECT_TRUE(message_comes("hello"));
}

// ---- cameras ----

TEST_F(UtilRun, OnlyACameraBecomesTheWindowsCamera) {
    SWwindow* window = world()->windows().getfirstwindow();
    ASSERT_NE(window, nullptr);
    // The camera the window starts with, against which the refused calls are compared.
    SWcameranode* before = window->getcamera();
    // Besides 0 and a number that was never issued, the handles are real ones of the wrong kind:
    // two nodes that are not cameras, and a texture. The loop variable is h_ so as not to hide the
    // fixture's h.
    for (jint h_ : {0, kMadeUp, node_handle("rig"), node_handle("left"), texture_handle("sky")}) {
        Java_com_tarvex_TarvUtil_setActive(nullptr, 0, tarv, h_);
        EXPECT_EQ(window->getcamera(), before);
    }
    Java_com_tarvex_TarvUtil_setActive(nullptr, 0, tarv, node_handle("cam2"));
    EXPECT_EQ(window->getcamera(), static_cast<SWcameranode*>(node("cam2")));
}

// ---- events ----

TEST_F(UtilRun, EventsFireAndSwitchThroughTheirHandlesOnly) {
    SWevent* spin = world()->getevent("Spin");
    SWevent* asleep = world()->getevent("Asleep");
    // The events start in opposite states, so that deactivating the one and activating the other
    // are both visible changes.
    ASSERT_TRUE(spin->getstatus());
    ASSERT_FALSE(asleep->getstatus());
    // A node and a property have valid handles but are not events, so the three natives must check
    // the kind of what a handle refers to, not just that it exists.
    for (jint wrong : {0, kMadeUp, node_handle("left"), property_handle("count")}) {
        Java_com_tarvex_TarvUtil_deactivate(nullptr, 0, tarv, wrong);
        Java_com_tarvex_TarvUtil_activate(nullptr, 0, tarv, wrong);
        Java_com_tarvex_TarvUtil_trigger(nullptr, 0, tarv, wrong);
    }
    // Lets anything queued by mistake run before the states and the message are checked.
    h.ticks(3);
    EXPECT_TRUE(spin->getstatus());
    EXPECT_FALSE(asleep->getstatus());
    EXPECT_EQ(last_message(), "");

    Java_com_tarvex_TarvUtil_deactivate(nullptr, 0, tarv, event_handle("Spin"));
    Java_com_tarvex_TarvUtil_activate(nullptr, 0, tarv, event_handle("Asleep"));
    Java_com_tarvex_TarvUtil_trigger(nullptr, 0, tarv, event_handle("Hello"));
    EXPECT_TRUE(message_comes("hello"));
    // The switches are not expected to show on return from the call; the host is turned until both
    // states have changed.
    EXPECT_TRUE(h.turn_until([&] { return !spin->getstatus() && asleep->getstatus(); }));
}

// ---- property setters ----

TEST_F(UtilRun, PropertyTypesAndEditableFlagsAreReadThroughTheHandle) {
    // The types are separate bits: 1 for text, 2 for an integer, 4 for a boolean and 8 for a
    // float, matching the setters used on the same properties in the next test.
    const struct {
        const char* name;
        jint type;
        bool editable;
    } rows[] = {{"count", 2, true}, {"ratio", 8, true}, {"on", 4, true},  {"label", 1, true}, {"dir", 16, true},
                {"turn", 32, true}, {"pose", 64, true}, {"fixed", 8, false}, {"secret", 2, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Java_com_tarvex_TarvUtil_getPropertyType(nullptr, 0, tarv, property_handle(r.name)), r.type);
        EXPECT_EQ(Java_com_tarvex_TarvUtil_isPropertyEditable(nullptr, 0, tarv, property_handle(r.name)),
                  r.editable ? 1 : 0);
    }
    // A type of 0 is none of the codes above, so a caller can tell that the handle names no
    // property.
    for (jint wrong : {0, kMadeUp, node_handle("left"), event_handle("Spin")}) {
        EXPECT_EQ(Java_com_tarvex_TarvUtil_getPropertyType(nullptr, 0, tarv, wrong), 0);
        EXPECT_EQ(Java_com_tarvex_TarvUtil_isPropertyEditable(nullptr, 0, tarv, wrong), 0);
    }
    // The property handle is good here; without a valid instance it still leads nowhere.
    EXPECT_EQ(Java_com_tarvex_TarvUtil_getPropertyType(nullptr, 0, 0, property_handle("count")), 0);
}

// The setters' answers are 1 for written, -1 for a value that is refused, -2 for a property that
// cannot be edited and 0 when there is no property or no text.
TEST_F(UtilRun, SettersAnswerWrittenRefusedReadOnlyOrNothing) {
    // Reads the property's current value directly from the world, not through a native, so that a
    // setter's answer is checked against what was stored.
    auto current_float = [&](const char* name) {
        float v = 0;
        left_property(name)->getcurvalue()->getvalue(v, 0);
        return v;
    };
    auto current_int = [&](const char* name) {
        int32_t v = 0;
        left_property(name)->getcurvalue()->getvalue(v, 0);
        return v;
    };
    EXPECT_EQ(Java_com_tarvex_TarvUtil_setPropertyInteger(nullptr, 0, tarv, property_handle("count"), -7), 1);
    EXPECT_EQ(current_int("count"), -7);
    EXPECT_EQ(Java_com_tarvex_TarvUtil_setPropertyFloat(nullptr, 0, tarv, property_handle("ratio"), 0.25f), 1);
    // 0.25 has an exact binary form, so the comparison needs no tolerance.
    EXPECT_EQ(current_float("ratio"), 0.25f);
    EXPECT_EQ(Java_com_tarvex_TarvUtil_setPropertyBoolean(nullptr, 0, tarv, property_handle("on"), 0), 1);
    // Starts as true so that the false below can only have come from the property.
    bool on = true;
    left_property("on")->getcurvalue()->getvalue(on, 0);
    EXPECT_FALSE(on);
    // Only the low byte of a boolean's word counts.
    EXPECT_EQ(Java_com_tarvex_TarvUtil_setPropertyBoolean(nullptr, 0, tarv, property_handle("on"), jbool(1)), 1);
    left_property("on")->getcurvalue()->getvalue(on, 0);
    EXPECT_TRUE(on);

    // Not editable: -2, unchanged, whatever the value.
    EXPECT_EQ(Java_com_tarvex_TarvUtil_setPropertyFloat(nullptr, 0, tarv, property_handle("fixed"), 9.0f), -2);
    // The editable flag is tested before the value: NaN would give -1 on "ratio" but gives -2
    // here.
    EXPECT_EQ(Java_com_tarvex_TarvUtil_setPropertyFloat(nullptr, 0, tarv, property_handle("fixed"), kNaN), -2);
    EXPECT_EQ(current_float("fixed"), 1.5f);
    // Not finite: refused as a value that does not convert.
    for (float bad : {kNaN, kInf, -kInf}) {
        EXPECT_EQ(Java_com_tarvex_TarvUtil_setPropertyFloat(nullptr, 0, tarv, property_handle("ratio"), bad), -1);
        // The 0.25 written earlier is still there, so a refused value is not stored in part or
        // replaced by a limit.
        EXPECT_EQ(current_float("ratio"), 0.25f);
    }
    // No property: 0.
    for (jint wrong : {0, kMadeUp, node_handle("left"), texture_handle("bricks")}) {
        // All three setters are tried, since each has to turn away a wrong handle by itself.
        EXPECT_EQ(Java_com_tarvex_TarvUtil_setPropertyInteger(nullptr, 0, tarv, wrong, 1), 0);
        EXPECT_EQ(Java_com_tarvex_TarvUtil_setPropertyFloat(nullptr, 0, tarv, wrong, 1.0f), 0);
        EXPECT_EQ(Java_com_tarvex_TarvUtil_setPropertyBoolean(nullptr, 0, tarv, wrong, 1), 0);
    }
    EXPECT_EQ(Java_com_tarvex_TarvUtil_setPropertyInteger(nullptr, 0, 0, property_handle("count"), 1), 0);
    // The -7 from the first write has outlasted the calls with wrong handles and the one with
    // instance 0.
    EXPECT_EQ(current_int("count"), -7);
    // A null text does nothing.
    EXPECT_EQ(Java_com_tarvex_TarvUtil_setPropertyString(nullptr, 0, tarv, property_handle("label"), 0), 0);
}

// ---- textures ----

TEST_F(UtilRun, TextureSizesComeThroughTextureHandlesOnly) {
    EXPECT_EQ(Java_com_tarvex_TarvUtil_getTextureWidth(nullptr, 0, tarv, texture_handle("bricks")), 2);
    EXPECT_EQ(Java_com_tarvex_TarvUtil_getTextureHeight(nullptr, 0, tarv, texture_handle("bricks")), 2);
    // At 3 x 1 the sides differ, which would expose a width and height that were swapped; the
    // square "bricks" could not.
    EXPECT_EQ(Java_com_tarvex_TarvUtil_getTextureWidth(nullptr, 0, tarv, texture_handle("stripes")), 3);
    EXPECT_EQ(Java_com_tarvex_TarvUtil_getTextureHeight(nullptr, 0, tarv, texture_handle("stripes")), 1);
    for (jint wrong : {0, kMadeUp, node_handle("left"), event_handle("Spin")}) {
        EXPECT_EQ(Java_com_tarvex_TarvUtil_getTextureWidth(nullptr, 0, tarv, wrong), 0);
        EXPECT_EQ(Java_com_tarvex_TarvUtil_getTextureHeight(nullptr, 0, tarv, wrong), 0);
    }
    EXPECT_EQ(Java_com_tarvex_TarvUtil_getTextureWidth(nullptr, 0, 0, texture_handle("bricks")), 0);
}

// Copies the texels row by row, width times height of them. Being a copy, the result can be kept
// and compared with the texture after later calls.
std::vector<uint32_t> texels_of(CTvx_Texture* t) {
    return std::vector<uint32_t>(t->Get32Bit(), t->Get32Bit() + size_t(t->GetWidth()) * t->GetHeight());
}

// The four coordinate arguments have no say in the copy: it starts at the top left corner of both
// buffers and covers the smaller width and the smaller height.
TEST_F(UtilRun, ASurfaceCopyStaysInsideBothBuffersWhateverItsArguments) {
    // A 4 x 4 surface of distinct pixels, made as Java's addSurface makes one.
    SWsurface* surface = world()->getsurfaces()->addsurface(4, 4);
    ASSERT_NE(surface, nullptr);
    // Numbered row by row from 1, so the low digits tell where a copied pixel came from; the
    // second row starts with 5.
    for (uint32_t i = 0; i < 16; ++i) surface->getpixels()[i] = 0xFF000000u | (i + 1);
    const jint s = jint(JavaHandleOf(surface, world()));
    CTvx_Texture* bricks = world()->gettexture("bricks");
    CTvx_Texture* stripes = world()->gettexture("stripes");
    // Zeros, extremes that would overflow when added, negative sizes, and an offset that would
    // leave only one pixel in reach. The expected result is the same for the four rows.
    const int32_t hostile[][4] = {{0, 0, 0, 0}, {-5, 1000, INT_MAX, INT_MIN}, {INT_MIN, INT_MAX, -1, -1}, {3, 3, 2, 2}};
    for (const auto& a : hostile) {
        // The texture's 2 x 2 texels take the surface's top-left 2 x 2 pixels.
        std::fill(bricks->Get32Bit(), bricks->Get32Bit() + 4, 0u);
        // The count is compared before and after, as a copy has to mark the texture as changed.
        const int32_t touched = bricks->GetTouchCount();
        Java_com_tarvex_TarvUtil_setTextureSurface(nullptr, 0, tarv, texture_handle("bricks"), s, a[0], a[1], a[2], a[3],
                                                   1, 1, 1);
        // The second texel row takes pixels 5 and 6, not 3 and 4: the source advances by the
        // surface's own width of 4, not by the texture's 2.
        EXPECT_EQ(texels_of(bricks), (std::vector<uint32_t>{0xFF000001, 0xFF000002, 0xFF000005, 0xFF000006}));
        EXPECT_NE(bricks->GetTouchCount(), touched);
    }
    // A surface smaller than the texture fills only what it covers.
    SWsurface* dot = world()->getsurfaces()->addsurface(1, 1);
    ASSERT_NE(dot, nullptr);
    // A value unlike the texture's own texels, so the one that was overwritten stands out.
    dot->getpixels()[0] = 0x12345678;
    Java_com_tarvex_TarvUtil_setTextureSurface(nullptr, 0, tarv, texture_handle("stripes"), jint(JavaHandleOf(dot, world())),
                                               0, 0, 0, 0, 0, 0, 0);
    // Only the first of the three texels is covered by the 1 x 1 surface; the other two keep their
    // old colours.
    EXPECT_EQ(texels_of(stripes), (std::vector<uint32_t>{0x12345678, 0xFF00FF00, 0xFFFF0000}));
    // Wrong kinds copy nothing.
    const std::vector<uint32_t> kept = texels_of(stripes);
    // The two handles are swapped here: each is valid, but neither is of the kind its position
    // asks for.
    Java_com_tarvex_TarvUtil_setTextureSurface(nullptr, 0, tarv, s, texture_handle("stripes"), 0, 0, 0, 0, 0, 0, 0);
    Java_com_tarvex_TarvUtil_setTextureSurface(nullptr, 0, tarv, texture_handle("stripes"), 0, 0, 0, 0, 0, 0, 0, 0);
    Java_com_tarvex_TarvUtil_setTextureSurface(nullptr, 0, tarv, texture_handle("stripes"), kMadeUp, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(texels_of(stripes), kept);
    // Handing a texture to a surface copies nothing into the surface.
    Java_com_tarvex_TarvUtil_setSurfaceTexture(nullptr, 0, tarv, s, texture_handle("stripes"), -100, 100, 0, 0, 0, 0);
    EXPECT_EQ(surface->getpixels()[0], 0xFF000001u);
}

TEST_F(UtilRun, TheBackgroundTakesATextureHandleOnly) {
    // The pending background is looked at right after each call, before a frame could take it
    // away, so null means that nothing was ever set.
    for (jint wrong : {0, kMadeUp, node_handle("left"), event_handle("Spin")}) {
        Java_com_tarvex_TarvUtil_setBackground(nullptr, 0, tarv, wrong, 0);
        EXPECT_EQ(world()->getpendingbackground(), nullptr);
    }
    // Held under the bracket: the next frame hands it to the windows.
    const SWworld::ViewControl hold(world());
    // The bracket has to be in place before this call, or the pending background could be gone by
    // the time it is read.
    Java_com_tarvex_TarvUtil_setBackground(nullptr, 0, tarv, texture_handle("sky"), 1);
    ASSERT_NE(world()->getpendingbackground(), nullptr);
    EXPECT_EQ(world()->getpendingbackground()->GetTex(), world()->gettexture("sky"));
}

// ---- sub-worlds ----

TEST_F(UtilRun, ASubWorldHandleGoesStaleWithItsUnload) {
    // The handle is taken once and kept in a variable, since the test needs the same number after
    // the sub-world is gone and can no longer be looked up by name.
    const jint extra = subworld_handle("Extra");
    ASSERT_NE(extra, 0);
    // Defined, never loaded: no merged instance to be visible.
    EXPECT_EQ(Java_com_tarvex_TarvUtil_isWorldVisible(nullptr, 0, tarv, extra), 0);
    // Setting the visibility answers 1 for a sub-world that is defined, even though it was never
    // loaded; only isWorldVisible depends on a merged instance.
    EXPECT_EQ(Java_com_tarvex_TarvUtil_setWorldVisible(nullptr, 0, tarv, extra, 1), 1);
    EXPECT_EQ(Java_com_tarvex_TarvUtil_setWorldVisible(nullptr, 0, tarv, extra, 0), 1);
    // None of these names a sub-world, and the unload is tried with them too, which must leave
    // "Extra" in place for the steps below.
    for (jint wrong : {0, kMadeUp, node_handle("rig"), event_handle("Spin")}) {
        EXPECT_EQ(Java_com_tarvex_TarvUtil_setWorldVisible(nullptr, 0, tarv, wrong, 1), 0);
        EXPECT_EQ(Java_com_tarvex_TarvUtil_isWorldVisible(nullptr, 0, tarv, wrong), 0);
        EXPECT_EQ(Java_com_tarvex_TarvUtil_unloadWorld(nullptr, 0, tarv, wrong), 0);
    }
    EXPECT_EQ(Java_com_tarvex_TarvUtil_unloadWorld(nullptr, 0, tarv, extra), 1);
    // Unloading also removes the definition. "Extra" was the only one, so the list is now empty.
    EXPECT_EQ(world()->getsubworlds()->GetFirst(), nullptr);
    // The number that worked a moment ago now answers 0 in the three natives, as an unknown handle
    // does, so a script that holds on to it cannot reach the removed sub-world.
    EXPECT_EQ(Java_com_tarvex_TarvUtil_unloadWorld(nullptr, 0, tarv, extra), 0);
    EXPECT_EQ(Java_com_tarvex_TarvUtil_setWorldVisible(nullptr, 0, tarv, extra, 1), 0);
    EXPECT_EQ(Java_com_tarvex_TarvUtil_isWorldVisible(nullptr, 0, tarv, extra), 0);
}

}  // namespace
