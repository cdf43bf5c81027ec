// The text mailbox without Java: plain threads post through it while a loop plays the ticks.
#include "plugin/java/TextMailbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using tvx::plugin::MailboxService;
using tvx::plugin::TextMailbox;

namespace {

using namespace std::chrono_literals;

// A heap copy of the text that the poster frees as soon as post returns, as the native does, so
// that a tick reading it afterwards is caught by the address sanitizer.
std::unique_ptr<char[]> heap_text(const std::string& s) {
    // The extra byte carries the terminating zero, which draw needs because it reads the text as a
    // C string.
    auto p = std::make_unique<char[]>(s.size() + 1);
    std::memcpy(p.get(), s.c_str(), s.size() + 1);
    return p;
}

// What the ticks saw. The drawer answers by the context handle: handles from kGoneBase up stand
// for deleted contexts; handles from kBusyBase up are deferred `busy_times` times first.
struct Ticks {
    // Plain handles stay below a million and are drawn at once, so a test picks the drawer's
    // answer just by the handle it posts.
    static constexpr uint32_t kGoneBase = 1000000;
    static constexpr uint32_t kBusyBase = 2000000;

    std::mutex mutex;
    std::vector<std::string> drawn;           // "handle:x:y:text"
    std::map<uint32_t, int> finished;         // handle -> times drawn or dropped
    std::map<uint32_t, int> deferred;         // handle -> times deferred
    // Set this before ticks start, since draw reads it on the tick's thread. With 2, a handle from
    // kBusyBase up is deferred on its first and second call and drawn on the third.
    int busy_times = 2;
    // Counts the calls now inside draw. A call that finds it above zero on entry sets overlap,
    // which stays set, so one collision anywhere in a test is still seen at its end.
    std::atomic<int> in_flight{0};
    std::atomic<bool> overlap{false};
    // While set, the drawer waits here before drawing (the test opens it).
    std::atomic<bool> hold{false};
    // Tells the test that a tick is inside draw and has stopped at the hold, so the test can act
    // at that very moment.
    std::atomic<bool> holding{false};

    static MailboxService draw(void* self, uint32_t graphics, int32_t x, int32_t y, const char* text) {
        auto* t = static_cast<Ticks*>(self);
        if (t->in_flight.fetch_add(1) != 0) t->overlap = true;
        // The wait comes before the mutex is taken, so a held drawer does not block a test that
        // locks the mutex to look at the maps.
        while (t->hold.load()) {
            t->holding = true;
            std::this_thread::sleep_for(1ms);
        }
        t->holding = false;
        MailboxService result = MailboxService::kDrawn;
        {
            const std::lock_guard<std::mutex> lock(t->mutex);
            // The first lookup of a handle inserts a count of zero. Once its deferrals are used
            // up, a busy handle fails this test and also the range test below, and so ends in the
            // drawing branch.
            if (graphics >= kBusyBase && t->deferred[graphics] < t->busy_times) {
                ++t->deferred[graphics];
                // A deferral is not counted in finished, because the post is still to be answered
                // by a later call.
                result = MailboxService::kDeferred;
            } else if (graphics >= kGoneBase && graphics < kBusyBase) {
                result = MailboxService::kDropped;
                ++t->finished[graphics];
            } else {
                // Reads the whole text: a text freed too early shows here.
                t->drawn.push_back(std::to_string(graphics) + ":" + std::to_string(x) + ":" + std::to_string(y) + ":" +
                                   text);
                ++t->finished[graphics];
            }
        }
        t->in_flight.fetch_sub(1);
        return result;
    }
};

// The GUI thread's ticks, every millisecond until stopped.
class TickLoop {
public:
    TickLoop(TextMailbox& mailbox, Ticks& ticks) : thread_([this, &mailbox, &ticks] {
        while (!stop_.load()) {
            mailbox.serve(&Ticks::draw, &ticks);
            std::this_thread::sleep_for(1ms);
        }
    }) {}
    // Joining here means that no tick runs after the loop's scope ends. Tests therefore put the
    // loop in an inner block and read the maps and drawn without the mutex afterwards. The mailbox
    // and the ticks must outlive the loop.
    ~TickLoop() {
        stop_ = true;
        thread_.join();
    }

private:
    // Must stay declared before thread_: members are built in this order, and the thread reads the
    // flag as soon as it starts.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Both values have to be back at rest: a post that was answered but left either one set would make
// this false.
bool slot_free(const TextMailbox& m) {
    return m.magic_pending_foo_1.load() == 0 && m.magic_pending_1.load() == TextMailbox::kFree;
}

// Waits up to two seconds for the condition.
template <class F>
bool eventually(F&& f) {
    for (int i = 0; i < 2000; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(1ms);
    }
    // One more look after the last sleep, so that a condition that came true during it still
    // counts.
    return f();
}

TEST(TextMailbox, APostIsDrawnByATickWithItsContextPositionAndText) {
    TextMailbox mailbox;
    Ticks ticks;
    {
        TickLoop loop(mailbox, ticks);
        auto text = heap_text("Hello");
        EXPECT_TRUE(mailbox.post(7, -3, 12, text.get()));
    }
    ASSERT_EQ(ticks.drawn.size(), 1u);
    EXPECT_EQ(ticks.drawn[0], "7:-3:12:Hello");
    EXPECT_TRUE(slot_free(mailbox));
}

TEST(TextMailbox, ATickWithNothingPostedTakesNothing) {
    TextMailbox mailbox;
    Ticks ticks;
    EXPECT_FALSE(mailbox.serve(&Ticks::draw, &ticks));
    EXPECT_TRUE(ticks.drawn.empty());
}

TEST(TextMailbox, PostsOfSeveralThreadsAreEachDrawnOnceAndNeverTogether) {
    TextMailbox mailbox;
    Ticks ticks;
    constexpr int kThreads = 4;
    constexpr int kRounds = 6;
    {
        TickLoop loop(mailbox, ticks);
        std::vector<std::thread> posters;
        for (int t = 0; t < kThreads; ++t)
            posters.emplace_back([&mailbox, t] {
                for (int r = 0; r < kRounds; ++r) {
                    auto text = heap_text("thread " + std::to_string(t) + " round " + std::to_string(r));
                    // The handle names thread and round, so it is unique while there are fewer
                    // than 100 rounds: thread 2 in round 5 posts 205. All stay far below kGoneBase
                    // and are drawn without deferral.
                    EXPECT_TRUE(mailbox.post(uint32_t(t * 100 + r), t, r, text.get()));
                }
            });
        // The posters are joined while the loop still ticks, because a post waits until a tick has
        // answered it.
        for (auto& p : posters) p.join();
    }
    EXPECT_FALSE(ticks.overlap.load());
    ASSERT_EQ(ticks.drawn.size(), size_t(kThreads * kRounds));
    for (int t = 0; t < kThreads; ++t)
        for (int r = 0; r < kRounds; ++r) {
            const uint32_t h = uint32_t(t * 100 + r);
            // Together with the total of 24 above, this rules out one post drawn twice making up
            // for another that was lost.
            EXPECT_EQ(ticks.finished[h], 1) << h;
            const std::string want = std::to_string(h) + ":" + std::to_string(t) + ":" + std::to_string(r) +
                                     ":thread " + std::to_string(t) + " round " + std::to_string(r);
            EXPECT_NE(std::find(ticks.drawn.begin(), ticks.drawn.end(), want), ticks.drawn.end()) << want;
        }
    EXPECT_TRUE(slot_free(mailbox));
}

TEST(TextMailbox, APostWhoseContextIsGoneIsDroppedAndThePosterGoesOn) {
    TextMailbox mailbox;
    Ticks ticks;
    {
        TickLoop loop(mailbox, ticks);
        auto text = heap_text("gone");
        // True tells that a tick finished with the post, not that the text was drawn: a dropped
        // post gives the same answer as a drawn one.
        EXPECT_TRUE(mailbox.post(Ticks::kGoneBase + 1, 0, 0, text.get()));
    }
    EXPECT_TRUE(ticks.drawn.empty());
    EXPECT_EQ(ticks.finished[Ticks::kGoneBase + 1], 1);
    EXPECT_TRUE(slot_free(mailbox));
}

TEST(TextMailbox, ADeferredPostWaitsForALaterTick) {
    TextMailbox mailbox;
    Ticks ticks;
    // Three calls defer the post and the fourth draws it, while the poster stays inside its single
    // call to post.
    ticks.busy_times = 3;
    {
        TickLoop loop(mailbox, ticks);
        auto text = heap_text("later");
        EXPECT_TRUE(mailbox.post(Ticks::kBusyBase, 1, 2, text.get()));
    }
    EXPECT_EQ(ticks.deferred[Ticks::kBusyBase], 3);
    ASSERT_EQ(ticks.drawn.size(), 1u);
    EXPECT_EQ(ticks.drawn[0], std::to_string(Ticks::kBusyBase) + ":1:2:later");
}

TEST(TextMailbox, QuitWithdrawsAPostThatNoTickServes) {
    TextMailbox mailbox;
    Ticks ticks;
    // Stays -1 while post has not returned; then 1 for true and 0 for false.
    std::atomic<int> answer{-1};
    std::thread poster([&] {
        auto text = heap_text("never");
        answer = mailbox.post(5, 0, 0, text.get()) ? 1 : 0;
    });
    // Without this wait quit could come before the post, which would then be refused on entry
    // instead of being withdrawn from the slot.
    ASSERT_TRUE(eventually([&] { return mailbox.magic_pending_1.load() == TextMailbox::kPosted; }));
    mailbox.quit();
    poster.join();
    EXPECT_EQ(answer.load(), 0);
    EXPECT_TRUE(slot_free(mailbox));
    // A tick after the withdrawal finds nothing to draw.
    EXPECT_FALSE(mailbox.serve(&Ticks::draw, &ticks));
    EXPECT_TRUE(ticks.drawn.empty());
}

TEST(TextMailbox, QuitReleasesAPosterWaitingForTheSlot) {
    TextMailbox mailbox;
    std::atomic<int> first{-1}, second{-1};
    std::thread a([&] {
        auto text = heap_text("a");
        first = mailbox.post(1, 0, 0, text.get()) ? 1 : 0;
    });
    // The first post must hold the slot before b starts, or b could take it and the check of the
    // handle below would fail.
    ASSERT_TRUE(eventually([&] { return mailbox.magic_pending_1.load() == TextMailbox::kPosted; }));
    std::thread b([&] {
        auto text = heap_text("b");
        second = mailbox.post(2, 0, 0, text.get()) ? 1 : 0;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(mailbox.magic_obj_1.load(), 1u);  // b has not taken the slot
    // One call has to release both threads: a, whose post lies in the slot, and b, which has not
    // got in yet.
    mailbox.quit();
    a.join();
    b.join();
    EXPECT_EQ(first.load(), 0);
    EXPECT_EQ(second.load(), 0);
    EXPECT_TRUE(slot_free(mailbox));
}

TEST(TextMailbox, QuitWhileTheTextIsBeingDrawnWaitsForTheDrawingToEnd) {
    TextMailbox mailbox;
    Ticks ticks;
    ticks.hold = true;
    std::atomic<int> answer{-1};
    std::thread poster([&] {
        auto text = heap_text("in hand");
        answer = mailbox.post(9, 4, 5, text.get()) ? 1 : 0;
    });
    ASSERT_TRUE(eventually([&] { return mailbox.magic_pending_1.load() == TextMailbox::kPosted; }));
    // The tick needs its own thread, as serve does not return while the drawer is held.
    std::thread tick([&] { mailbox.serve(&Ticks::draw, &ticks); });
    ASSERT_TRUE(eventually([&] { return ticks.holding.load(); }));
    // Returns without waiting for the drawing: this same thread opens the hold further down, so a
    // quit that waited here would never end.
    mailbox.quit();
    std::this_thread::sleep_for(50ms);
    // The poster may not free its text while the tick has it.
    EXPECT_EQ(answer.load(), -1);
    EXPECT_EQ(mailbox.magic_pending_1.load(), TextMailbox::kDrawing);
    ticks.hold = false;
    tick.join();
    poster.join();
    // The post had already been taken by the tick when quit came, so it counts as served and not
    // as withdrawn.
    EXPECT_EQ(answer.load(), 1);
    ASSERT_EQ(ticks.drawn.size(), 1u);
    EXPECT_EQ(ticks.drawn[0], "9:4:5:in hand");
    EXPECT_TRUE(slot_free(mailbox));
}

TEST(TextMailbox, QuitWhileATickDefersThePostWithdrawsIt) {
    TextMailbox mailbox;
    Ticks ticks;
    // With at least a millisecond between ticks, a thousand deferrals last a second or more, so
    // the post is still undrawn when quit comes.
    ticks.busy_times = 1000;
    std::atomic<int> answer{-1};
    std::thread poster([&] {
        auto text = heap_text("busy");
        answer = mailbox.post(Ticks::kBusyBase, 0, 0, text.get()) ? 1 : 0;
    });
    {
        TickLoop loop(mailbox, ticks);
        ASSERT_TRUE(eventually([&] {
            // The loop is still running and its ticks change this map, so the lock is needed here,
            // unlike in the checks after the block.
            const std::lock_guard<std::mutex> lock(ticks.mutex);
            // A second deferral proves that the post went back to be offered again after the
            // first.
            return ticks.deferred[Ticks::kBusyBase] >= 2;
        }));
        mailbox.quit();
        poster.join();
    }
    EXPECT_EQ(answer.load(), 0);
    EXPECT_TRUE(ticks.drawn.empty());
    EXPECT_TRUE(slot_free(mailbox));
}

TEST(TextMailbox, AQuitMailboxRefusesPostsUntilReopened) {
    TextMailbox mailbox;
    Ticks ticks;
    mailbox.quit();
    auto text = heap_text("x");
    // No tick runs yet, so this returns only because a mailbox that has quit refuses at once
    // instead of waiting.
    EXPECT_FALSE(mailbox.post(1, 0, 0, text.get()));
    EXPECT_TRUE(slot_free(mailbox));
    mailbox.reopen();
    // Declared last and so destroyed first: the thread is joined before the ticks and the mailbox
    // go.
    TickLoop loop(mailbox, ticks);
    EXPECT_TRUE(mailbox.post(1, 0, 0, text.get()));
}

TEST(TextMailbox, TheLastInstanceGoneLetsEveryPosterGoAndANewOneReopens) {
    struct Step {
        const char* what;
        bool created;
        bool quit_after;
    };
    // With two made, the first to go changes nothing and the second starts the quit. The step
    // "gone again" finds no instance left; it must not push the count below zero, or "made again"
    // would fail to reopen the mailbox.
    const Step steps[] = {
        {"first made", true, false},  {"second made", true, false}, {"one gone", false, false},
        {"last gone", false, true},   {"a new one", true, false},   {"it goes", false, true},
        {"gone again", false, true},  {"made again", true, false},
    };
    TextMailbox mailbox;
    mailbox.quit();
    for (const Step& s : steps) {
        if (s.created)
            mailbox.instance_created();
        else
            mailbox.instance_gone();
        EXPECT_EQ(mailbox.quitting(), s.quit_after) << s.what;
    }
}

TEST(TextMailbox, OnlyTheRecordedThreadIsTheGuiThread) {
    tvx::plugin::RecordGuiThread();
    EXPECT_TRUE(tvx::plugin::OnGuiThread());
    // Starts as true so that the check fails unless the other thread really stored false.
    bool other = true;
    std::thread([&] { other = tvx::plugin::OnGuiThread(); }).join();
    EXPECT_FALSE(other);
}

// Many rounds of posters with deleted contexts, deferrals and withdrawals mixed in: every post
// that answers true was finished by exactly one tick; every one that answers false by none.
TEST(TextMailbox, RoundsOfPostsWithdrawalsAndDeletedContextsKeepTheProtocol) {
    constexpr int kRounds = 12;
    constexpr int kThreads = 3;
    constexpr int kPosts = 3;
    // A fixed seed gives the same delays in each run, though the interleaving of the threads still
    // varies.
    std::mt19937 rng(12345);
    for (int round = 0; round < kRounds; ++round) {
        TextMailbox mailbox;
        Ticks ticks;
        ticks.busy_times = 1;
        std::vector<std::vector<int>> answers(kThreads, std::vector<int>(kPosts, -1));
        // Rounds 2, 5, 8 and 11 quit, after 0 to 59 milliseconds; the others let each post be
        // served.
        const bool quit_in_round = round % 3 == 2;
        const auto quit_after = std::chrono::milliseconds(rng() % 60);
        {
            TickLoop loop(mailbox, ticks);
            std::vector<std::thread> posters;
            for (int t = 0; t < kThreads; ++t)
                posters.emplace_back([&, t] {
                    for (int p = 0; p < kPosts; ++p) {
                        // As p runs from 0 to 2, each thread posts one handle of each kind per
                        // round. In round 0, thread 1 with post 2 has the sum 3, so it gets a
                        // deleted context.
                        const uint32_t base = (t + p + round) % 3 == 0   ? Ticks::kGoneBase
                                              : (t + p + round) % 3 == 1 ? Ticks::kBusyBase
                                                                         : 0u;
                        // The last part is at most 22 and a round adds 100, so ids never repeat;
                        // the largest, 1122, cannot reach from one base into the next.
                        const uint32_t handle = base + uint32_t(round * 100 + t * 10 + p);
                        auto text = heap_text(std::string(size_t(1 + t + p), char('a' + t)));
                        answers[size_t(t)][size_t(p)] = mailbox.post(handle, t, p, text.get()) ? 1 : 0;
                    }
                });
            if (quit_in_round) {
                std::this_thread::sleep_for(quit_after);
                mailbox.quit();
            }
            for (auto& p : posters) p.join();
        }
        EXPECT_FALSE(ticks.overlap.load()) << round;
        EXPECT_TRUE(slot_free(mailbox)) << round;
        for (int t = 0; t < kThreads; ++t)
            for (int p = 0; p < kPosts; ++p) {
                const int a = answers[size_t(t)][size_t(p)];
                ASSERT_NE(a, -1);
                const uint32_t id = uint32_t(round * 100 + t * 10 + p);
                int finished = 0;
                // Looks under all three bases, so a post finished under a handle of the wrong kind
                // is counted too.
                for (uint32_t base : {0u, Ticks::kGoneBase, Ticks::kBusyBase}) {
                    const auto it = ticks.finished.find(base + id);
                    if (it != ticks.finished.end()) finished += it->second;
                }
                // The answer doubles as the expected count: 1 for true, 0 for false. A post
                // finished twice gives 2 and fails either way.
                EXPECT_EQ(finished, a) << "round " << round << " thread " << t << " post " << p;
                // Only a quit can make post answer false, so in the other rounds each answer must
                // be true.
                if (!quit_in_round) {
                    EXPECT_EQ(a, 1);
                }
            }
    }
}

}  // namespace
