// Browser requests through the real instance: on the viewer's thread they reach the browser at
// once; made on any other thread they are checked at once, then wait, in order and bounded, for
// the next tick, which makes them on the viewer's thread. A replaced world or a forgotten instance
// drops what waits.
// Test framework first: the browser records' header brings in Xlib, whose None macro it uses.
#include <gtest/gtest.h>

#include "interact/actions/ActionNodes.h"
#include "plugin/player/HostWorld.h"
#include "plugin/Limits.h"
#include "plugin/browser/PluginEntry.h"
#include "plugin/unix/UnixNSBrowser.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "support/plugin/StreamPage.h"
#include "support/world/StreamWorlds.h"
#include "support/TempDir.h"
#include "world/subworld/SubWorlds.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace tvxtest;

namespace {

using Lines = std::vector<std::string>;

// Every test starts with the main world already streamed, the mode at NSStreamMain and the
// browser's log empty. The test's own thread is the viewer's; off_thread() stands for any other. A
// test makes its requests on one or the other, then compares asked(), mode() and the count of
// waiting requests on each side of a tick().
class DeferredRequests : public ::testing::Test {
protected:
    DeferredRequests() {
        page.give_window();
        main_stream.url = "http://a.test/w/main.zo";
        // The stream record points into main_stream.url, so it is set after the string has its
        // text; assigning the string again would leave this pointer stale.
        main_stream.stream.url = main_stream.url.c_str();
        page.stream_world(main_stream, scene_stream_world());
        // Loading a world sets status texts of its own. Cleared here, the log holds only what the
        // test itself causes.
        library.browser.log.clear();
    }

    CUnixNSPluginInstance& instance() { return *page.instance(); }
    int32_t mode() { return page.instance()->GetStreamMode(); }
    // One heartbeat of the instance, as the timer runs it.
    void tick() { page.instance()->TimerFunction(); }
    // What the browser was asked: its URL requests and status texts, in order.
    Lines asked() const {
        Lines out;
        // Searching backwards from position 0 can match only at the start of a line, so a text
        // that merely contains one of the words is not taken. Other logged browser calls are left
        // out.
        for (const std::string& line : library.browser.log)
            if (line.rfind("geturl ", 0) == 0 || line.rfind("status ", 0) == 0) out.push_back(line);
        return out;
    }
    // Runs the requests on a thread of their own, as a world step on a Java thread makes them.
    static void off_thread(const std::function<void()>& requests) {
        // The join ends the thread before the test goes on. What it queued is then visible to the
        // checks without a lock, and the lambdas may capture the test's locals by reference.
        std::thread other(requests);
        other.join();
    }

    // Members are built in this order and torn down in reverse: the page goes while the library
    // and the temporary directory still stand, and tmp can take its path from area.
    PluginLibraryScope library;
    TempDir area;
    TmpDirScope tmp{area.path()};
    StreamPage page;
    FakeStream main_stream;
};

// Each kind of request, with the line the browser logs for it and the stream mode it leaves
// (kUnchanged: the mode it found).
constexpr int32_t kUnchanged = -1;
struct RequestCase {
    const char* label;
    std::function<void(CUnixNSPluginInstance&)> request;
    const char* line;
    int32_t mode;
};

// A test runs these in turn on one instance, so the mode carries over from case to case:
// ReplaceWorld leaves NSStreamReplaceWorld, and that is the mode SubWorld finds before it sets its
// own. The kUnchanged cases are therefore compared with the mode read just before the request, not
// with a fixed one.
std::vector<RequestCase> request_cases() {
    return {
        {"Link", [](CUnixNSPluginInstance& i) { i.OpenLink("http://b.test/page.html", "_blank"); },
         "geturl http://b.test/page.html _blank", kUnchanged},
        {"LinkWithoutTarget", [](CUnixNSPluginInstance& i) { i.OpenLink("http://b.test/page.html", nullptr); },
         "geturl http://b.test/page.html _self", kUnchanged},
        {"FullScreen", [](CUnixNSPluginInstance& i) { i.OpenFullScreen("http://b.test/full.html"); },
         "geturl http://b.test/full.html _top", kUnchanged},
        {"Upgrade", [](CUnixNSPluginInstance& i) { i.GetUpgrade(); },
         "geturl http://www.tarvex.example/upgrade/index.html?ver=5.2&os=linux&browser=netscape _top", kUnchanged},
        {"Status", [](CUnixNSPluginInstance& i) { i.SetStatusText("Loading sky"); }, "status Loading sky",
         kUnchanged},
        {"ReplaceWorld", [](CUnixNSPluginInstance& i) { i.OpenTarvex("http://a.test/w/next.zo"); },
         "geturl http://a.test/w/next.zo -", NSStreamReplaceWorld},
        {"SubWorld", [](CUnixNSPluginInstance& i) { EXPECT_TRUE(i.OpenSubWorld("http://a.test/w/s.zo")); },
         "geturl http://a.test/w/s.zo -", NSStreamSubWorldRequested},
    };
}

TEST_F(DeferredRequests, EachRequestMadeOnTheViewersThreadReachesTheBrowserAtOnce) {
    ASSERT_EQ(mode(), NSStreamMain);
    for (const RequestCase& c : request_cases()) {
        SCOPED_TRACE(c.label);
        // Cleared for each case, so that asked() must equal exactly one line.
        library.browser.log.clear();
        const int32_t before = mode();
        ASSERT_TRUE(instance().OnViewerThread());
        c.request(instance());
        EXPECT_EQ(asked(), Lines{c.line});
        EXPECT_EQ(mode(), c.mode == kUnchanged ? before : c.mode);
        // A request that was made and also queued would reach the browser a second time at the
        // next tick.
        EXPECT_EQ(instance().WaitingBrowserRequests(), 0u);
    }
}

TEST_F(DeferredRequests, EachRequestMadeOnAnotherThreadWaitsForTheTick) {
    for (const RequestCase& c : request_cases()) {
        SCOPED_TRACE(c.label);
        library.browser.log.clear();
        const int32_t before = mode();
        off_thread([&] {
            EXPECT_FALSE(instance().OnViewerThread());
            c.request(instance());
        });
        // The request has been accepted but not made: the browser has seen nothing, and the one
        // waiting entry is the only trace of it.
        EXPECT_EQ(asked(), Lines{});
        EXPECT_EQ(mode(), before) << "the mode changes when the request is made to the browser";
        EXPECT_EQ(instance().WaitingBrowserRequests(), 1u);
        tick();
        EXPECT_EQ(asked(), Lines{c.line});
        EXPECT_EQ(mode(), c.mode == kUnchanged ? before : c.mode);
        // A second tick would repeat the line if the first had left the request in the queue.
        tick();
        EXPECT_EQ(asked(), Lines{c.line}) << "made once";
    }
}

TEST_F(DeferredRequests, RequestsFromAnotherThreadAreMadeInTheOrderAsked) {
    off_thread([&] {
        instance().SetStatusText("one");
        instance().OpenTarvex("http://a.test/w/next.zo");
        instance().OpenLink("http://b.test/two.html", "f");
        // True means that the URL was accepted and found a place in the queue. Whether the browser
        // agrees is known only at the tick.
        EXPECT_TRUE(instance().OpenSubWorld("http://a.test/w/s.zo"));
        // A null text is a request like the others: it keeps its place in the order and is logged
        // as "status -".
        instance().SetStatusText(nullptr);
    });
    tick();
    EXPECT_EQ(asked(), (Lines{"status one", "geturl http://a.test/w/next.zo -", "geturl http://b.test/two.html f",
                              "geturl http://a.test/w/s.zo -", "status -"}));
    // The later sub-world request sets the mode last.
    EXPECT_EQ(mode(), NSStreamSubWorldRequested);
}

TEST_F(DeferredRequests, ARefusedUrlIsRefusedWhenAskedAndNothingWaits) {
    // The URL is checked on the calling thread before anything is queued, so OpenSubWorld can
    // answer false at once. The other three return no answer; their refusal shows only in the
    // empty queue and the empty log.
    off_thread([&] {
        EXPECT_FALSE(instance().OpenSubWorld("javascript:alert(1)"));
        EXPECT_FALSE(instance().OpenSubWorld("file:///etc/passwd"));
        instance().OpenTarvex("mailto:someone@b.test");
        instance().OpenLink("javascript:alert(2)", "_self");
        instance().OpenFullScreen("file:///etc/passwd");
    });
    EXPECT_EQ(instance().WaitingBrowserRequests(), 0u);
    tick();
    EXPECT_EQ(asked(), Lines{});
    EXPECT_EQ(mode(), NSStreamMain);
}

TEST_F(DeferredRequests, ARequestTheBrowserRefusesAtTheTickLeavesTheModeAsItWas) {
    off_thread([&] {
        EXPECT_TRUE(instance().OpenSubWorld("http://a.test/w/s.zo"));
        instance().OpenTarvex("http://a.test/w/next.zo");
    });
    // Set after both requests were accepted, so the refusal is first met inside the tick. The
    // first refusal does not stop the second request from being made, and the mode moves only when
    // the browser accepts.
    library.browser.geturl_answer = NPErr_Generic;
    tick();
    EXPECT_EQ(asked(), (Lines{"geturl http://a.test/w/s.zo -", "geturl http://a.test/w/next.zo -"}));
    EXPECT_EQ(mode(), NSStreamMain);
}

TEST_F(DeferredRequests, BeyondTheCapARequestIsDroppedAndASubWorldRequestAnswersFalse) {
    constexpr size_t cap = tvx::plugin::kMaxDeferredBrowserRequests;
    off_thread([&] {
        // One text fewer than the cap, which leaves a single place. With a cap of 4, the texts 0,
        // 1 and 2 would fill three places and the sub-world request below the fourth.
        for (size_t i = 0; i + 1 < cap; ++i) instance().SetStatusText(std::to_string(i).c_str());
        EXPECT_TRUE(instance().OpenSubWorld("http://a.test/w/last.zo")) << "the last place";
        EXPECT_FALSE(instance().OpenSubWorld("http://a.test/w/over.zo"));
        // These two return nothing, so a full queue drops them without a sign to the caller. The
        // count and the log below show that they are gone.
        instance().OpenLink("http://b.test/over.html", "f");
        instance().SetStatusText("over");
    });
    EXPECT_EQ(instance().WaitingBrowserRequests(), cap);
    tick();
    const Lines lines = asked();
    // Must hold before the loop and back() index into the lines.
    ASSERT_EQ(lines.size(), cap);
    for (size_t i = 0; i + 1 < cap; ++i) EXPECT_EQ(lines[i], "status " + std::to_string(i));
    EXPECT_EQ(lines.back(), "geturl http://a.test/w/last.zo -");
    // Served, the queue has room again.
    off_thread([&] { EXPECT_TRUE(instance().OpenSubWorld("http://a.test/w/again.zo")); });
    EXPECT_EQ(instance().WaitingBrowserRequests(), 1u);
}

TEST_F(DeferredRequests, ThreadsPostingWhileTicksRunLoseNothingAndKeepTheirOrder) {
    constexpr int kThreads = 4;
    constexpr int kEach = 300;
    // Has to be at least kThreads: with a smaller cap the posters' wait below would never end,
    // even on an empty queue.
    constexpr size_t cap = tvx::plugin::kMaxDeferredBrowserRequests;
    std::atomic<int> done{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            // Looking for room and posting are two steps, so all four threads may pass the check
            // on the same count. At cap - 4 waiting they then fill the queue to exactly cap, and
            // no further.
            for (int i = 0; i < kEach; ++i) {
                // Room for every poster at once: none is ever dropped.
                while (instance().WaitingBrowserRequests() + kThreads > cap) std::this_thread::yield();
                const std::string text = std::to_string(t) + ":" + std::to_string(i);
                instance().SetStatusText(text.c_str());
            }
            // Raised after the thread's last post, and read by the tick loop before the waiting
            // count. Four done followed by none waiting therefore means that nothing can still
            // arrive.
            done.fetch_add(1);
        });
    }
    while (done.load() < kThreads || instance().WaitingBrowserRequests() > 0) tick();
    // Joined only after the loop, because the posters may be waiting for room that only a tick on
    // this thread makes.
    for (std::thread& p : posters) p.join();

    // The number expected next from each thread. Lines of different threads may mix freely; only
    // the order within one thread is fixed.
    int next[kThreads] = {};
    for (const std::string& line : asked()) {
        const size_t colon = line.find(':');
        ASSERT_EQ(line.rfind("status ", 0), 0u) << line;
        ASSERT_NE(colon, std::string::npos) << line;
        // "status " is 7 characters long, so in "status 2:17" the colon is at 8 and the one
        // character from 7 on gives thread 2; the rest gives number 17.
        const int t = std::stoi(line.substr(7, colon - 7));
        const int i = std::stoi(line.substr(colon + 1));
        // Checked before t is used as an index into next.
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_EQ(i, next[t]) << line;
        // Continues from the number seen, so one lost text gives one failure here and not one for
        // every later line.
        next[t] = i + 1;
    }
    // The loop above finds gaps but not a missing tail; this count does.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kEach) << t;
}

TEST_F(DeferredRequests, AWorldsSubWorldLoadOnAnotherThreadIsAskedAtTheTick) {
    CTvx_SubWorlds* subworlds = page.player()->GetWorld()->getsubworlds();
    CTvx_SubWorld* a = subworlds->Add();
    a->SetName("A");
    a->SetUrl("a.zo");
    a->SetFilename("f.zo");
    SWimportzoactionnode action;
    off_thread([&] { EXPECT_TRUE(subworlds->ScheduleDownload(a, &action, nullptr)); });
    EXPECT_EQ(asked(), Lines{});
    EXPECT_EQ(mode(), NSStreamMain);
    tick();
    // Made absolute against the page's world.
    EXPECT_EQ(asked(), Lines{"geturl http://a.test/w/a.zo -"});
    EXPECT_EQ(mode(), NSStreamSubWorldRequested);
    FakeStream sub("http://a.test/w/a.zo");
    page.begin(sub);
    EXPECT_TRUE(instance().LoadingSubWorld()) << "the stream is taken as the sub-world's";
    // Ends the stream while sub still exists, and without giving it any world data.
    page.end(sub, NPReason_NetworkError);
}

TEST_F(DeferredRequests, APlayersLinkOnAnotherThreadIsMadeAbsoluteAndAskedAtTheTick) {
    // Both defaults show in the one line logged below: b.html resolves against the main world's
    // URL, and the null target becomes _self.
    off_thread([&] { page.player()->OpenLink("b.html", nullptr); });
    EXPECT_EQ(asked(), Lines{});
    tick();
    EXPECT_EQ(asked(), Lines{"geturl http://a.test/w/b.html _self"});
}

TEST_F(DeferredRequests, AReplacingWorldDropsWhatTheOldWorldsThreadsLeft) {
    // Made on the viewer's thread, so it reaches the browser at once and sets the mode in which
    // the next stream replaces the world. The two requests after it are left waiting.
    instance().OpenTarvex("http://a.test/w/next.zo");
    off_thread([&] {
        instance().OpenLink("http://b.test/old.html", "f");
        EXPECT_TRUE(instance().OpenSubWorld("http://a.test/w/old.zo"));
    });
    FakeStream next("http://a.test/w/next.zo");
    page.stream_world(next, scene_stream_world());
    // Checked before any tick of the test: the replacement itself emptied the queue, the tick did
    // not serve it.
    EXPECT_EQ(instance().WaitingBrowserRequests(), 0u);
    tick();
    // The new world's own loading sets status texts; no URL but its own was asked for.
    EXPECT_EQ(library.browser.lines("geturl"), Lines{"geturl http://a.test/w/next.zo -"});
    EXPECT_EQ(mode(), NSStreamReplacing);
}

TEST_F(DeferredRequests, AForgottenInstanceDropsWhatWaitsAndKeepsNothingMore) {
    off_thread([&] { instance().OpenLink("http://b.test/one.html", "f"); });
    instance().DetachFromX();
    EXPECT_EQ(instance().WaitingBrowserRequests(), 0u);
    off_thread([&] {
        // The URL would pass the check; the answer is false because a forgotten instance takes
        // nothing more into its queue.
        EXPECT_FALSE(instance().OpenSubWorld("http://a.test/w/late.zo"));
        instance().SetStatusText("late");
    });
    EXPECT_EQ(instance().WaitingBrowserRequests(), 0u);
    // On the viewer's thread a request is still made at once.
    instance().SetStatusText("now");
    tick();
    EXPECT_EQ(asked(), Lines{"status now"});
}

TEST_F(DeferredRequests, ADestroyedInstanceAsksForNothingThatWaited) {
    off_thread([&] {
        instance().OpenLink("http://b.test/one.html", "f");
        EXPECT_TRUE(instance().OpenSubWorld("http://a.test/w/s.zo"));
    });
    // No tick comes before this, so the requests are still waiting when the instance goes, and its
    // end must not serve them. The check after it reads the library's log, since the instance can
    // no longer be used.
    EXPECT_EQ(NPP_Destroy(&page.npp, nullptr), NPErr_None);
    EXPECT_EQ(asked(), Lines{});
}

}  // namespace
