// The mailboxes through which actions hand the host a link to open and a world file to load:
// each value is taken once, and only URLs that may leave the viewer are stored.
#include "world/core/World.h"

#include "support/OutputCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tvxtest::OutputCapture;

// Turns an empty mailbox into a visible word, so that one string comparison covers both cases and
// an empty URL that was stored stays different from no URL. The text is passed by value and is
// released when the function returns.
std::string taken(tvx::Text text) { return text ? std::string(text.get()) : std::string("(none)"); }

// Reading a mailbox empties it, so the second read of each shows that the first one took the
// value. The link and its target are taken separately: the target is still there after the URL has
// gone.
TEST(WorldMailboxes, EachValueIsTakenOnceAndTheLastSetWins) {
    SWworld world;
    world.setbaseurl("http://example.org/pages/index.html");
    EXPECT_EQ(taken(world.geturltoload()), "(none)");
    world.seturltoload("first.html");
    world.seturltoload("second.html");
    world.seturltarget("_blank");
    EXPECT_EQ(taken(world.geturltoload()), "second.html");  // stored as given, not resolved
    EXPECT_EQ(taken(world.geturltoload()), "(none)");
    EXPECT_EQ(taken(world.geturltarget()), "_blank");
    EXPECT_EQ(taken(world.geturltarget()), "(none)");
    world.settvxtoload("next.zo");
    EXPECT_EQ(taken(world.gettvxtoload()), "next.zo");
    EXPECT_EQ(taken(world.gettvxtoload()), "(none)");
    world.seturltoload("a.html");
    world.seturltoload(nullptr);  // none empties the mailbox
    EXPECT_EQ(taken(world.geturltoload()), "(none)");
}

TEST(WorldMailboxes, ATargetIsKeptOnlyWithAURLAndARefusalIsReportedWithoutTheURL) {
    // The capture starts before the first refusal, so that both messages are in the text compared
    // at the end.
    OutputCapture err(OutputCapture::kStderr);
    SWworld world;
    world.setbaseurl("http://example.org/");
    world.seturltoload("ok.html");
    world.seturltarget("_top");
    // The refused link does not leave the earlier one in place: "ok.html" and its "_top" are both
    // gone afterwards. The target set next finds no URL waiting and is dropped as well.
    world.seturltoload("javascript:alert(document.cookie)");  // replaces and is refused
    world.seturltarget("_top");
    EXPECT_EQ(taken(world.geturltoload()), "(none)");
    EXPECT_EQ(taken(world.geturltarget()), "(none)");
    world.seturltarget("_parent");  // no URL waits: nothing kept
    EXPECT_EQ(taken(world.geturltarget()), "(none)");
    world.settvxtoload("data:application/x-Tarvex-object,AAAA");
    EXPECT_EQ(taken(world.gettvxtoload()), "(none)");
    const std::string said = err.take();
    // Two lines for two refusals, the script link and the data file. The targets that were dropped
    // print nothing, and neither message quotes the refused URL.
    EXPECT_EQ(said, "Tarvex: link refused\nTarvex: link refused\n");
}

// Whether each mailbox keeps the URL, under a web page, a local page and no page at all.
struct GateCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* label;
    // A string and not a plain pointer, because the longest case is built at run time.
    std::string url;
    // Pairs in the order of the bases below: web page, local page, no page. The link half is for
    // seturltoload, the fetch half for settvxtoload.
    bool web_link, web_fetch, file_link, file_fetch, none_link, none_fetch;
};

class WorldMailboxGate : public ::testing::TestWithParam<GateCase> {};

// Runs one URL through both mailboxes under three bases. The target has no column of its own: it
// is expected exactly where the link is, since it is kept only with a waiting URL.
TEST_P(WorldMailboxGate, OnlyURLsThatMayLeaveTheViewerAreStored) {
    const GateCase& c = GetParam();
    struct Base {
        const char* url;
        bool link, fetch;
    };
    const Base bases[] = {{"http://example.org/pages/index.html", c.web_link, c.web_fetch},
                          {"file:///home/user/page.html", c.file_link, c.file_fetch},
                          {nullptr, c.none_link, c.none_fetch}};
    // Refusals write to stderr. The capture keeps those lines out of the test output, and their
    // text is not checked here.
    OutputCapture err(OutputCapture::kStderr);
    for (const Base& b : bases) {
        SCOPED_TRACE(b.url ? b.url : "no base");
        // A new world for each base, so that no value or base is carried over from the previous
        // round.
        SWworld world;
        world.setbaseurl(b.url);
        world.seturltoload(c.url.c_str());
        world.seturltarget("_self");
        world.settvxtoload(c.url.c_str());
        EXPECT_EQ(taken(world.geturltoload()), b.link ? c.url : "(none)");
        EXPECT_EQ(taken(world.geturltarget()), b.link ? "_self" : "(none)");
        EXPECT_EQ(taken(world.gettvxtoload()), b.fetch ? c.url : "(none)");
    }
}

// Read a row as three pairs of link and fetch. The local file row is false, false, then true,
// true, then false, false: it passes only under the local page. The mail row alternates true and
// false, because it may be opened as a link under any base but never loaded as a world. The last
// case is 19 characters plus 8200, 8219 in all.
const GateCase kGateCases[] = {
    {"Http", "http://example.org/a.zo", true, true, true, true, true, true},
    {"HttpsInCapitals", "HTTPS://example.org/", true, true, true, true, true, true},
    {"Ftp", "ftp://example.org/w.zo", true, true, true, true, true, true},
    {"RelativeNeedsABase", "worlds/next.zo", true, true, true, true, false, false},
    {"EmptyIsTheBaseItself", "", true, true, true, true, false, false},
    {"LocalFileOnlyFromALocalPage", "file:///etc/passwd", false, false, true, true, false, false},
    {"MailOnlyAsALink", "mailto:someone@example.org", true, false, true, false, true, false},
    {"Script", "javascript:alert(1)", false, false, false, false, false, false},
    {"ScriptInCapitals", "JavaScript:alert(1)", false, false, false, false, false, false},
    {"Data", "data:text/html,<b>x</b>", false, false, false, false, false, false},
    {"About", "about:blank", false, false, false, false, false, false},
    {"ColonInAQueryReadsAsAScheme", "index.html?t=1:2", false, false, false, false, false, false},
    {"ControlByte", "http://example.org/a\x01.zo", false, false, false, false, false, false},
    {"DeleteByte", "http://example.org/a\x7f.zo", false, false, false, false, false, false},
    {"NewLine", "http://example.org/a\n.zo", false, false, false, false, false, false},
    {"TooLong", "http://example.org/" + std::string(8200, 'a'), false, false, false, false, false, false},
};

// Names each run after its label, so a failure shows the case by name and not by its index.
INSTANTIATE_TEST_SUITE_P(Urls, WorldMailboxGate, ::testing::ValuesIn(kGateCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
