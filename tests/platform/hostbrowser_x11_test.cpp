// The host browser in process, on its own private Xvfb, with the throw-away test plug-in: the
// tables, the attributes, streams and their writes and ends, requests, input events, X errors,
// screenshots, and the private server gone after the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <X11/X.h>

#include "platform/host/HostBrowser.h"
#include "platform/host/HostOptions.h"
#include "tests/platform/HostTestSupport.h"

namespace {

using tvx::host::HostBrowser;
using tvx::host::HostLog;
using tvx::host::HostOptions;
using tvx::host::ScriptCommand;
using tvx::host::ScriptVerb;
using tvxtest::count_lines;
using tvxtest::find_line;
using tvxtest::read_lines;
using tvxtest::values_of;

// A run of the host with the test plug-in, host and plug-in logging to one file.
//
// A loop turn steps every stream once and dispatches at most one timer tick, so a run of
// kStreamFrames frames sees every stream of these tests (at most a dozen steps) to its end.
constexpr const char* kStreamFrames = "--frames=20";

class HostBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_path_ = dir_.file("log.txt");
        world_ = dir_.make_file("world.zo", 40000);
        setenv("TVX_TEST_PLUGIN_LOG", log_path_.c_str(), 1);
        unsetenv("TVX_TEST_PLUGIN_NULL");
        unsetenv("TVX_TEST_PLUGIN_INIT_ERROR");
        unsetenv("TVX_TEST_PLUGIN_SIZE");
    }
    void TearDown() override {
        unsetenv("TVX_TEST_PLUGIN_NULL");
        unsetenv("TVX_TEST_PLUGIN_SIZE");
    }

    // Options for a headless run of a small window; `args` as on the command line.
    HostOptions options(std::vector<std::string> args) {
        args.insert(args.begin(), {"tvxhost", std::string("--plugin=") + TVX_TEST_PLUGIN_PATH, "--headless",
                                   "src=" + world_, "width=48", "height=32"});
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        HostOptions o;
        const auto r = tvx::host::parse_command_line(int(argv.size()), argv.data(), o);
        EXPECT_TRUE(r.ok) << r.error;
        return o;
    }
    // Runs to the end; answers the exit code.
    int run(std::vector<std::string> args) {
        HostLog log;
        EXPECT_TRUE(log.open(log_path_));
        HostBrowser host(options(std::move(args)), log);
        const int code = host.start();
        if (code != tvx::host::kExitSuccess) return host.finish(code);
        return host.run();
    }
    std::vector<std::string> lines() const { return read_lines(log_path_); }

    tvxtest::ScratchDir dir_;
    std::string log_path_;
    std::string world_;
};

TEST_F(HostBrowserTest, TablesCarryOurSizesAndVersionZeroPointNine) {
    HostLog log;
    ASSERT_TRUE(log.open(log_path_));
    HostBrowser host(options({kStreamFrames}), log);
    ASSERT_EQ(host.start(), tvx::host::kExitSuccess);
    // A browser table of the size browsers of today pass, longer than the named entries.
    EXPECT_EQ(host.browser_funcs().size, 448);
    EXPECT_EQ(np_version_major(host.browser_funcs().version), 0);
    EXPECT_EQ(np_version_minor(host.browser_funcs().version), 9);
    EXPECT_EQ(host.plugin_funcs().size, sizeof(NPPluginFuncs));
    EXPECT_EQ(host.plugin_funcs().version, np_version(0, 9));
    EXPECT_EQ(host.run(), tvx::host::kExitSuccess);
    // What the plug-in found when it was initialised: our browser table, and a table to fill that
    // announces its own size.
    const auto l = lines();
    EXPECT_GE(find_line(l, "plugin NP_Initialize browser size=448"
                           " version=9 plugin size=" + std::to_string(sizeof(NPPluginFuncs))),
              0);
    EXPECT_LT(find_line(l, "unserved browser entry"), 0) << "the test plug-in calls only the entries served";
    EXPECT_GE(find_line(l, "NP_GetValue 1 -> 0 \"Test Plugin\""), 0);
    EXPECT_GE(find_line(l, "NP_GetMIMEDescription -> \"application/x-Tarvex-object:zo:Tarvex object\""), 0);
}

TEST_F(HostBrowserTest, AttributesReachTheInstanceInOrderWithNullAndEmptyValues) {
    ASSERT_EQ(run({kStreamFrames, "--fixed-step", "Mixed=Case", "bare", "empty=", "FRAMESKIP=1"}), tvx::host::kExitSuccess);
    const auto l = lines();
    const int first = find_line(l, "plugin newp type=application/x-Tarvex-object mode=1 argc=8 saved=NULL");
    ASSERT_GE(first, 0);
    const std::vector<std::string> expected = {
        "plugin arg 0 src=" + world_, "plugin arg 1 width=48", "plugin arg 2 height=32", "plugin arg 3 Mixed=Case",
        "plugin arg 4 bare (null)",   "plugin arg 5 empty=",   "plugin arg 6 FRAMESKIP=1",
        "plugin arg 7 FRAMESKIP=0",
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(l[size_t(first) + 1 + i], expected[i]);
    EXPECT_GE(find_line(l, "newp type=application/x-Tarvex-object mode=1 argc=8 -> 0"), 0);
    // The instance is destroyed without a save record, before the library shuts down.
    const int destroyed = find_line(l, "plugin destroy save=NULL");
    EXPECT_GE(destroyed, 0);
    EXPECT_GT(find_line(l, "plugin NP_Shutdown"), destroyed);
}

struct WriteCase {
    const char* label;
    int file_size;
    int chunk;
    const char* writeready;              // the plug-in's answers in turn
    std::vector<long long> write_sizes;  // worked out from min(answer, chunk, 16384, bytes left)
};

class HostBrowserWrites : public HostBrowserTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(HostBrowserWrites, NeverExceedTheLastAnswerTheChunkOr16384) {
    const WriteCase& c = GetParam();
    world_ = dir_.make_file("sized.zo", size_t(c.file_size));
    // An empty stream is no world: the run says so in its code.
    ASSERT_EQ(run({kStreamFrames, "--chunk=" + std::to_string(c.chunk), std::string("writeready=") + c.writeready}),
              c.file_size == 0 ? tvx::host::kExitNoWorld : tvx::host::kExitSuccess);
    const auto l = lines();
    EXPECT_EQ(values_of(l, "write url=", "len"), c.write_sizes);
    EXPECT_EQ(count_lines(l, "plugin write longer than allowed"), 0);
    // Offsets run on without a gap, and the stream ends complete.
    long long offset = 0;
    const auto offsets = values_of(l, "write url=", "offset");
    for (size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_EQ(offsets[i], offset);
        offset += c.write_sizes[i];
    }
    EXPECT_EQ(offset, c.file_size);
    EXPECT_EQ(values_of(l, "destroystream url=", "reason"), std::vector<long long>{0});
}

const WriteCase kWriteCases[] = {
    {"Defaults", 40000, 16384, "16384", {16384, 16384, 7232}},
    {"ChunkSmallerThanAnswer", 2500, 1000, "16384", {1000, 1000, 500}},
    {"AnswerSmallerThanChunk", 700, 16384, "300", {300, 300, 100}},
    // An answer of 0 waits a turn; a larger answer than the chunk is cut to it.
    {"ZeroWaitsATurn", 3000, 1000, "200,0,0,5000", {200, 1000, 1000, 800}},
    {"AnswersAbove16384AreCut", 40000, 16384, "1000000", {16384, 16384, 7232}},
    {"EmptyFile", 0, 16384, "16384", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostBrowserWrites, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(HostBrowserTest, RefusedWriteEndsTheStreamWithANonZeroReason) {
    ASSERT_EQ(run({kStreamFrames, "--chunk=1000", "fail_at=2500"}), tvx::host::kExitNoWorld);
    const auto l = lines();
    EXPECT_EQ(values_of(l, "write url=", "offset"), (std::vector<long long>{0, 1000, 2000}));
    const int refused = find_line(l, "write url=file://" + world_ + " offset=2000 len=1000 -> -1");
    ASSERT_GE(refused, 0);
    const int ended = find_line(l, "destroystream url=", refused);
    ASSERT_GT(ended, refused);
    EXPECT_EQ(values_of(l, "destroystream url=", "reason"), std::vector<long long>{NPReason_NetworkError});
    EXPECT_EQ(find_line(l, "write url=", refused + 1), -1);
}

TEST_F(HostBrowserTest, AbortAtBreaksTheStreamOffAfterThatManyBytes) {
    ASSERT_EQ(run({kStreamFrames, "--chunk=1000", "--abort-at=2300", "--as-file"}), tvx::host::kExitNoWorld);
    const auto l = lines();
    EXPECT_EQ(values_of(l, "write url=", "len"), (std::vector<long long>{1000, 1000, 300}));
    EXPECT_EQ(values_of(l, "destroystream url=", "reason"), std::vector<long long>{NPReason_UserBreak});
    EXPECT_EQ(find_line(l, "asfile"), -1);  // a broken stream is no file
}

TEST_F(HostBrowserTest, AsFileHandsTheFileOverBeforeTheStreamEnds) {
    ASSERT_EQ(run({kStreamFrames, "--as-file"}), tvx::host::kExitSuccess);
    const auto l = lines();
    const int last_write = find_line(l, "write url=file://" + world_ + " offset=32768");
    const int as_file = find_line(l, "plugin asfile url=file://" + world_ + " fname=" + world_);
    const int ended = find_line(l, "plugin destroystream url=file://" + world_ + " reason=0");
    ASSERT_GE(last_write, 0);
    EXPECT_GT(as_file, last_write);
    EXPECT_GT(ended, as_file);
}

// A slow link: the writes of a stream come --write-every frames apart, the first at once; with
// --unknown-length the stream tells no length.
TEST_F(HostBrowserTest, ASlowLinksWritesComeFramesApartAndAnUnknownLengthIsZero) {
    HostLog log;
    ASSERT_TRUE(log.open(log_path_));
    HostBrowser host(options({"--chunk=10000", "--write-every=2", "--unknown-length"}), log);
    ASSERT_EQ(host.start(), tvx::host::kExitSuccess);
    // A turn writes (if the frame allows) before it ticks: once a turn has counted frame g, the
    // writes of frames 0 to g - 1 are done, one for each even frame: g = 2 saw one write, 3 and 4
    // two, and so on, up to the world's four. (The turn that begins the stream writes nothing, and
    // on a busy machine it may tick already: frame 1 may come before the first write.)
    for (uint64_t seen = 0; seen < 10;) {
        ASSERT_TRUE(host.turn());
        if (host.frames() == seen) continue;
        seen = host.frames();
        if (seen < 2) continue;
        const long long expected = std::min<long long>((static_cast<long long>(seen) - 1) / 2 + 1, 4);
        EXPECT_EQ(count_lines(lines(), "write url="), expected) << "at frame " << seen;
    }
    const auto l = lines();
    EXPECT_GE(find_line(l, "newstream url=file://" + world_ + " end=0 -> 0"), 0);
    EXPECT_EQ(values_of(l, "write url=", "offset"), (std::vector<long long>{0, 10000, 20000, 30000}));
    EXPECT_EQ(host.finish(tvx::host::kExitSuccess), tvx::host::kExitSuccess);
}

// The window taken away as a null NPWindow and as one without its platform data, and handed back:
// the plug-in hears each, and the frames go on at the host's rate meanwhile.
TEST_F(HostBrowserTest, TheWindowIsTakenAwayInEitherFormAndHandedBack) {
    const std::string script = dir_.file("script.txt");
    std::ofstream(script) << "at 3 unset-window\nat 6 show\nat 9 unset-wsinfo\nat 12 show\n";
    ASSERT_EQ(run({"--frames=16", "--script=" + script}), tvx::host::kExitSuccess);
    const auto l = lines();
    // The test plug-in answers 2 for no window at all, 0 for a window it cannot use.
    const int null = find_line(l, "setwindow NULL -> 2");
    ASSERT_GE(null, 0);
    const int shown = find_line(l, "setwindow window=0x", null);
    ASSERT_GT(shown, null);
    EXPECT_EQ(l[size_t(shown)].find("ws_info"), std::string::npos);
    const int bare = find_line(l, "plugin setwindow window=", shown + 1);
    ASSERT_GT(bare, shown);
    EXPECT_NE(l[size_t(bare)].find(" display=NULL depth=0"), std::string::npos) << l[size_t(bare)];
    const int bare_host = find_line(l, "setwindow window=0x", bare);
    ASSERT_GT(bare_host, bare);
    EXPECT_NE(l[size_t(bare_host)].find(" width=48 height=32 ws_info=NULL -> 0"), std::string::npos)
        << l[size_t(bare_host)];
    EXPECT_EQ(l[size_t(bare_host)].find("window=0x0 "), std::string::npos) << "the window itself is still named";
    const int back = find_line(l, "setwindow window=0x", bare_host + 1);
    ASSERT_GT(back, bare_host);
    EXPECT_NE(l[size_t(back)].find(" width=48 height=32 -> 0"), std::string::npos) << l[size_t(back)];
    EXPECT_GE(find_line(l, "Reached frame 16", back), 0);
}

TEST_F(HostBrowserTest, StreamRequestedInsideAWriteStartsAfterThatWriteHasReturned) {
    const std::string second = dir_.make_file("second.zo", 100);
    ASSERT_EQ(run({kStreamFrames, "--chunk=1000", "geturl_in_write=file://" + second}), tvx::host::kExitSuccess);
    const auto l = lines();
    const int request = find_line(l, "GetURL url=file://" + second + " target=NULL");
    const int answered = find_line(l, "plugin geturl file://" + second + " -> 0");
    const int write_returned = find_line(l, "write url=file://" + world_ + " offset=0 len=1000 -> 1000");
    const int started = find_line(l, "plugin newstream url=file://" + second);
    ASSERT_GE(request, 0);
    EXPECT_GT(answered, request);
    EXPECT_GT(write_returned, answered);
    EXPECT_GT(started, write_returned);
    EXPECT_GE(find_line(l, "destroystream url=file://" + second + " reason=0 -> 0"), 0);
}

struct RequestCase {
    const char* label;
    std::vector<std::string> args;  // "SECOND" stands for the path of a second world
    const char* answer;             // the plug-in's log of the request's answer
    bool streams;                   // whether the URL comes back as a stream
};

class HostBrowserRequests : public HostBrowserTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(HostBrowserRequests, AnswerAndStreamAsABrowserWould) {
    const std::string second = dir_.make_file("second.zo", 10);
    std::vector<std::string> args = {kStreamFrames};
    for (const auto& a : GetParam().args) {
        const auto at = a.find("SECOND");
        args.push_back(at == std::string::npos ? a : a.substr(0, at) + second + a.substr(at + 6));
    }
    ASSERT_EQ(run(args), tvx::host::kExitSuccess);
    const auto l = lines();
    EXPECT_GE(find_line(l, std::string("plugin geturl ") + GetParam().answer), 0);
    EXPECT_EQ(count_lines(l, "newstream url="), GetParam().streams ? 2 : 1);
}

const RequestCase kRequests[] = {
    {"UnmappedHttpIsRefused", {"geturl_in_write=http://example.invalid/w.zo"}, "http://example.invalid/w.zo -> 1", false},
    {"MissingFileIsRefused", {"geturl_in_write=file:///nonexistent/w.zo"}, "file:///nonexistent/w.zo -> 1", false},
    {"RelativeFileUrlIsRefused", {"geturl_in_write=file:w.zo"}, "file:w.zo -> 1", false},
    {"EncodedNulIsRefused", {"geturl_in_write=file:///tmp%00x"}, "file:///tmp%00x -> 1", false},
    {"MappedUrlStreams", {"--map=http://example.invalid/w.zo=SECOND", "geturl_in_write=http://example.invalid/w.zo"},
     "http://example.invalid/w.zo -> 0", true},
    {"LocalhostFileUrlStreams", {"geturl_in_write=file://localhostSECOND"}, "file://localhost", true},
    {"NavigationOpensNothing", {"geturl_in_write=file://SECOND", "geturl_target=_blank"}, "file://", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostBrowserRequests, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(HostBrowserTest, NavigationIsLoggedWithItsTargetAndAnsweredZero) {
    ASSERT_EQ(run({kStreamFrames, "geturl_in_write=http://example.invalid/", "geturl_target=_top"}),
              tvx::host::kExitSuccess);
    const auto l = lines();
    EXPECT_GE(find_line(l, "GetURL url=http://example.invalid/ target=_top"), 0);
    EXPECT_GE(find_line(l, "plugin geturl http://example.invalid/ -> 0"), 0);
}

TEST_F(HostBrowserTest, ServicesAreLoggedAndJavaIsAbsent) {
    ASSERT_EQ(run({kStreamFrames, "services=1", "status=Line\none"}), tvx::host::kExitSuccess);
    const auto l = lines();
    EXPECT_GE(find_line(l, "MemFlush 100000"), 0);
    EXPECT_GE(find_line(l, "plugin memflush -> 0"), 0);
    EXPECT_GE(find_line(l, "plugin getJavaEnv -> NULL"), 0);
    EXPECT_GE(find_line(l, "plugin getJavaPeer -> 0"), 0);
    EXPECT_GE(find_line(l, "Status Line\\x0Aone"), 0);  // one log line, whatever the text
}

TEST_F(HostBrowserTest, EntriesNotServedAreLoggedAndAnswerAnError) {
    ASSERT_EQ(run({kStreamFrames, "unserved=1"}), tvx::host::kExitSuccess);
    const auto l = lines();
    EXPECT_GE(find_line(l, "unserved browser entry uagent"), 0);
    EXPECT_GE(find_line(l, "plugin uagent -> NULL"), 0);
    EXPECT_GE(find_line(l, "unserved browser entry posturl"), 0);
    EXPECT_GE(find_line(l, "plugin posturl -> 1"), 0);
    EXPECT_GE(find_line(l, "unserved browser entry memalloc"), 0);
    EXPECT_GE(find_line(l, "plugin memalloc -> NULL"), 0);
    // The first entry that browsers appended after getvalue: the 18th, number 17 from 0.
    EXPECT_GE(find_line(l, "unserved browser entry 17"), 0);
    EXPECT_GE(find_line(l, "plugin first later entry -> 0"), 0);
}

TEST_F(HostBrowserTest, NullEntriesAreNeverCalledAndLoggedOnce) {
    setenv("TVX_TEST_PLUGIN_NULL", "setwindow,print,asfile", 1);
    ASSERT_EQ(run({"--timeout-ms=1000", "--frames=1", "--as-file"}), tvx::host::kExitFramesTimeout);
    const auto l = lines();
    EXPECT_EQ(count_lines(l, "plug-in offers no setwindow"), 1);
    EXPECT_EQ(count_lines(l, "plug-in offers no asfile"), 1);
    // Without a window the plug-in arms no timer, so the frame never comes; the stream runs anyway.
    EXPECT_EQ(values_of(l, "destroystream url=", "reason"), std::vector<long long>{0});
}

TEST_F(HostBrowserTest, EntriesPastThePluginsTableSizeAreNeverCalled) {
    // A table of a 32-bit plug-in's size: on this machine it ends within the asfile entry, so the
    // entries from there on are not the plug-in's, though the test plug-in fills them all.
    setenv("TVX_TEST_PLUGIN_SIZE", "52", 1);
    // Without its writeready the plug-in takes none of the world, which the run ends by.
    ASSERT_EQ(run({kStreamFrames}), tvx::host::kExitNoWorld);
    const auto l = lines();
    EXPECT_GE(find_line(l, "plug-in table size 52 is smaller than " + std::to_string(sizeof(NPPluginFuncs))), 0);
    EXPECT_GE(find_line(l, "plugin setwindow window="), 0) << "the entries within the size are called";
    EXPECT_EQ(count_lines(l, "plug-in offers no writeready"), 1);
    EXPECT_EQ(count_lines(l, "plugin writeready"), 0);
    EXPECT_EQ(count_lines(l, "plugin write begin"), 0);
}

TEST_F(HostBrowserTest, StreamBeforeWindowHandsTheWindowOverAfterTheStreamEnds) {
    ASSERT_EQ(run({"--frames=1", "--stream-before-window"}), tvx::host::kExitSuccess);
    const auto l = lines();
    const int ended = find_line(l, "destroystream url=");
    const int window = find_line(l, "setwindow window=0x");
    ASSERT_GE(ended, 0);
    EXPECT_GT(window, ended);
    EXPECT_LT(find_line(l, "newstream url="), ended);
}

// Runs the host by hand: turns until `done` holds for the log (an idle turn waits about 1 ms).
template <class Done>
bool turn_until(HostBrowser& host, const std::string& log_path, Done done) {
    for (int i = 0; i < 20000; ++i) {
        if (!host.turn()) return false;
        if (i % 20 == 0 && done(read_lines(log_path))) return true;
    }
    return false;
}

// How the host delivers pointer input: as events it sends itself, or, with --motion-hints, with
// the server's own pointer to a widget that asks for motion hints.
class HostBrowserPointer : public HostBrowserTest, public ::testing::WithParamInterface<bool> {
protected:
    bool hints() const { return GetParam(); }
};

TEST_P(HostBrowserPointer, PressReachesTheHandlerAndMotionWithoutAButtonDoesNot) {
    HostLog log;
    ASSERT_TRUE(log.open(log_path_));
    HostBrowser host(options(hints() ? std::vector<std::string>{"--motion-hints"} : std::vector<std::string>{}), log);
    ASSERT_EQ(host.start(), tvx::host::kExitSuccess);
    ASSERT_TRUE(turn_until(host, log_path_, [](const auto& l) { return find_line(l, "destroystream") >= 0; }));
    ScriptCommand move;
    move.verb = ScriptVerb::MovePointer;
    move.x = 5;
    move.y = 6;
    host.run_command(move);  // no button held: plain motion, which the handler did not ask for
    ScriptCommand press;
    press.verb = ScriptVerb::PressButton;
    press.button = 1;
    press.x = 12;
    press.y = 7;
    host.run_command(press);
    ScriptCommand drag = move;
    drag.x = 20;
    drag.buttons = Button1Mask;
    host.run_command(drag);
    ScriptCommand release = press;
    release.verb = ScriptVerb::ReleaseButton;
    host.run_command(release);
    ScriptCommand key;
    key.verb = ScriptVerb::PressKey;
    key.keysym = 0x61;  // a
    key.shift = true;
    host.run_command(key);
    ASSERT_TRUE(turn_until(host, log_path_, [](const auto& l) { return find_line(l, "plugin event KeyPress") >= 0; }));
    const auto l = lines();
    EXPECT_GE(find_line(l, "plugin event ButtonPress button=1 x=12 y=7 state=0x0"), 0);
    if (hints()) {
        // One hint, and nothing more: the test plug-in never asks where the pointer is, so the
        // move back to the release's place brings no second motion.
        EXPECT_GE(find_line(l, "plugin event MotionNotify x=20 y=6 state=0x100 hint"), 0);
        EXPECT_EQ(count_lines(l, "plugin event MotionNotify"), 1);
    } else {
        EXPECT_GE(find_line(l, "plugin event MotionNotify x=20 y=6 state=0x100"), 0);
        EXPECT_EQ(count_lines(l, "plugin event MotionNotify x=20 y=6 state=0x100 hint"), 0);
    }
    EXPECT_GE(find_line(l, "plugin event ButtonRelease button=1 x=12 y=7 state=0x100"), 0);
    EXPECT_GE(find_line(l, "plugin event KeyPress keysym=0x41 state=0x1"), 0);
    EXPECT_EQ(find_line(l, "plugin event MotionNotify x=5"), -1);
    EXPECT_EQ(host.finish(tvx::host::kExitSuccess), tvx::host::kExitSuccess);
}

// A widget that asks for all pointer motion (as a GTK host's does): the toolkit hands motion with
// no button held to the plug-in's handler too, which asked for button motion alone.
TEST_P(HostBrowserPointer, AWidgetAskingForAllMotionPassesMotionWithoutAButton) {
    HostLog log;
    ASSERT_TRUE(log.open(log_path_));
    std::vector<std::string> args = {"--widget-motion=all"};
    if (hints()) args.push_back("--motion-hints");
    HostBrowser host(options(args), log);
    ASSERT_EQ(host.start(), tvx::host::kExitSuccess);
    ASSERT_TRUE(turn_until(host, log_path_, [](const auto& l) { return find_line(l, "destroystream") >= 0; }));
    ScriptCommand move;
    move.verb = ScriptVerb::MovePointer;
    move.x = 5;
    move.y = 6;
    host.run_command(move);
    const std::string seen = std::string("plugin event MotionNotify x=5 y=6 state=0x0") + (hints() ? " hint" : "");
    ASSERT_TRUE(turn_until(host, log_path_, [&](const auto& l) { return find_line(l, seen) >= 0; }));
    EXPECT_EQ(host.finish(tvx::host::kExitSuccess), tvx::host::kExitSuccess);
}

INSTANTIATE_TEST_SUITE_P(Delivery, HostBrowserPointer, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "MotionHints" : "PlainMotion"); });

TEST_F(HostBrowserTest, ClosingTheWindowEndsTheRunInOrder) {
    HostLog log;
    ASSERT_TRUE(log.open(log_path_));
    HostBrowser host(options({}), log);
    ASSERT_EQ(host.start(), tvx::host::kExitSuccess);
    // What a window manager sends to the shell, the parent of the instance's window.
    Window root = 0, shell = 0;
    Window* children = nullptr;
    unsigned count = 0;
    ASSERT_NE(XQueryTree(host.display(), host.window(), &root, &shell, &children, &count), 0);
    if (children != nullptr) XFree(children);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = shell;
    e.xclient.message_type = XInternAtom(host.display(), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(host.display(), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(host.display(), shell, False, NoEventMask, &e);
    XFlush(host.display());
    EXPECT_EQ(host.run(), tvx::host::kExitSuccess);
    const auto l = lines();
    const int closed = find_line(l, "Window closed");
    ASSERT_GE(closed, 0);
    EXPECT_GT(find_line(l, "destroy -> 0"), closed);
    EXPECT_GT(find_line(l, "NP_Shutdown -> 0"), find_line(l, "destroy -> 0"));
}

TEST_F(HostBrowserTest, StreamTypeOtherThanNormalIsLogged) {
    ASSERT_EQ(run({kStreamFrames, "stype=3"}), tvx::host::kExitSuccess);
    const auto l = lines();
    const int begun = find_line(l, "newstream url=file://" + world_ + " end=40000 -> 0 stype=3");
    ASSERT_GE(begun, 0);
    EXPECT_EQ(find_line(l, "stream type 3 is not normal"), begun + 1);
}

TEST_F(HostBrowserTest, XErrorsAreLoggedAndTheRunGoesOn) {
    ASSERT_EQ(run({"--frames=5", "bad_x=1"}), tvx::host::kExitSuccess);
    const auto l = lines();
    const int made = find_line(l, "plugin made a bad X request");
    const int error = find_line(l, "X error 3 (");  // BadWindow
    ASSERT_GE(error, 0);
    EXPECT_LT(error, made);
    EXPECT_GE(find_line(l, "Reached frame 5"), 0);
}

struct ShotCase {
    const char* label;
    int depth;
    int tolerance;
};

class HostBrowserShots : public HostBrowserTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(HostBrowserShots, PngHoldsThePaintedColour) {
    const std::string png = dir_.file("shot.png");
    ASSERT_EQ(run({"--frames=3", "--visual-depth=" + std::to_string(GetParam().depth), "--screenshot=" + png,
                   "--window-size=70,40", "color=2080C0"}),
              tvx::host::kExitSuccess);
    int w = 0, h = 0;
    std::vector<tvxtest::Rgb> pixels;
    ASSERT_TRUE(tvxtest::read_png(png, w, h, pixels));
    EXPECT_EQ(w, 70);
    EXPECT_EQ(h, 40);
    const int t = GetParam().tolerance;
    for (const auto& p : {pixels.front(), pixels[size_t(20 * 70 + 35)], pixels.back()}) {
        EXPECT_NEAR(p.r, 0x20, t);
        EXPECT_NEAR(p.g, 0x80, t);
        EXPECT_NEAR(p.b, 0xC0, t);
    }
}

// 0x20, 0x80, 0xC0 are exact at 24 bits and through an 8-bit colormap; 5- and 6-bit channels
// come back within half a step (255 / 31 / 2 rounds up to 5).
const ShotCase kShots[] = {{"Depth24", 24, 0}, {"Depth16", 16, 5}, {"Depth15", 15, 5}, {"Depth8", 8, 0}};

INSTANTIATE_TEST_SUITE_P(Cases, HostBrowserShots, ::testing::ValuesIn(kShots),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(HostBrowserTest, ThePrivateServerIsGoneAfterTheRun) {
    pid_t pid = -1;
    {
        HostLog log;
        ASSERT_TRUE(log.open(log_path_));
        HostBrowser host(options({kStreamFrames}), log);
        ASSERT_EQ(host.start(), tvx::host::kExitSuccess);
        pid = host.server_pid();
        ASSERT_GT(pid, 0);
        EXPECT_FALSE(tvxtest::process_gone(pid));
        // Ended by the destructor alone, as when a test fails half-way.
    }
    EXPECT_TRUE(tvxtest::process_gone(pid));
    const auto l = lines();
    EXPECT_GE(find_line(l, "Xvfb stopped pid=" + std::to_string(pid)), 0);
}

}  // namespace
