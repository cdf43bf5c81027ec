// The host world: each host operation reaches the player, sub-world imports answer whether the
// request was made, the paths are set only when given, and the bracket nests on one thread and
// keeps every other thread out.
#include "interact/events/Event.h"
#include "plugin/player/HostWorld.h"
#include "support/plugin/PlayerPage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace tvxtest;

namespace {

using Log = std::vector<std::string>;

TEST(HostWorld, PathsAreSetOnlyWhenGiven) {
    const TvxPWorld both(nullptr, "/tmp/a/", "/tmp/b/");
    EXPECT_STREQ(both.tempfiles().gettemppath(), "/tmp/a/");
    EXPECT_STREQ(both.getjavapath(), "/tmp/b/");
    // With null passed for both paths the getters answer null, not an empty string, so a caller
    // can tell an unset path from a given one.
    const TvxPWorld none(nullptr, nullptr, nullptr);
    EXPECT_EQ(none.tempfiles().gettemppath(), nullptr);
    EXPECT_EQ(none.getjavapath(), nullptr);
    EXPECT_EQ(none.GetBrowser(), nullptr);
}

TEST(HostWorld, SignalsRaiseThePlayersStates) {
    PlayerPage page;
    EXPECT_EQ(page.world().GetBrowser(), &page.player());
    page.world().SimulationCanStart();
    page.world().StreamComplete();
    // No frame pass runs in this test, so nothing takes the two bits and they can be read
    // together: the first signal raises the scene-loaded bit, the second the load-finished bit.
    EXPECT_EQ(page.player().GetPendingStates(), uint32_t(RvxStateSceneLoaded | RvxStateLoadFinished));
}

TEST(HostWorld, MessagesAreKeptForJavaAndRunTheMessageScript) {
    PlayerPage page;
    // The parameter is read before the message is sent, since its text is the script that the
    // message then runs through the engine.
    page.instance.ReadParam("ONSENDMESSAGE", "onMessage()");
    page.world().SendMessageToHost("door open");
    EXPECT_EQ(page.instance.log, Log{"message door open"});
    EXPECT_STREQ(page.instance.GetLastMessage(), "door open");
    EXPECT_EQ(page.engine().log, Log{"script onMessage()"});
}

TEST(HostWorld, SpriteCursorsGoToTheBag) {
    PlayerPage page;
    page.world().SetSpriteCursor(nullptr);
    EXPECT_EQ(page.player().bag().sprites, std::vector<CTvx_SpriteBank*>{nullptr});
}

TEST(HostWorld, ImportsAnswerWhetherTheRequestWasMade) {
    const struct {
        const char* label;
        const char* url;
        bool browser_answer;
        bool answer;
        Log requests;
    } cases[] = {
        {"no URL", nullptr, true, false, {}},
        {"relative URL", "parts/door.zo", true, true, {"subworld http://host/world/parts/door.zo"}},
        {"browser refuses", "door.zo", false, false, {"subworld http://host/world/door.zo"}},
        {"URL check refuses", "javascript:void(0)", true, false, {}},
    };
    for (const auto& c : cases) {
        PlayerPage page;
        page.instance.SetBaseURL("http://host/world/main.html");
        page.instance.subworld_answer = c.browser_answer;
        EXPECT_EQ(page.world().ImportZO(c.url, "_self"), c.answer) << c.label;
        EXPECT_EQ(page.instance.log, c.requests) << c.label;
    }
}

TEST(HostWorld, JavaMethodsSendTheGivenTextOrOneMadeFromTheEvent) {
    PlayerPage page;
    page.bring_engine_to(kJavaRunning);
    page.world().ExecuteJavaMethod(nullptr, "Demo", "run", "given");
    SWevent* manual = page.world().events().addevent(false, tvx::interact::kEventManual);
    // The signal text is what the method receives when the caller passes no text of its own, as
    // the second log entry shows.
    manual->setsignal("from event");
    page.world().ExecuteJavaMethod(manual, "Demo", "run", nullptr);
    page.world().ExecuteJavaMethod(nullptr, "Demo", "run", nullptr);
    // A dash in the log stands for no text at all: the last call had neither an event nor a text,
    // and the method is still invoked.
    EXPECT_EQ(page.engine().log, (Log{"event Demo|run|given", "event Demo|run|from event", "event Demo|run|-"}));
}

TEST(HostWorld, TheBracketNestsOnOneThreadAndKeepsOthersOut) {
    TvxPWorld world(nullptr, nullptr, nullptr);
    world.getviewobjcontrol();
    // The second take on the same thread returns instead of blocking, and from here two releases
    // are owed before another thread can enter.
    world.getviewobjcontrol();
    std::atomic<bool> inside{false};
    std::thread java([&] {
        const SWworld::ViewControl bracket(&world);
        inside = true;
    });
    world.releaseviewobjcontrol();
    // One of two holds is still in place, so the other thread must be waiting. The pause gives it
    // time to enter wrongly; a slow start of that thread can hide an error but cannot fail the
    // test.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(inside.load());
    world.releaseviewobjcontrol();
    java.join();
    EXPECT_TRUE(inside.load());
}

TEST(HostWorld, TheTimedBracketGivesUpAfterItsWaitWhileAnotherThreadHoldsIt) {
    TvxPWorld world(nullptr, nullptr, nullptr);
    // Free: taken at once, and it nests.
    ASSERT_TRUE(world.trygetviewobjcontrol(std::chrono::milliseconds(0)));
    // A zero wait succeeds on a bracket this thread already holds, and each successful try needs
    // its own release, hence the two below.
    ASSERT_TRUE(world.trygetviewobjcontrol(std::chrono::milliseconds(0)));
    world.releaseviewobjcontrol();
    world.releaseviewobjcontrol();

    std::atomic<bool> held{false}, release{false}, still_held{false};
    std::thread java([&] {
        const SWworld::ViewControl bracket(&world);
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Read while the failed tries are already over and before the bracket's scope ends, so it
        // shows that those tries did not take the hold away from its owner.
        still_held = world.heldbythisthread();
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Each try returns without the bracket (a wait that never ended would hang the test here),
    // and takes nothing from the thread that holds it.
    for (int tries = 0; tries < 3; ++tries) {
        EXPECT_FALSE(world.trygetviewobjcontrol(std::chrono::milliseconds(30)));
        EXPECT_FALSE(world.heldbythisthread());
    }
    release = true;
    java.join();
    EXPECT_TRUE(still_held.load());
    // The join guarantees that the other thread's bracket has been destroyed, so a failure here
    // would mean a failed try had left the bracket taken.
    EXPECT_TRUE(world.trygetviewobjcontrol(std::chrono::milliseconds(30)));
    world.releaseviewobjcontrol();
}

}  // namespace
