// URL splitting, building and resolution against a base, and the gate every outgoing URL passes.
#include "world/Limits.h"
#include "world/Url.h"
#include "world/UrlCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using tvx::world::IsUrlAllowed;
using tvx::world::kMaxUrlLength;
using tvx::world::UrlRequest;

using Owned = std::unique_ptr<char[]>;

// Checks the URL code from its parts upwards: splitting a text into six parts, joining them again,
// resolving one text against a base, normalising paths, and deciding whether a URL may be used for
// a request. Splitting comes first because its result decides everything after it; a text with a
// ":" anywhere has a scheme and is not joined to the base. Built and resolved URLs arrive as new
// arrays that the caller frees, hence Owned. Resolution can give null, which this helper turns
// into "<null>" so that tables can hold plain strings.
std::string resolve(const char* base, const char* relative) {
    const Owned out(RelativeToAbsoluteURL(base, relative));
    return out ? std::string(out.get()) : std::string("<null>");
}

// The expected parts are written without their markers: no ":" after the scheme, no "//" before
// the net location, and no ";", "?" or "#". The path keeps its leading "/". A part that is absent
// is an empty string, not null.
struct SplitCase {
    const char* label;
    const char* url;
    const char* scheme;
    const char* netloc;
    const char* path;
    const char* params;
    const char* query;
    const char* fragment;
};

TEST(UrlSplit, EveryPartPresentOrAbsent) {
    // The parts are cut off in a fixed order: the scheme at the first ":", then the fragment, the
    // net location, and the query before the parameters. For "x:#f?g;h" the scheme is "x", and "#"
    // then takes all the rest, so the fragment is "f?g;h" and no query or parameters are found. A
    // net location ends at a ";" as well as at a "/".
    const SplitCase cases[] = {
        {"all six", "http://host/p/q;par?qu#fr", "http", "host", "/p/q", "par", "qu", "fr"},
        {"empty text", "", "", "", "", "", "", ""},
        {"scheme only", "http:", "http", "", "", "", "", ""},
        {"scheme and net location", "http://h", "http", "h", "", "", "", ""},
        {"scheme and path", "mailto:a@b", "mailto", "", "a@b", "", "", ""},
        {"net location only", "//host", "", "host", "", "", "", ""},
        {"net location, no scheme", "//h/p;x?y#z", "", "h", "/p", "x", "y", "z"},
        {"empty net location", "///p", "", "", "/p", "", "", ""},
        {"net location then parameters", "//h;p", "", "h", "", "p", "", ""},
        {"absolute path", "/path/to", "", "", "/path/to", "", "", ""},
        {"relative path", "a/b", "", "", "a/b", "", "", ""},
        {"parameters only", ";p", "", "", "", "p", "", ""},
        {"query only", "?q", "", "", "", "", "q", ""},
        {"fragment only", "#f", "", "", "", "", "", "f"},
        {"parameters before query", "a;b?c", "", "", "a", "b", "c", ""},
        // ";" is searched only before the "?", and "?" and ";" only before the "#".
        {"semicolon inside query", "a?b;c", "", "", "a", "", "b;c", ""},
        {"fragment keeps ? and ;", "x:#f?g;h", "x", "", "", "", "", "f?g;h"},
        // Any ":" makes a scheme of what precedes the first one.
        {"colon inside query", "g?x=a:b", "g?x=a", "", "b", "", "", ""},
        {"colon inside fragment", "a#b:c", "a#b", "", "c", "", "", ""},
        {"two colons", "a:b:c", "a", "", "b:c", "", "", ""},
        {"empty scheme", ":x", "", "", "x", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new object for each row, so that no part of the row before can hide a missing one.
        mURL url;
        url.SplitString(c.url);
        EXPECT_STREQ(url.scheme(), c.scheme);
        EXPECT_STREQ(url.netloc(), c.netloc);
        EXPECT_STREQ(url.path(), c.path);
        EXPECT_STREQ(url.params(), c.params);
        EXPECT_STREQ(url.query(), c.query);
        EXPECT_STREQ(url.fragment(), c.fragment);
    }
}

TEST(UrlSplit, NoPartIsNullBeforeOrAfterASplit) {
    mURL url;
    for (const char* p : {url.scheme(), url.netloc(), url.path(), url.params(), url.query(), url.fragment()})
        EXPECT_STREQ(p, "");
    // Fills all six parts, so that the split of null after it has something to clear. Null has to
    // behave like an empty text and leave no part null, as readers use the parts without checking.
    url.SplitString("http://h/p;a?b#c");
    url.SplitString(nullptr);
    for (const char* p : {url.scheme(), url.netloc(), url.path(), url.params(), url.query(), url.fragment()})
        EXPECT_STREQ(p, "");
}

TEST(UrlBuild, JoinsThePartsWithTheirMarkers) {
    struct Case {
        const char* url;
        const char* built;
    };
    const Case cases[] = {
        {"http://host/p/q;par?qu#fr", "http://host/p/q;par?qu#fr"},
        {"http:", "http:"},
        {"//h", "//h"},
        {"?q", "?q"},
        {"#f", "#f"},
        {";p", ";p"},
        {"", ""},
        // An empty net location leaves no "//", and empty markers are dropped.
        {"///p", "/p"},
        {"http://h/p;?#", "http://h/p"},
        {"a#b:c", "a#b:c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        mURL url;
        url.SplitString(c.url);
        // The text belongs to the caller; Owned frees it with delete[] at the end of each pass.
        const Owned built(url.BuildString());
        EXPECT_STREQ(built.get(), c.built);
    }
}

struct ResolveCase {
    const char* relative;
    const char* absolute;
};

// The examples of RFC 1808, section 5, all of which the resolution rules reproduce.
TEST(UrlResolve, StandardExamplesAgainstOneBase) {
    // The base has all six parts filled, so each row shows which of them the result takes over.
    // The last segment "d" is dropped when a relative path is joined, which makes "/b/c/" the
    // folder to start from.
    const char* base = "http://a/b/c/d;p?q#f";
    // For "../g" the joined path "/b/c/../g" becomes "/b/g". The row "?y" keeps the path and
    // parameters but neither the old query nor the fragment, while the empty text keeps
    // everything. A path starting with "/" is taken as it stands, so "/./g" is not normalised.
    const ResolveCase cases[] = {
        // Normal examples.
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/d;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        // Abnormal examples.
        {"", "http://a/b/c/d;p?q#f"},
        {"../../../g", "http://a/../g"},
        {"../../../../g", "http://a/../../g"},
        {"/./g", "http://a/./g"},
        {"/../g", "http://a/../g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/./y"},
        {"g;x=1/../y", "http://a/b/c/g;x=1/../y"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
        {"http:", "http:"},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(resolve(base, c.relative), c.absolute);
    }
}

// Cases where these rules differ from the RFC or pin down a choice of their own, worked by hand.
TEST(UrlResolve, EdgeCasesOfTheseRules) {
    struct Case {
        const char* label;
        const char* base;
        const char* relative;
        const char* absolute;
    };
    // In the row "segment then parent" the folder "/a/b/" and "d/.." join to "/a/b/d/..", whose
    // last two segments cancel out to leave "/a/b/". A text with its own scheme or net location
    // keeps its path untouched: "//other/p/../q" gains "https:" and still contains the "..".
    const Case cases[] = {
        {"parent", "http://h/a/b/c", "../d", "http://h/a/d"},
        {"same folder", "http://h/a/b/c", "./d", "http://h/a/b/d"},
        {"segment then parent", "http://h/a/b/c", "d/..", "http://h/a/b/"},
        {"empty relative keeps everything", "http://h/a/b/c;p?q#f", "", "http://h/a/b/c;p?q#f"},
        {"query keeps path and parameters", "http://h/a/b/c;p?x#f", "?q", "http://h/a/b/c;p?q"},
        {"own scheme stays unchanged", "http://h/a/b/c", "ftp://x/../y", "ftp://x/../y"},
        {"own net location takes the scheme only", "https://h/a/b/c;p?q", "//other/p/../q", "https://other/p/../q"},
        // The first ":" lies inside the query, so the text has the scheme "g?x=a" and stays.
        {"colon in a query makes a scheme", "http://h/a/b/c", "g?x=a:b", "g?x=a:b"},
        {"fragment keeps ? and ;", "http://h/a/b/c", "g#s?t;u", "http://h/a/b/g#s?t;u"},
        {"parameters drop the base query", "http://h/a;p?q", ";x", "http://h/a;x"},
        {"fragment alone keeps parameters and query", "http://h/a;p?q#f", "#g", "http://h/a;p?q#g"},
        // A base path without "/" contributes nothing but the leading "/".
        {"base without a slash in its path", "mailto:someone", "x/y", "mailto:/x/y"},
        {"base without a path", "http://h", "x", "http://h/x"},
        {"base with an empty scheme", "//h/a/b", "c", "//h/a/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(resolve(c.base, c.relative), c.absolute);
    }
}

TEST(UrlResolve, MissingTextsAndTheLengthCap) {
    const std::string at_cap = "http://h/" + std::string(kMaxUrlLength - 9, 'a');
    const std::string over_cap = at_cap + "a";
    ASSERT_EQ(at_cap.size(), kMaxUrlLength);
    struct Case {
        const char* label;
        const char* base;
        const char* relative;
        std::string absolute;
    };
    // The cap applies to each input separately: a text of exactly the cap passes, while one more
    // character gives null even if the other text is empty. Without a base the relative text is
    // the answer as it stands, null included; with a base, a null relative counts as empty. The
    // rows point into at_cap and over_cap, which must therefore outlive the table unchanged.
    const std::vector<Case> cases = {
        {"both null", nullptr, nullptr, "<null>"},
        {"no base", nullptr, "x/y", "x/y"},
        {"empty base", "", "x/y", "x/y"},
        {"empty base, null relative", "", nullptr, "<null>"},
        {"null relative", "http://h/a", nullptr, "http://h/a"},
        {"empty relative", "http://h/a", "", "http://h/a"},
        {"relative at the cap", "", at_cap.c_str(), at_cap},
        {"base at the cap", at_cap.c_str(), "", at_cap},
        {"relative over the cap", "http://h/a", over_cap.c_str(), "<null>"},
        {"relative over the cap, no base", nullptr, over_cap.c_str(), "<null>"},
        {"base over the cap", over_cap.c_str(), "x", "<null>"},
        {"base over the cap, empty relative", over_cap.c_str(), "", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(resolve(c.base, c.relative), c.absolute);
    }
}

// The longest paths the cap lets through, with the most removals they can ask for.
TEST(UrlResolve, LongestPathsResolve) {
    // Whole-number division rounds down, so the base stays at the cap or just below it.
    const size_t segments = (kMaxUrlLength - 9) / 2;  // "http://h/" then "s/" repeated
    // Each "../" takes three characters and one is kept back for the final "g".
    const size_t parents = (kMaxUrlLength - 1) / 3;   // "../" repeated, then "g"
    std::string base = "http://h/";
    for (size_t i = 0; i < segments; ++i) base += "s/";
    std::string relative;
    for (size_t i = 0; i < parents; ++i) relative += "../";
    relative += "g";
    ASSERT_LE(base.size(), kMaxUrlLength);
    ASSERT_LE(relative.size(), kMaxUrlLength);
    // The expected text below subtracts the two unsigned counts, which would wrap round if there
    // were more parents than segments.
    ASSERT_LT(parents, segments);
    // Each "../" takes one "s/" away.
    std::string want = "http://h/";
    for (size_t i = 0; i < segments - parents; ++i) want += "s/";
    want += "g";
    EXPECT_EQ(resolve(base.c_str(), relative.c_str()), want);

    // More parents than segments: the surplus "/../" stay after the root.
    std::string shallow = "http://h/s/s/x";
    std::string up;
    // Comes to 6000 characters, which together with the "g" must stay within the cap, or the
    // answer would be null.
    for (int i = 0; i < 2000; ++i) up += "../";
    std::string kept = "http://h";
    // The base's folder is "/s/s/", as the last segment "x" is dropped. Two of the 2000 parents
    // use up the two segments, and 1998 remain after the host.
    for (int i = 0; i < 2000 - 2; ++i) kept += "/..";
    EXPECT_EQ(resolve(shallow.c_str(), (up + "g").c_str()), kept + "/g");
}

TEST(UrlResolve, ResultMayReplaceEitherInput) {
    mURL base, relative;
    base.SplitString("http://h/a/b;p?q");
    relative.SplitString("../c#f");
    // The object written to is also the relative input, so its parts must not be overwritten
    // before they have been read. The joined path "/a/../c" becomes "/c", and the query of the
    // base is dropped because the relative text has a path.
    relative.RelativeToAbsolute(&base, &relative);
    Owned built(relative.BuildString());
    EXPECT_STREQ(built.get(), "http://h/c#f");

    relative.SplitString("?z");
    // Now the result replaces the base. Only the query changes from "q" to "z"; the path and the
    // parameters are its own and must survive the call.
    base.RelativeToAbsolute(&base, &relative);
    built.reset(base.BuildString());
    EXPECT_STREQ(built.get(), "http://h/a/b;p?z");
}

// Each step of the normalisation on its own.
TEST(UrlNormalise, StepByStep) {
    struct Case {
        const char* label;
        const char* path;
        const char* normalised;
    };
    // The last row passes through all the steps: the dots go first, giving "/x/y/../z/w/..", then
    // "y/../" is removed, giving "/x/z/w/..", and the final parent takes "w" with it to leave
    // "/x/z/". In "/a/b/../../c" the leftmost pair goes first, giving "/a/../c" and then "/c".
    const Case cases[] = {
        {"dot segment", "/a/./b", "/a/b"},
        {"dot segments in a run collapse", "/a/././b", "/a/b"},
        {"dot at the start", "./a", "a"},
        {"dot after a non-slash stays", "/a./b", "/a./b"},
        {"final dot", "/a/b/.", "/a/b/"},
        {"lone slash-dot", "/.", "/"},
        {"lone dot", ".", "."},
        {"segment and parent", "/a/b/../c", "/a/c"},
        {"leftmost first, again from the start", "/a/b/../../c", "/c"},
        {"leading parent stays", "/../a", "/../a"},
        {"parent of a parent stays", "/a/../../b", "/../b"},
        {"segment with no slash before it stays", "a/../b", "a/../b"},
        // An empty segment is still a segment with a "/" before it.
        {"empty segment", "/a//../b", "/a/b"},
        {"final parent", "/a/b/..", "/a/"},
        {"final parent of the root stays", "/..", "/.."},
        {"final parent after a parent stays", "/../..", "/../.."},
        {"final parent, segment with no slash before it", "a/..", "a/.."},
        {"too short for a final parent", "..", ".."},
        {"all steps", "/x/./y/../z/./w/..", "/x/z/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = c.path;
        // Works in place on the string, which is why the path is copied out of the table first.
        tvx::world::normalise_url_path(path);
        EXPECT_EQ(path, c.normalised);
    }
}

// The rules' literal procedure: every search for "/../" starts again at the beginning.
std::string normalise_literally(std::string p) {
    // Removes a "./" only where a segment starts, so "a./b" stays. The index does not move on
    // after a removal, because the next "./" may have slid into the same place: "/a/././b" loses
    // both at index 3.
    for (size_t i = 0; i + 1 < p.size();) {
        if (p.compare(i, 2, "./") == 0 && (i == 0 || p[i - 1] == '/'))
            p.erase(i, 2);
        else
            ++i;
    }
    // Only the dot goes and the "/" stays. A lone "." has no "/" before it and is left alone.
    if (p.size() >= 2 && p.substr(p.size() - 2) == "/.") p.pop_back();
    // Runs until a whole search removes nothing, since one removal can bring the next segment and
    // its parent together.
    for (bool removed = true; removed;) {
        removed = false;
        // Continuing from at + 1 passes over a parent that cannot be removed, such as a leading
        // one, and still finds those behind it.
        for (size_t at = p.find("/../"); at != std::string::npos; at = p.find("/../", at + 1)) {
            // Nothing stands before a match at 0, and at - 1 would wrap round to the largest value
            // and make rfind search the whole text.
            if (at == 0) continue;
            const size_t slash = p.rfind('/', at - 1);
            // Two kinds of segment have to stay: one with no "/" before it, and one that is itself
            // "..", which must not cancel out its neighbour.
            if (slash == std::string::npos || p.substr(slash + 1, at - slash - 1) == "..") continue;
            // Removes the segment and the parent but keeps the "/" in front. In "/a/b/../c" the
            // match is at 4 and the slash at 2, so five characters from index 3 go and "/a/c" is
            // left.
            p.erase(slash + 1, at + 4 - (slash + 1));
            removed = true;
            break;
        }
    }
    // The length test comes first because size() - 3 would wrap round for a shorter text.
    if (p.size() > 2 && p.substr(p.size() - 3) == "/..") {
        const size_t at = p.size() - 3;
        // With at equal to 0 the whole path is "/..", which has no segment to remove and stays.
        // Otherwise "/a/b/.." has at = 4 and slash = 2, and is cut down to "/a/".
        const size_t slash = at == 0 ? std::string::npos : p.rfind('/', at - 1);
        if (slash != std::string::npos && p.substr(slash + 1, at - slash - 1) != "..") p.resize(slash + 1);
    }
    return p;
}

// The linear normalisation agrees with the literal one on every path of up to nine characters
// over "/", "." and "a".
TEST(UrlNormalise, AgreesWithTheLiteralProcedureOnEveryShortPath) {
    // The rules single out only "/" and "."; the letter represents any other character.
    const char alphabet[] = {'/', '.', 'a'};
    size_t checked = 0;
    for (size_t length = 0; length <= 9; ++length) {
        // Becomes 3 to the power of length, the number of different paths of that length.
        size_t combinations = 1;
        for (size_t i = 0; i < length; ++i) combinations *= 3;
        for (size_t n = 0; n < combinations; ++n) {
            std::string path;
            // Reads n as a number in base 3, lowest digit first. For length 2 and n = 5 the digits
            // are 2 and 1, which spell "a.".
            for (size_t i = 0, k = n; i < length; ++i, k /= 3) path += alphabet[k % 3];
            std::string fast = path;
            tvx::world::normalise_url_path(fast);
            // Stops at the first difference, as going on could print thousands of failures.
            ASSERT_EQ(fast, normalise_literally(path)) << "path " << path;
            ++checked;
        }
    }
    // Guards the loops themselves: if they skipped paths, the comparison above could pass without
    // having covered them.
    EXPECT_EQ(checked, 29524u);  // (3^10 - 1) / 2
}

// The two answers are kept apart because the request matters: a mailto URL may be opened for the
// user but not fetched.
struct GateCase {
    const char* label;
    const char* base;
    const char* url;
    bool link;   // allowed when opened for the user
    bool fetch;  // allowed when fetched for the viewer
};

constexpr const char* kWebBase = "http://www.example.com/dir/page.html";
// A page that is itself a file may lead to other file URLs, which the web page above may not.
constexpr const char* kFileBase = "file:///home/user/page.html";

TEST(UrlGate, AcceptsAndRefusesByBaseAndRequest) {
    // The resolved scheme decides, whatever its case: http, https and ftp pass, mailto passes as a
    // link only, and file needs a file base. With no base a relative text has no scheme and is
    // refused. "?q=a:b" is refused because its first ":" makes "?q=a" the scheme. Control
    // characters and a leading space are refused even in an http URL.
    const GateCase cases[] = {
        {"web: relative link", kWebBase, "world.zo", true, true},
        {"web: other host", kWebBase, "//other.host/w.zo", true, true},
        {"web: http", kWebBase, "http://x/y", true, true},
        {"web: https in capitals", kWebBase, "HTTPS://x/y", true, true},
        {"web: ftp", kWebBase, "ftp://x/y", true, true},
        {"web: mixed-case http", kWebBase, "HtTp://x", true, true},
        {"web: http without net location", kWebBase, "http:w.zo", true, true},
        {"web: mailto", kWebBase, "mailto:a@b.c", true, false},
        {"web: mailto in capitals", kWebBase, "MAILTO:a@b.c", true, false},
        {"web: file", kWebBase, "file:///etc/passwd", false, false},
        {"web: javascript", kWebBase, "javascript:alert(1)", false, false},
        {"web: javascript, mixed case", kWebBase, "JavaScript:alert(1)", false, false},
        {"web: data", kWebBase, "data:text/html,<b>x</b>", false, false},
        {"web: vbscript", kWebBase, "vbscript:x", false, false},
        {"web: about", kWebBase, "about:blank", false, false},
        {"web: unknown scheme", kWebBase, "gopher://x/", false, false},
        {"web: tab", kWebBase, "http://x/a\tb", false, false},
        {"web: line feed in a relative link", kWebBase, "a\nb", false, false},
        {"web: unit separator", kWebBase, "http://x/\x1f", false, false},
        {"web: delete", kWebBase, "http://x/\x7f", false, false},
        {"web: leading space", kWebBase, " http://x/", false, false},
        {"web: colon inside a query", kWebBase, "?q=a:b", false, false},
        {"web: empty url is the page", kWebBase, "", true, true},
        {"web: null url is the page", kWebBase, nullptr, true, true},
        {"file: relative link", kFileBase, "world.zo", true, true},
        {"file: file", kFileBase, "file:///etc/x", true, true},
        {"file: file in capitals", kFileBase, "FILE:/x", true, true},
        {"file: http", kFileBase, "http://x/", true, true},
        {"file: mailto", kFileBase, "mailto:a@b.c", true, false},
        {"file: javascript", kFileBase, "javascript:x", false, false},
        {"file base in capitals: relative link", "FILE:///home/u/p.html", "x.zo", true, true},
        {"none: http", nullptr, "http://x/w.zo", true, true},
        {"none: relative link", nullptr, "w.zo", false, false},
        {"none: absolute path", nullptr, "/abs/w.zo", false, false},
        {"none: file", nullptr, "file:///x", false, false},
        {"none: mailto", nullptr, "mailto:a@b.c", true, false},
        {"none: null url", nullptr, nullptr, false, false},
        {"none: empty url", nullptr, "", false, false},
        {"empty base: relative link", "", "w.zo", false, false},
        {"empty base: file", "", "file:///x", false, false},
    };
    for (const GateCase& c : cases) {
        for (const auto& [request, want] : {std::pair{UrlRequest::kLink, c.link}, {UrlRequest::kFetch, c.fetch}}) {
            SCOPED_TRACE(std::string(c.label) + (request == UrlRequest::kLink ? " (link)" : " (fetch)"));
            // Captures around a single call, so that the text compared below belongs to this case
            // and this request only. The capture has to be fetched before the next pass starts
            // another.
            testing::internal::CaptureStderr();
            const bool allowed = IsUrlAllowed(c.base, c.url, request);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(allowed, want);
            // A refusal says so once, without the URL.
            EXPECT_EQ(err, want ? "" : "Tarvex: link refused\n");
        }
    }
}

TEST(UrlGate, LengthOfTheResolvedUrl) {
    const std::string at_cap = "http://x/" + std::string(kMaxUrlLength - 9, 'a');
    const std::string over_cap = at_cap + "a";
    // Base and relative each within the cap, the joined URL beyond it.
    const std::string long_base = "http://x/" + std::string(kMaxUrlLength - 20, 'b') + "/";
    // The base has 9 + (cap - 20) + 1 = cap - 10 characters. Its path ends in "/", so nothing is
    // dropped when joining, and 100 more make 90 characters too many.
    const std::string long_relative(100, 'c');
    // The c_str() pointers are valid only as long as the strings above live and stay unchanged.
    const GateCase cases[] = {
        {"absolute at the cap", kWebBase, at_cap.c_str(), true, true},
        {"absolute over the cap", kWebBase, over_cap.c_str(), false, false},
        {"base over the cap", over_cap.c_str(), "w.zo", false, false},
        {"joined over the cap", long_base.c_str(), long_relative.c_str(), false, false},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.label);
        // One capture covers both requests and its text is thrown away; it only keeps the refusals
        // out of the test output.
        testing::internal::CaptureStderr();
        EXPECT_EQ(IsUrlAllowed(c.base, c.url, UrlRequest::kLink), c.link);
        EXPECT_EQ(IsUrlAllowed(c.base, c.url, UrlRequest::kFetch), c.fetch);
        testing::internal::GetCapturedStderr();
    }
}

}  // namespace
