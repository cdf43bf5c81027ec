// Links that Java code asks for reach the browser on the GUI thread only: at once when Java runs
// on it, otherwise through the player's one-slot mailbox at the next tick.
#include "plugin/player/Browser.h"
#include "support/plugin/PlayerPage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace tvxtest;

namespace {

using Log = std::vector<std::string>;

// Joining before returning makes the request complete by the time the caller goes on, so tests can
// serve or inspect it without any further synchronisation. The strings only need to outlive the
// join.
void from_java_thread(TvxPBrowser& player, const char* url, const char* target) {
    std::thread java([&] { player.OpenLinkFromJava(url, target); });
    java.join();
}

TEST(JavaLinks, OnTheGuiThreadALinkOpensAtOnce) {
    PlayerPage page;
    page.instance.SetBaseURL("http://host/dir/index.html");
    EXPECT_TRUE(page.player().OnGuiThread());
    page.player().OpenLinkFromJava("page.html", "_blank");
    page.player().OpenLinkFromJava("top.html", nullptr);
    // A dash in the log stands for a null target. Both relative names replace index.html in the
    // base URL.
    EXPECT_EQ(page.instance.log, (Log{"link http://host/dir/page.html _blank", "link http://host/dir/top.html -"}));
    // Nothing was left for the tick.
    page.player().ServeJavaLink();
    EXPECT_EQ(page.instance.log.size(), 2u);
}

TEST(JavaLinks, AJavaThreadsLinkWaitsForTheTickAndOpensOnce) {
    PlayerPage page;
    page.instance.SetBaseURL("http://host/");
    from_java_thread(page.player(), "a.html", "frame");
    EXPECT_TRUE(page.instance.log.empty());
    page.player().ServeJavaLink();
    // The second serve must find the slot empty: serving takes the request out, so one request
    // gives one log entry however many ticks follow.
    page.player().ServeJavaLink();
    EXPECT_EQ(page.instance.log, (Log{"link http://host/a.html frame"}));
}

TEST(JavaLinks, ALaterRequestReplacesOneNotYetServed) {
    PlayerPage page;
    page.instance.SetBaseURL("http://host/");
    from_java_thread(page.player(), "first.html", "one");
    // The null target replaces "one" together with the URL. A slot that overwrote only the given
    // parts would log second.html with the old target.
    from_java_thread(page.player(), "second.html", nullptr);
    page.player().ServeJavaLink();
    EXPECT_EQ(page.instance.log, (Log{"link http://host/second.html -"}));
}

TEST(JavaLinks, TheUrlCheckAppliesWhenTheLinkIsServed) {
    PlayerPage page;
    page.instance.SetBaseURL("http://host/");
    from_java_thread(page.player(), "javascript:alert(1)", "_self");
    page.player().ServeJavaLink();
    // The refusal holds on both routes, through the mailbox and at once on the GUI thread, so
    // neither leaves a log entry.
    page.player().OpenLinkFromJava("javascript:alert(2)", "_self");
    // Opened for the user, a mail link passes.
    from_java_thread(page.player(), "mailto:someone@host", nullptr);
    page.player().ServeJavaLink();
    EXPECT_EQ(page.instance.log, (Log{"link mailto:someone@host -"}));
}

TEST(JavaLinks, ANullUrlAsksForNothing) {
    PlayerPage page;
    page.instance.SetBaseURL("http://host/");
    from_java_thread(page.player(), "kept.html", nullptr);
    // A null URL does not empty the slot: kept.html, posted just before, is still there to be
    // served with its own null target.
    from_java_thread(page.player(), nullptr, "frame");
    page.player().OpenLinkFromJava(nullptr, nullptr);
    page.player().ServeJavaLink();
    EXPECT_EQ(page.instance.log, (Log{"link http://host/kept.html -"}));
}

}  // namespace

namespace {

TEST(JavaLinks, AFailingRequestIsDroppedAndNeverEscapes) {
    PlayerPage page;
    page.instance.SetBaseURL("http://host/");
    page.instance.requests_throw = Throw::kBadAlloc;
    // The immediate route has to swallow the failure itself, because the Java caller is directly
    // above it on the stack.
    EXPECT_NO_THROW(page.player().OpenLinkFromJava("now.html", nullptr));
    from_java_thread(page.player(), "later.html", nullptr);
    // A different kind of exception is used for the served route, so that between them the two
    // routes meet both an allocation failure and a standard error.
    page.instance.requests_throw = Throw::kStd;
    EXPECT_NO_THROW(page.player().ServeJavaLink());
    page.instance.requests_throw = Throw::kNothing;
    // The failed request was already out of the slot, so this serve adds nothing even though
    // requests succeed again. Both entries in the log come from the attempts that threw.
    page.player().ServeJavaLink();
    EXPECT_EQ(page.instance.log, (Log{"link http://host/now.html -", "link http://host/later.html -"}));
}

}  // namespace
