// The player's work after each frame (the cursor for what lies under the resting pointer, the
// links and world files actions asked for) and Java's reach into the world's events by name.
#include "support/plugin/PointerPage.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace tvxtest;
using tvx::anim::kMouseLeft;
using tvx::anim::kMouseNone;
using tvx::anim::kMouseRight;

namespace {

using Codes = std::vector<int32_t>;
using Log = std::vector<std::string>;

// ---- the cursor ----

enum class Setup {
    Rest,             // the pointer rests there, no button held
    PressOnTheMesh,   // a left press on "on", then the pointer moves there with left held
    PressOnEmpty,     // a left press on empty space, then the pointer moves there with left held
};

struct CursorCase {
    const char* label;
    Setup setup;
    int32_t x, y;
    bool feedback;     // of "on"
    bool off_enabled;  // the left-click event of "off"
    bool window;
    Codes cursors;     // what the frame asks for
};

void PrintTo(const CursorCase& c, std::ostream* out) { *out << c.label; }

class AfterFrameCursor : public testing::TestWithParam<CursorCase> {};

TEST_P(AfterFrameCursor, TellsWhetherAClickWouldDoSomething) {
    const CursorCase& c = GetParam();
    PointerWorldOptions options;
    options.off_enabled = c.off_enabled;
    PointerPage s(options, c.window);
    if (SWmeshnode* on = s.mesh("on")) on->setinteractivityfeedbackstatus(c.feedback);
    switch (c.setup) {
        case Setup::Rest: s.player().SetMousePosition(c.x, c.y, kMouseNone, 0, 2000.0); break;
        case Setup::PressOnTheMesh: s.player().SetMouseButtonDown(kOnX, kOnY, kMouseLeft, 0, 2000.0); break;
        case Setup::PressOnEmpty: s.player().SetMouseButtonDown(kEmptyX, kEmptyY, kMouseLeft, 0, 2000.0); break;
    }
    if (c.setup != Setup::Rest) s.player().SetMousePosition(c.x, c.y, kMouseLeft, 0, 2010.0);
    s.forget();
    s.player().PostRenderWorld();
    EXPECT_EQ(s.bag().codes(), c.cursors);
}

INSTANTIATE_TEST_SUITE_P(
    Player, AfterFrameCursor,
    testing::Values(
        CursorCase{"OverAReactingMesh", Setup::Rest, kOnX, kOnY, true, true, true, {RvxCursorPoint}},
        CursorCase{"OverAMeshWithoutFeedback", Setup::Rest, kOnX, kOnY, false, true, true, {RvxCursorArrow}},
        CursorCase{"OverAMeshWhoseEventIsOff", Setup::Rest, kOffX, kOffY, true, false, true, {RvxCursorArrow}},
        CursorCase{"OverEmptySpace", Setup::Rest, kEmptyX, kEmptyY, true, true, true, {RvxCursorArrow}},
        CursorCase{"WithoutAWindow", Setup::Rest, kOnX, kOnY, true, true, false, {RvxCursorArrow}},
        // The node of the press keeps the pointing hand wherever the pointer goes.
        CursorCase{"WhileTheMeshIsPressed", Setup::PressOnTheMesh, kEmptyX, kEmptyY, true, true, true,
                   {RvxCursorPoint}},
        // A button held without a pressed node: the frame leaves the cursor alone.
        CursorCase{"WhileAButtonIsHeldOverNothing", Setup::PressOnEmpty, kOnX, kOnY, true, true, true, {}}),
    NameByLabel());

TEST(AfterFrame, TheRestingPointerIsWhereJavaPutIt) {
    PointerPage s;
    s.player().SetMousePosition(kEmptyX, kEmptyY, kMouseNone, 0, 2000.0);
    s.player().UpdateMousePosition(kOnX, kOnY, 2100.0);
    EXPECT_EQ(s.player().GetLastMouseTime(), 2100.0);
    s.forget();
    s.player().PostRenderWorld();
    EXPECT_EQ(s.bag().codes(), Codes{RvxCursorPoint});
}

// ---- links and worlds ----

struct RequestCase {
    const char* label;
    PointerWorldOptions options;
    int32_t button;  // pressed on "on"
    Log log;
};

void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.label; }

class AfterFrameRequest : public testing::TestWithParam<RequestCase> {};

// The click is hit-tested in the next drawn frame, its event's actions run by the frame after and
// leave the request in the world; the work after the frame carries it out, made absolute against
// the page. The press comes as the X layer sends it, after a move to its place.
TEST_P(AfterFrameRequest, CarriesOutWhatTheClickedObjectsActionAskedFor) {
    const RequestCase& c = GetParam();
    PointerPage s(c.options);
    s.player().SetMousePosition(kOnX, kOnY, kMouseNone, 0, 2000.0);
    s.player().SetMouseButtonDown(kOnX, kOnY, tvx::anim::SWmousebutton(c.button), 0, 2000.0);
    s.player().SetMouseButtonUp(kOnX, kOnY, tvx::anim::SWmousebutton(c.button), 2010.0);
    s.world().step(true, false);
    s.world().step(true, false);
    s.player().PostRenderWorld();
    EXPECT_EQ(s.requests(), c.log);
    s.player().PostRenderWorld();
    EXPECT_EQ(s.requests(), c.log) << "each request is carried out once";
}

PointerWorldOptions link(std::string_view url, std::optional<std::string_view> target) {
    PointerWorldOptions o;
    o.on_url = url;
    o.on_target = target;
    return o;
}

PointerWorldOptions world_file(std::string_view url) {
    PointerWorldOptions o;
    o.world_url = url;
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Player, AfterFrameRequest,
    testing::Values(
        RequestCase{"LinkWithTarget", link("on.html", "frame2"), kMouseLeft, {"link http://host/dir/on.html frame2"}},
        RequestCase{"LinkWithoutTarget", link("../up.html", std::nullopt), kMouseLeft, {"link http://host/up.html _self"}},
        RequestCase{"WorldFile", world_file("next.zo"), kMouseRight, {"tarvex http://host/dir/next.zo"}},
        RequestCase{"ScriptLinkRefused", link("javascript:alert(1)", std::nullopt), kMouseLeft, {}},
        RequestCase{"LocalWorldFileRefused", world_file("file:///etc/passwd"), kMouseRight, {}}),
    NameByLabel());

TEST(AfterFrame, CarriesOutOneRequestAFrameLinksFirst) {
    PointerPage s;
    s.player().SetMousePosition(kEmptyX, kEmptyY, kMouseNone, 0, 2000.0);
    s.world().seturltoload("a.html");
    s.world().settvxtoload("b.zo");
    s.player().PostRenderWorld();
    EXPECT_EQ(s.requests(), Log{"link http://host/dir/a.html _self"});
    s.player().PostRenderWorld();
    EXPECT_EQ(s.requests(), (Log{"link http://host/dir/a.html _self", "tarvex http://host/dir/b.zo"}));
}

// The mailboxes wait until a pointer event has come after the start.
TEST(AfterFrame, DoesNothingBeforeAPointerEventSinceTheStart) {
    PointerPage s;
    ASSERT_FALSE(s.player().IsMouseSeen());
    s.world().seturltoload("a.html");
    s.player().PostRenderWorld();
    EXPECT_EQ(s.requests(), Log{});
    EXPECT_TRUE(s.bag().natives.empty());
    s.player().SetMousePosition(kEmptyX, kEmptyY, kMouseNone, 0, 2000.0);
    s.player().PostRenderWorld();
    EXPECT_EQ(s.requests(), Log{"link http://host/dir/a.html _self"});
}

TEST(AfterFrame, DoesNothingForAVersion1World) {
    PlayerPage page;
    page.instance.SetBaseURL(kPointerPageUrl);
    TestPlayer& p = page.player();
    p.EnableVersion1();
    page.world().StreamComplete();
    for (int i = 0; i < 10 && !p.IsStarted(); ++i) p.PreRenderWorld();
    ASSERT_TRUE(p.IsStarted());
    page.instance.log.clear();
    p.SetMousePosition(3, 4, kMouseNone, 0, 2000.0);
    ASSERT_TRUE(p.IsMouseSeen());
    page.world().setbaseurl(kPointerPageUrl);
    page.world().seturltoload("a.html");
    p.bag().natives.clear();
    p.PostRenderWorld();
    EXPECT_EQ(page.instance.log, Log{});
    EXPECT_TRUE(p.bag().natives.empty());
}

// ---- Java's reach into the events ----

TEST(JavaAccess, TriggerEventSignalsTheNamedEvent) {
    struct Case {
        const char* label;
        const char* name;
        const char* signalled;  // the event that is signalled, or none
    };
    const Case cases[] = {
        {"SameCase", "Manual", "Manual"},
        {"OtherCase", "mANUAL", "Manual"},
        {"InactiveEvent", "Sleeping", "Sleeping"},
        {"Missing", "Nobody", nullptr},
        {"NoName", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PointerPage s;
        EXPECT_EQ(s.player().TriggerEvent(c.name), c.signalled != nullptr);
        for (const std::string_view name : {"Manual", "Sleeping"}) {
            const SWevent* e = s.world().getevent(name.data());
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->getsignal(), c.signalled && name == c.signalled) << name;
        }
        EXPECT_EQ(s.player().GetMessageCount(), 0) << "no text, no message";
    }
}

TEST(JavaAccess, TriggerActionKeepsACopyOfItsTextUntilTheEventRan) {
    PointerPage s;
    char text[] = "hello";
    EXPECT_TRUE(s.player().TriggerAction("manual", text));
    EXPECT_TRUE(s.world().getevent("Manual")->getsignal());
    ASSERT_EQ(s.player().GetMessageCount(), 1);
    char* copy = s.player().FindMessage("hello");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text) << "the player's own copy";
    text[0] = 'j';
    EXPECT_STREQ(copy, "hello");

    EXPECT_TRUE(s.player().TriggerAction("Manual", "world"));
    EXPECT_EQ(s.player().GetMessageCount(), 2);
    EXPECT_FALSE(s.player().TriggerAction("Nobody", "lost"));
    EXPECT_FALSE(s.player().TriggerAction(nullptr, "lost"));
    EXPECT_EQ(s.player().GetMessageCount(), 2);
    EXPECT_EQ(s.player().FindMessage("lost"), nullptr);
    // The player frees the copies that are left.
}

// The event hands the text to its Java method; once that has run, the player's copy goes.
TEST(JavaAccess, TheCopyGoesOnceTheEventsJavaMethodHasRun) {
    PointerPage s;
    EXPECT_TRUE(s.player().TriggerAction("Manual", "hello"));
    ASSERT_EQ(s.player().GetMessageCount(), 1);
    for (int i = 0; i < 3 && s.page.engine().log.size() < 2; ++i) s.world().step(true, false);
    // The engine starts without a class for the first event.
    EXPECT_EQ(s.page.engine().log, (Log{"start -", "event Main|onManual|hello"}));
    EXPECT_EQ(s.player().GetMessageCount(), 0);
}

TEST(JavaAccess, GetActionStatusTellsActiveInactiveAndMissing) {
    PointerWorldOptions options;
    options.off_enabled = false;
    PointerPage s(options);
    struct Case {
        const char* name;
        int32_t status;
    };
    const Case cases[] = {{"Manual", 1}, {"sleeping", 0}, {"OnLeft", 1}, {"OffLeft", 0}, {"Nobody", -1}, {nullptr, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(s.player().GetActionStatus(c.name), c.status);
    }
}

// Java threads call these: each waits while another thread holds the world bracket.
TEST(JavaAccess, EveryOperationWaitsForTheWorldBracket) {
    struct Case {
        const char* label;
        std::function<void(TestPlayer&)> call;
    };
    const Case cases[] = {
        {"TriggerEvent", [](TestPlayer& p) { p.TriggerEvent("Manual"); }},
        {"TriggerAction", [](TestPlayer& p) { p.TriggerAction("Manual", "x"); }},
        {"GetActionStatus", [](TestPlayer& p) { p.GetActionStatus("Manual"); }},
        {"UpdateMousePosition", [](TestPlayer& p) { p.UpdateMousePosition(1, 2, 3.0); }},
        {"PostRenderWorld", [](TestPlayer& p) { p.PostRenderWorld(); }},
        {"SetMousePosition", [](TestPlayer& p) { p.SetMousePosition(1, 2, kMouseNone, 0, 3.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PointerPage s;
        std::promise<void> taken, release;
        std::thread holder([&] {
            s.world().getviewobjcontrol();
            taken.set_value();
            release.get_future().wait();
            s.world().releaseviewobjcontrol();
        });
        taken.get_future().wait();
        auto call = std::async(std::launch::async, [&] { c.call(s.player()); });
        EXPECT_EQ(call.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        release.set_value();
        call.get();
        holder.join();
    }
}

}  // namespace
