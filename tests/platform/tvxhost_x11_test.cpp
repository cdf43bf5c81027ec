// The tvxhost program as a user runs it: exit codes and messages, a script of input, screenshots,
// and no private X server left behind after normal, failed and interrupted runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fileformat/io/Bytes.h"
#include "support/fileformat/Encoders.h"
#include "support/fileformat/RecordWriter.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/ClickableWorld.h"
#include "support/world/SampleWorld.h"
#include "support/world/StreamWorlds.h"
#include "tests/platform/HostTestSupport.h"

namespace {

using tvxtest::find_line;
using tvxtest::read_lines;

struct Outcome {
    int code = -1;        // exit code, or -1 when the program did not exit normally
    std::string errors;   // standard error
    std::string output;   // standard output
    pid_t pid = -1;
};

// Runs tvxhost with the test plug-in's log beside the host's. `env` entries NAME=VALUE are set,
// and NAME alone is removed, in the child only. `while_running` is called with the child's
// process id once it has started.
template <class WhileRunning>
Outcome run_tvxhost(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::string& plugin_log, const std::string& errors_path, WhileRunning while_running) {
    std::vector<std::string> all = {TVX_TVXHOST_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    Outcome out;
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TVX_TEST_PLUGIN_LOG", plugin_log.c_str(), 1);
        for (const auto& e : env) {
            const auto eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        const int fd = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, 2);
        const int out_fd = open((errors_path + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out_fd >= 0) dup2(out_fd, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    out.pid = pid;
    while_running(pid);
    int status = 0;
    // Wait at most a minute: a host that hangs fails the test instead of stalling it.
    for (int i = 0; i < 6000; ++i) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            out.errors = tvxtest::read_text(errors_path);
            out.output = tvxtest::read_text(errors_path + ".out");
            return out;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    out.errors = tvxtest::read_text(errors_path);
    return out;
}

class TvxHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = dir_.file("log.txt");
        world_ = dir_.make_file("world.zo", 5000);
    }
    Outcome run(std::vector<std::string> args, std::vector<std::string> env = {}) {
        return run_tvxhost(args, env, log_, dir_.file("stderr.txt"), [](pid_t) {});
    }
    // The usual line: the test plug-in, headless, a small window, the log in the scratch directory.
    std::vector<std::string> line(std::vector<std::string> more) const {
        std::vector<std::string> args = {std::string("--plugin=") + TVX_TEST_PLUGIN_PATH, "--headless", "--log=" + log_,
                                         "src=" + world_, "width=40", "height=30"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::vector<std::string> lines() const { return read_lines(log_); }
#ifdef TVX_PLUGIN_PATH
    // The real plug-in, headless for 20 frames, showing `file` as the page's world.
    Outcome run_real_plugin(const tvxtest::Bytes& file) {
        std::ofstream(world_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        return run({std::string("--plugin=") + TVX_PLUGIN_PATH, "--headless", "--log=" + log_, "src=" + world_,
                    "width=40", "height=30", "--frames=20"});
    }
#endif

    tvxtest::ScratchDir dir_;
    std::string log_;
    std::string world_;
};

struct ExitCase {
    const char* label;
    std::vector<std::string> args;  // "PLUGIN", "NOVALUE" and "WORLD" stand for the test files
    std::vector<std::string> env;
    int code;
    const char* message;  // on standard error
};

class TvxHostExits : public TvxHostTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(TvxHostExits, WithTheirCodeAndMessage) {
    std::vector<std::string> args;
    for (std::string a : GetParam().args) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"NOVALUE", TVX_TEST_PLUGIN_NO_GETVALUE_PATH},
                                         {"PLUGIN", TVX_TEST_PLUGIN_PATH},
                                         {"WORLD", world_}}) {
            const auto at = a.find(key);
            if (at != std::string::npos) a = a.substr(0, at) + value + a.substr(at + key.size());
        }
        args.push_back(a);
    }
    const Outcome o = run(args, GetParam().env);
    EXPECT_EQ(o.code, GetParam().code) << o.errors;
    EXPECT_NE(o.errors.find(GetParam().message), std::string::npos) << o.errors;
}

const ExitCase kExits[] = {
    {"Help", {"--help"}, {}, 0, ""},
    {"NoArguments", {}, {}, 1, "tvxhost: --plugin=PATH is required"},
    {"WidthPercentage", {"--plugin=PLUGIN", "src=WORLD", "width=100%"}, {}, 1, "attribute width: \"100%\""},
    {"HeightTooLarge", {"--plugin=PLUGIN", "src=WORLD", "height=5000"}, {}, 1, "attribute height"},
    {"SrcMissing", {"--plugin=PLUGIN"}, {}, 1, "attribute src is missing"},
    {"SrcUnreadable", {"--plugin=PLUGIN", "src=/nonexistent.zo"}, {}, 1, "attribute src: cannot read"},
    {"EmptyName", {"--plugin=PLUGIN", "src=WORLD", "="}, {}, 1, "empty name"},
    {"LogUnwritable", {"--plugin=PLUGIN", "src=WORLD", "--log=/nonexistent/log"}, {}, 1, "option --log"},
    {"PluginMissing", {"--plugin=/nonexistent/plugin.so", "--headless", "src=WORLD"}, {}, 2, "cannot load plug-in"},
    {"PluginNotASharedObject", {"--plugin=WORLD", "--headless", "src=WORLD"}, {}, 2, "cannot load plug-in"},
    {"EntryPointMissing", {"--plugin=NOVALUE", "--headless", "src=WORLD"}, {}, 2, "lacks NP_GetValue"},
    {"InitialiseRefused", {"--plugin=PLUGIN", "--headless", "src=WORLD"}, {"TVX_TEST_PLUGIN_INIT_ERROR=1"}, 2,
     "the plug-in refused to initialise (1)"},
    {"InstanceRefused", {"--plugin=PLUGIN", "--headless", "src=WORLD", "new_error=5"}, {}, 2,
     "the plug-in refused the instance (5)"},
    {"NoNewp", {"--plugin=PLUGIN", "--headless", "src=WORLD"}, {"TVX_TEST_PLUGIN_NULL=newp"}, 2, "offers no newp"},
    {"NoDisplayAndNoXvfb", {"--plugin=PLUGIN", "src=WORLD"}, {"DISPLAY", "PATH=/nonexistent"}, 3, "no display"},
    {"BadDisplay", {"--plugin=PLUGIN", "src=WORLD"}, {"DISPLAY=:99999"}, 3, "no display: cannot open :99999"},
    {"FramesNotReached", {"--plugin=PLUGIN", "--headless", "src=WORLD", "--frames=1", "--timeout-ms=200"},
     {"TVX_TEST_PLUGIN_NULL=setwindow"}, 4, "frame 1 not reached within 200 ms"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TvxHostExits, ::testing::ValuesIn(kExits),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(TvxHostTest, AttributeValuesOtherThanTheHostsPassUnchecked) {
    const Outcome o = run(line({"--frames=1", "color=not a colour", "weird name=\x01\x7f", "width2=50%"}));
    EXPECT_EQ(o.code, 0) << o.errors;
    const auto l = lines();
    EXPECT_GE(find_line(l, "plugin arg 5 width2=50%"), 0);
}

// The server of a run, read from its log, is gone once the host has exited.
void expect_server_gone(const std::vector<std::string>& l) {
    const pid_t pid = tvxtest::server_pid_in(l);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(tvxtest::process_gone(pid)) << "Xvfb " << pid << " is still running";
    EXPECT_GE(find_line(l, "Xvfb stopped pid=" + std::to_string(pid)), 0);
}

TEST_F(TvxHostTest, NoServerIsLeftAfterANormalRun) {
    EXPECT_EQ(run(line({"--frames=3"})).code, 0);
    expect_server_gone(lines());
}

TEST_F(TvxHostTest, NoServerIsLeftAfterFailedRuns) {
    EXPECT_EQ(run(line({"new_error=1"})).code, 2);
    expect_server_gone(lines());
    EXPECT_EQ(run(line({"--frames=1", "--timeout-ms=100"}), {"TVX_TEST_PLUGIN_NULL=setwindow"}).code, 4);
    expect_server_gone(lines());
}

class TvxHostSignals : public TvxHostTest, public ::testing::WithParamInterface<int> {};

TEST_P(TvxHostSignals, EndTheRunInOrderAndStopTheServer) {
    const std::string log = log_;
    const Outcome o = run_tvxhost(line({}), {}, log_, dir_.file("stderr.txt"), [&log](pid_t pid) {
        // Interrupt once the plug-in has its window and its stream has ended.
        for (int i = 0; i < 1000 && find_line(read_lines(log), "destroystream url=") < 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(pid, GetParam());
    });
    // As a shell reports a process the signal ended: 130 and 143.
    EXPECT_EQ(o.code, 128 + GetParam()) << o.errors;
    const auto l = lines();
    const int stopped = find_line(l, "Stopped by signal " + std::to_string(GetParam()));
    const int destroyed = find_line(l, "destroy -> 0");
    const int shut_down = find_line(l, "NP_Shutdown -> 0");
    const int server = find_line(l, "Xvfb stopped");
    ASSERT_GE(stopped, 0);
    EXPECT_GT(destroyed, stopped);
    EXPECT_GT(shut_down, destroyed);
    EXPECT_GT(server, shut_down);
    expect_server_gone(l);
}

INSTANTIATE_TEST_SUITE_P(Cases, TvxHostSignals, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM"); });

TEST_F(TvxHostTest, ScriptPlaysInputAtItsFramesAndEndsTheRun) {
    const std::string script = dir_.file("script.txt");
    const std::string shot = dir_.file("at5.png");
    std::ofstream(script) << "at 3 press 3 10 11\n"
                             "at 3 move 1 2\n"
                             "at 3 move 4 5 3\n"
                             "at 3 release 3 10 11\n"
                             "at 4 key Left\n"
                             "at 4 expose\n"
                             "at 5 shot " << shot << "\n"
                             "at 6 print full\n"
                             "at 6 print embed\n"
                             "at 7 hide\n"
                             "at 7 show\n"
                             "at 8 resize 60 50\n"
                             "at 12 destroy\n"
                             "at 12 quit\n";
    const Outcome o = run(line({"--script=" + script, "color=00FF00"}));
    EXPECT_EQ(o.code, 0) << o.errors;
    const auto l = lines();
    EXPECT_GE(find_line(l, "plugin event ButtonPress button=3 x=10 y=11 state=0x0"), 0);
    EXPECT_GE(find_line(l, "plugin event MotionNotify x=4 y=5 state=0x400"), 0);
    EXPECT_EQ(find_line(l, "plugin event MotionNotify x=1 y=2"), -1);
    EXPECT_GE(find_line(l, "plugin event ButtonRelease button=3 x=10 y=11 state=0x400"), 0);
    EXPECT_GE(find_line(l, "plugin event KeyPress keysym=0xff51 state=0x0"), 0);
    EXPECT_GE(find_line(l, "plugin event Expose"), 0);
    EXPECT_GE(find_line(l, "print mode=2 -> pluginPrinted=0"), 0);
    EXPECT_GE(find_line(l, "plugin print mode=1"), 0);
    // Hidden (window 0), shown again, then resized: three hand-overs after the first.
    const int hidden = find_line(l, "setwindow window=0x0 x=0 y=0 width=40 height=30 -> 0");
    ASSERT_GE(hidden, 0);
    const int shown = find_line(l, "setwindow window=0x", hidden + 1);
    ASSERT_GT(shown, hidden);
    EXPECT_EQ(l[size_t(shown)].find("window=0x0 "), std::string::npos);
    const int resized = find_line(l, "setwindow window=0x", shown + 1);
    ASSERT_GT(resized, shown);
    EXPECT_NE(l[size_t(resized)].find(" width=60 height=50 -> 0"), std::string::npos);
    EXPECT_GE(find_line(l, "Quit at frame 12"), 0);
    // The destroyed instance is not destroyed again at the end.
    EXPECT_EQ(tvxtest::count_lines(l, "destroy -> 0"), 1);
    int w = 0, h = 0;
    std::vector<tvxtest::Rgb> pixels;
    ASSERT_TRUE(tvxtest::read_png(shot, w, h, pixels));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(pixels[0].g, 255);
    expect_server_gone(l);
}

// The plug-in arms no timer while it has no window: the frames go on at the host's own rate, so
// that a later command and --frames are still reached.
TEST_F(TvxHostTest, AScriptGoesOnWhileTheWindowIsHiddenOrTheInstanceDestroyed) {
    const std::string script = dir_.file("script.txt");
    std::ofstream(script) << "at 10 hide\nat 11 show\nat 14 destroy\n";
    const Outcome o = run(line({"--script=" + script, "--frames=25", "--timeout-ms=15000"}));
    EXPECT_EQ(o.code, 0) << o.errors;
    const auto l = lines();
    const int hidden = find_line(l, "setwindow window=0x0 ");
    ASSERT_GE(hidden, 0);
    const int shown = find_line(l, "setwindow window=0x", hidden + 1);
    ASSERT_GT(shown, hidden);
    EXPECT_EQ(l[size_t(shown)].find("window=0x0 "), std::string::npos);
    const int destroyed = find_line(l, "destroy -> 0", shown);
    EXPECT_GT(destroyed, shown);
    EXPECT_GT(find_line(l, "Reached frame 25", destroyed), destroyed);
}

// Without --log the terminal gets what the user ran the host for, not the calls.
TEST_F(TvxHostTest, WithoutALogOnlyErrorsAndResultsReachTheTerminal) {
    const std::string shot = dir_.file("shot.png");
    const Outcome o = run({std::string("--plugin=") + TVX_TEST_PLUGIN_PATH, "--headless", "src=" + world_, "width=40",
                           "height=30", "--frames=3", "--screenshot=" + shot});
    EXPECT_EQ(o.code, 0) << o.errors;
    EXPECT_EQ(o.errors, "");
    EXPECT_EQ(o.output, "Screenshot " + shot + "\n");
    // An error still shows, once, named as the host's.
    const Outcome bad = run({std::string("--plugin=") + TVX_TEST_PLUGIN_PATH, "--headless", "src=" + world_,
                             "new_error=5"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.errors, "tvxhost: the plug-in refused the instance (5)\n");
    EXPECT_EQ(bad.output, "");
}

struct LoadFailureCase {
    const char* label;
    std::vector<std::string> args;
    bool empty_world;
    const char* message;  // after "tvxhost: no world shown: <url>: "
};

class TvxHostLoadFailures : public TvxHostTest, public ::testing::WithParamInterface<LoadFailureCase> {};

// A world the plug-in does not take is one line on standard error, and --frames ends with a code
// of its own.
TEST_P(TvxHostLoadFailures, AreReportedInOneLineAndEndTheRunWithTheirCode) {
    if (GetParam().empty_world) std::ofstream(world_, std::ios::trunc);
    std::vector<std::string> args = line({"--frames=10"});
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const Outcome o = run(args);
    EXPECT_EQ(o.code, 6) << o.errors;
    EXPECT_EQ(o.errors, "tvxhost: no world shown: file://" + world_ + ": " + GetParam().message + "\n");
    EXPECT_GE(find_line(lines(), "Reached frame 10"), 0);
}

const LoadFailureCase kLoadFailures[] = {
    {"StreamRefused", {"newstream_error=1"}, false, "the plug-in refused its stream (error 1)"},
    {"DataRefused", {"--chunk=1000", "fail_at=2500"}, false,
     "its stream was destroyed at byte 2000 with reason 1: the plug-in refused its data"},
    {"BrokenOff", {"--abort-at=100"}, false, "its stream was destroyed at byte 100 with reason 2: broken off by --abort-at"},
    {"EmptyStream", {}, true, "its stream was empty"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TvxHostLoadFailures, ::testing::ValuesIn(kLoadFailures),
                         [](const auto& info) { return std::string(info.param.label); });

struct WorldCase {
    const char* label;
    std::vector<std::string> args;  // after the usual line; WORLD, OTHER, EMPTY and DIR as below
    const char* script;             // none for null
    int code;
    const char* errors;  // the whole of standard error, with the same words
};

class TvxHostWorlds : public TvxHostTest, public ::testing::WithParamInterface<WorldCase> {};

// Which world a run stands by and how it says so: the "no world shown" line names the world that
// failed, by its own URL; the exit code is that of the last world the run meant to show (the
// page's, or the last a script streamed), and a world whose stream has not ended when --frames
// ends the run is not shown. Mistakes in the command line are one line and one hint.
TEST_P(TvxHostWorlds, AreJudgedByTheirOwnStreams) {
    const std::string other = dir_.make_file("other.zo", 3000);
    const std::string empty = dir_.make_file("empty.zo", 0);
    const auto expand = [&](std::string text) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"WORLD", world_},
                                         {"OTHER", other},
                                         {"EMPTY", empty},
                                         {"DIR", dir_.path()}})
            for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
                text.replace(at, key.size(), value);
        return text;
    };
    std::vector<std::string> extra;
    for (const std::string& a : GetParam().args) extra.push_back(expand(a));
    if (GetParam().script != nullptr) {
        std::ofstream(dir_.file("script.txt")) << expand(GetParam().script);
        extra.push_back("--script=" + dir_.file("script.txt"));
    }
    const Outcome o = run(line(extra));
    EXPECT_EQ(o.code, GetParam().code) << o.errors;
    EXPECT_EQ(o.errors, expand(GetParam().errors));
}

const WorldCase kWorlds[] = {
    {"ALaterWorldThatLoadsDecides", {"src=EMPTY", "--frames=10"}, "at 2 stream file://WORLD\n", 0,
     "tvxhost: no world shown: file://EMPTY: its stream was empty\n"},
    {"AStreamedWorldThatFailsIsNamed", {"--frames=10"}, "at 2 stream file://EMPTY\n", 6,
     "tvxhost: no world shown: file://EMPTY: its stream was empty\n"},
    {"AStreamedWorldRefusedByThePlugIn", {"--frames=10", "--chunk=1000", "fail_at=2500"},
     "at 2 stream file://OTHER\n", 6,
     "tvxhost: no world shown: file://WORLD: its stream was destroyed at byte 2000 with reason 1: the plug-in "
     "refused its data\n"
     "tvxhost: no world shown: file://OTHER: its stream was destroyed at byte 2000 with reason 1: the plug-in "
     "refused its data\n"},
    // The plug-in never asks for data: the page's world never arrives.
    {"TheRunEndsBeforeItsWorldArrives", {"--frames=3", "writeready=0"}, nullptr, 6,
     "tvxhost: no world shown: file://WORLD: the run ended before its world had arrived (0 of its 5000 bytes had "
     "come)\n"},
    // The page's world takes one write; the streamed one is never asked for its data.
    {"TheRunEndsBeforeAStreamedWorldArrives", {"--frames=10", "writeready=16384,0"}, "at 2 stream file://OTHER\n", 6,
     "tvxhost: no world shown: file://OTHER: the run ended before its world had arrived (0 of its 3000 bytes had "
     "come)\n"},
    {"QuitEndsTheRunAsAsked", {"writeready=0"}, "at 3 quit\n", 0, ""},
    {"AScriptThatIsADirectory", {"--script=DIR"}, nullptr, 1,
     "tvxhost: option --script: cannot read \"DIR\": not a regular file\ntry tvxhost --help\n"},
    {"AMapThatIsADirectory", {"--map=http://example.test/w.zo=DIR"}, nullptr, 1,
     "tvxhost: option --map: cannot read \"DIR\": not a regular file\ntry tvxhost --help\n"},
    {"AnUnknownCommandHasOneHint", {}, "at 1 jump\n", 1,
     "tvxhost: script line 1 \"at 1 jump\": unknown command \"jump\"\ntry tvxhost --help\n"},
    {"AnUnknownOptionHasOneHint", {"--jump"}, nullptr, 1,
     "tvxhost: unknown option \"--jump\"\ntry tvxhost --help\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TvxHostWorlds, ::testing::ValuesIn(kWorlds),
                         [](const auto& info) { return std::string(info.param.label); });

#ifdef TVX_PLUGIN_PATH
struct DecodeCase {
    const char* label;
    bool cut;  // the world ends half-way through its body
    int code;
    const char* errors;  // after "tvxhost: no world shown: <url>: "; null for none
};

class TvxHostDecodeFailures : public TvxHostTest, public ::testing::WithParamInterface<DecodeCase> {};

// The real plug-in takes a cut world's stream whole and fails only in decoding it, which it tells
// neither the page nor the stream: the host hears of it from the plug-in all the same.
TEST_P(TvxHostDecodeFailures, AreReportedInOneLineAndEndTheRunWithTheirCode) {
    tvxtest::Bytes file = tvxtest::scene_stream_world();
    if (GetParam().cut) file.resize(file.size() / 2);
    const Outcome o = run_real_plugin(file);
    EXPECT_EQ(o.code, GetParam().code) << o.errors;
    // The plug-in names the loader's reason: the record the file ended in, at its last byte.
    const std::string reason = GetParam().cut ? ": the file ended inside a record (record \"" : "";
    EXPECT_EQ(o.errors.substr(0, o.errors.find('"') + 1),
              GetParam().errors ? "tvxhost: no world shown: file://" + world_ + ": " + GetParam().errors + reason
                                : std::string());
    if (GetParam().cut) {
        const std::string tail = "\", byte " + std::to_string(file.size()) + ")\n";
        EXPECT_TRUE(o.errors.size() > tail.size() && o.errors.ends_with(tail)) << o.errors;
    }
    const auto l = lines();
    // The whole stream reached the plug-in and was ended normally.
    EXPECT_GE(find_line(l, "destroystream url=file://" + world_ + " reason=0 -> 0"), 0);
    EXPECT_GE(find_line(l, "Reached frame 20"), 0);
}

const DecodeCase kDecodeCases[] = {
    {"Cut", true, 6, "the plug-in aborted the load"},
    {"Whole", false, 0, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, TvxHostDecodeFailures, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.label); });

class TvxHostHeaderCuts : public TvxHostTest, public ::testing::WithParamInterface<size_t> {};

// The sample world cut inside its header (the 8 clear bytes and the 12 of the preamble), or right
// after it, shows no world: the plug-in aborts the load, and the run ends with its code and line.
TEST_P(TvxHostHeaderCuts, ShowNoWorldAndEndTheRunWithItsCode) {
    tvxtest::Bytes file = tvxtest::sample_world();
    file.resize(GetParam());
    const Outcome o = run_real_plugin(file);
    EXPECT_EQ(o.code, 6) << o.errors;
    EXPECT_EQ(o.errors, "tvxhost: no world shown: file://" + world_ +
                            ": the plug-in aborted the load: the file ended inside its header (byte " +
                            std::to_string(GetParam()) + ")\n");
    EXPECT_GE(find_line(lines(), "Reached frame 20"), 0);
}

// A stream too short for the plug-in's header check whose bytes are no world's: refused as any
// other stream that is not a world.
TEST_F(TvxHostTest, AShortStreamThatIsNoWorldShowsNoWorld) {
    const Outcome o = run_real_plugin(tvxtest::Bytes{'Z', 'Z'});
    EXPECT_EQ(o.code, 6) << o.errors;
    EXPECT_EQ(o.errors, "tvxhost: no world shown: file://" + world_ +
                            ": the plug-in aborted the load: the file does not begin with the world magic (byte 0)\n");
}

// A whole file whose compressed data ends inside a record is named for that, apart from a file
// cut short (the "Cut" case above): an old-generation body, one LZ stream that ends (with its end
// item) inside the second record's size. Its decoder has taken the file's last byte by then.
TEST_F(TvxHostTest, ACorruptCompressedBodyIsNamedApartFromACutFile) {
    tvxtest::OldRecord record;
    record.tag = tvx::fourcc("ZZZZ");
    record.payload = {'a', 0};
    std::vector<tvxtest::ByteRange> ranges;
    tvxtest::Bytes decoded = tvxtest::old_list({record, record}, true, true, &ranges);
    ASSERT_EQ(ranges.size(), 2u);
    decoded.resize(ranges[1].begin + 6);
    tvxtest::WorldFileOptions options;
    options.version = "0200";
    const tvxtest::Bytes file = tvxtest::world_file(tvxtest::lz_encode(decoded), options);
    const Outcome o = run_real_plugin(file);
    EXPECT_EQ(o.code, 6) << o.errors;
    EXPECT_EQ(o.errors, "tvxhost: no world shown: file://" + world_ +
                            ": the plug-in aborted the load: the compressed data ended early or is corrupt (record \"ZZZZ\", byte " +
                            std::to_string(file.size()) + ")\n");
}

struct TwoWorldsCase {
    const char* label;
    bool page_cut;      // the page's world ends half-way through its body
    bool streamed_cut;  // likewise the world the script streams next
    int code;
};

class TvxHostTwoWorlds : public TvxHostTest, public ::testing::WithParamInterface<TwoWorldsCase> {};

// The real plug-in fails a cut world only once it decodes it, and tells the host; the host blames
// the world it was showing then, and the last world decides the run's code.
TEST_P(TvxHostTwoWorlds, TheLastWorldDecidesAndAFailedOneIsNamed) {
    const auto write_world = [](const std::string& path, bool cut) {
        tvxtest::Bytes file = tvxtest::scene_stream_world();
        if (cut) file.resize(file.size() / 2);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    };
    const std::string streamed = dir_.file("next.zo");
    write_world(world_, GetParam().page_cut);
    write_world(streamed, GetParam().streamed_cut);
    const std::string script = dir_.file("script.txt");
    std::ofstream(script) << "at 5 stream file://" << streamed << "\n";
    const Outcome o = run({std::string("--plugin=") + TVX_PLUGIN_PATH, "--headless", "--log=" + log_,
                           "src=" + world_, "width=40", "height=30", "--frames=30", "--script=" + script});
    EXPECT_EQ(o.code, GetParam().code) << o.errors;
    std::string expected;
    for (const auto& [cut, path] : {std::pair<bool, std::string>{GetParam().page_cut, world_}, {GetParam().streamed_cut, streamed}})
        if (cut) expected += "tvxhost: no world shown: file://" + path + ": the plug-in aborted the load: the file ended inside a record";
    std::string said;
    // Each line up to its reason's record, which the loader names.
    for (size_t at = 0; at < o.errors.size();) {
        const size_t end = o.errors.find('\n', at);
        const std::string one = o.errors.substr(at, end == std::string::npos ? std::string::npos : end - at);
        said += one.substr(0, one.find(" (record"));
        at = end == std::string::npos ? o.errors.size() : end + 1;
    }
    EXPECT_EQ(said, expected) << o.errors;
}

INSTANTIATE_TEST_SUITE_P(Cases, TvxHostTwoWorlds,
                         ::testing::Values(TwoWorldsCase{"CutThenWhole", true, false, 0},
                                           TwoWorldsCase{"WholeThenCut", false, true, 6},
                                           TwoWorldsCase{"CutThenCut", true, true, 6},
                                           TwoWorldsCase{"WholeThenWhole", false, false, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(Cuts, TvxHostHeaderCuts, ::testing::Values(1, 3, 7, 8, 9, 14, 19, 20),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

// The real plug-in in a window of kShotWidth x kShotHeight, on the world of `file`.
class TvxHostRealPlugin : public TvxHostTest {
protected:
    static constexpr int kShotWidth = 100;
    static constexpr int kShotHeight = 60;

    void write_world(const tvxtest::Bytes& file) {
        std::ofstream(world_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    Outcome run_real(const std::string& script, std::vector<std::string> more) {
        const std::string path = dir_.file("script.txt");
        std::ofstream(path) << script;
        std::vector<std::string> args = {std::string("--plugin=") + TVX_PLUGIN_PATH, "--headless", "--log=" + log_,
                                         "src=" + world_, "width=" + std::to_string(kShotWidth),
                                         "height=" + std::to_string(kShotHeight), "--script=" + path};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }
    // The pixels of a shot the run wrote.
    std::vector<tvxtest::Rgb> shot(const std::string& name) {
        int w = 0, h = 0;
        std::vector<tvxtest::Rgb> pixels;
        EXPECT_TRUE(tvxtest::read_png(dir_.file(name), w, h, pixels)) << name;
        EXPECT_EQ(w, kShotWidth);
        EXPECT_EQ(h, kShotHeight);
        if (pixels.size() != size_t(kShotWidth) * kShotHeight) pixels.assign(size_t(kShotWidth) * kShotHeight, {-1, -1, -1});
        return pixels;
    }
    static tvxtest::Rgb at(const std::vector<tvxtest::Rgb>& pixels, int x, int y) {
        return pixels[size_t(y) * kShotWidth + size_t(x)];
    }
};

std::string rgb_text(const tvxtest::Rgb& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

bool same(const tvxtest::Rgb& a, const tvxtest::Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

struct ProgressCase {
    const char* label;
    std::vector<std::string> more;  // attributes and host options
    bool shown;
    tvxtest::Rgb filled;     // the middle row of the filled part
    tvxtest::Rgb remainder;  // the empty part
};

class TvxHostProgressBar : public TvxHostRealPlugin, public ::testing::WithParamInterface<ProgressCase> {};

// The page's world arrives over a slow link, a quarter of the file a frame, and the shot at frame 2
// is taken while it arrives. A turn of the host's loop writes before it ticks, and a command of
// frame 2 runs at the start of the turn after the tick that reached it: the picture in the shot
// is that tick's, with every write before the shot (one or two: two when every tick had a turn
// of its own before it, one when the machine held the host back past two ticks).
//
// The bar runs along the bottom of the window: five rows with five below them (rows 50 to 54 of
// 60), inset a tenth of the width each side (columns 10 to 89), its filled part as long as the
// share that has come (for two quarters, columns 10 to about 50).
//
// The filled part is PBCOLOR, opaque, shaded by the bar's grey band: its middle row (row 52) has
// the band's white texel 0xFF, and each channel c of the colour gives floor(0xFF x c / 256), so
// 0xFF gives 0xFE and 0 gives 0; what the frame had there (black) adds nothing, since the texel's
// alpha is 0x60 and 0 x (255 - 0x60) / 256 is 0. The empty part is the colour's (c x 0x6060) >> 16
// in each channel (0xFF gives 0x5F), translucent over the black frame, which it leaves as it is.
TEST_P(TvxHostProgressBar, ShowsTheShareOfTheStreamThatHasCome) {
    const tvxtest::Bytes file = tvxtest::clickable_world();
    write_world(file);
    const size_t chunk = (file.size() + 3) / 4;
    std::vector<std::string> more = {"--chunk=" + std::to_string(chunk), "--write-every=1"};
    more.insert(more.end(), GetParam().more.begin(), GetParam().more.end());
    const Outcome o = run_real("at 2 shot " + dir_.file("arriving.png") + "\nat 40 shot " + dir_.file("loaded.png") +
                                   "\nat 40 quit\n",
                               more);
    ASSERT_EQ(o.code, 0) << o.errors;
    const auto l = lines();
    const int shot_line = find_line(l, "Screenshot " + dir_.file("arriving.png"));
    ASSERT_GE(shot_line, 0);
    const int writes = tvxtest::count_lines(std::vector<std::string>(l.begin(), l.begin() + shot_line), "write url=");
    ASSERT_GE(writes, 1);
    ASSERT_LE(writes, 2);

    const auto arriving = shot("arriving.png");
    const tvxtest::Rgb corner = at(arriving, 0, 0);
    if (!GetParam().shown) {
        // Nothing drawn: the window is as the host made it, all of one colour.
        for (size_t i = 0; i < arriving.size(); ++i)
            ASSERT_TRUE(same(arriving[i], corner)) << "pixel " << i << " " << rgb_text(arriving[i]);
        return;
    }
    const tvxtest::Rgb black{0, 0, 0};
    EXPECT_TRUE(same(corner, black)) << rgb_text(corner);
    // The share that has come over the bar's 80 columns; two columns each side of the split are
    // left to the rounding of the edge.
    const double split = 10.0 + 80.0 * double(size_t(writes) * chunk) / double(file.size());
    for (const int x : {10, 11, int(split) - 2}) {
        EXPECT_TRUE(same(at(arriving, x, 52), GetParam().filled)) << x << " " << rgb_text(at(arriving, x, 52));
    }
    for (const int x : {int(split) + 3, 70, 89}) {
        EXPECT_TRUE(same(at(arriving, x, 52), GetParam().remainder)) << x << " " << rgb_text(at(arriving, x, 52));
    }
    for (const int y : {50, 54})
        EXPECT_FALSE(same(at(arriving, 20, y), black)) << "the bar's row " << y;
    // Nothing beside, above or below it.
    for (const auto& [x, y] : {std::pair{9, 52}, {90, 52}, {20, 49}, {20, 55}, {70, 49}, {70, 59}, {50, 30}})
        EXPECT_TRUE(same(at(arriving, x, y), black)) << x << "," << y << " " << rgb_text(at(arriving, x, y));

    // The world unpacked, the bar is gone.
    const auto loaded = shot("loaded.png");
    for (const auto& [x, y] : {std::pair{11, 52}, {30, 52}, {70, 52}, {89, 52}}) {
        EXPECT_FALSE(same(at(loaded, x, y), GetParam().filled)) << x << "," << y;
        EXPECT_FALSE(same(at(loaded, x, y), GetParam().remainder)) << x << "," << y;
    }
}

const ProgressCase kProgressCases[] = {
    {"InThePagesColour", {"PBCOLOR=FF00FF"}, true, {0xFE, 0, 0xFE}, {0x5F, 0, 0x5F}},
    {"WhiteByDefault", {}, true, {0xFE, 0xFE, 0xFE}, {0x5F, 0x5F, 0x5F}},
    {"HiddenByDisablePB", {"PBCOLOR=FF00FF", "DISABLEPB=1"}, false, {}, {}},
    {"NoneForAnUnknownLength", {"PBCOLOR=FF00FF", "--unknown-length"}, false, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TvxHostProgressBar, ::testing::ValuesIn(kProgressCases),
                         [](const auto& info) { return std::string(info.param.label); });

class TvxHostWindowAway : public TvxHostRealPlugin, public ::testing::WithParamInterface<const char*> {};

// The window taken away in each of its forms: a click on the triangle (whose click hides it) and
// exposes meanwhile draw nothing and cause no X error (a frame drawn for the first expose would
// take the click, one for the second would show it); the window handed back draws the click.
TEST_P(TvxHostWindowAway, DrawsNothingUntilTheWindowIsBack) {
    write_world(tvxtest::clickable_world(tvxtest::ClickAction::kHide));
    // The triangle covers the middle of the window.
    constexpr int kX = kShotWidth / 2, kY = kShotHeight / 2;
    const std::string press = " 1 " + std::to_string(kX) + " " + std::to_string(kY) + "\n";
    const Outcome o = run_real("at 40 shot " + dir_.file("before.png") + "\nat 41 " + GetParam() +
                                   "\nat 42 press" + press + "at 42 release" + press + "at 43 expose\nat 47 expose\n" +
                                   "at 55 shot " + dir_.file("away.png") + "\nat 56 show\nat 90 shot " +
                                   dir_.file("back.png") + "\nat 90 quit\n",
                               {});
    ASSERT_EQ(o.code, 0) << o.errors;
    const auto l = lines();
    EXPECT_EQ(find_line(l, "X error"), -1);
    const tvxtest::Rgb triangle{0xFF, 0x80, 0x40};
    EXPECT_TRUE(same(at(shot("before.png"), kX, kY), triangle)) << rgb_text(at(shot("before.png"), kX, kY));
    EXPECT_TRUE(same(at(shot("away.png"), kX, kY), triangle)) << "drawn while away: " << rgb_text(at(shot("away.png"), kX, kY));
    EXPECT_FALSE(same(at(shot("back.png"), kX, kY), triangle)) << "the click is not drawn once the window is back";
}

INSTANTIATE_TEST_SUITE_P(Forms, TvxHostWindowAway, ::testing::Values("hide", "unset-window", "unset-wsinfo"),
                         [](const auto& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });
#endif

TEST_F(TvxHostTest, ResizeHandsOverTheNewSizeAndTheScreenHoldsIt) {
    const std::string script = dir_.file("script.txt");
    const std::string shot = dir_.file("big.png");
    std::ofstream(script) << "at 2 resize 300 200\nat 6 quit\n";
    const Outcome o = run(line({"--script=" + script, "--screenshot=" + shot, "color=FF0000"}));
    EXPECT_EQ(o.code, 0) << o.errors;
    const auto l = lines();
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const std::string& s) {
        return s.rfind("setwindow window=0x", 0) == 0 && s.find(" width=300 height=200 -> 0") != std::string::npos;
    }));
    int w = 0, h = 0;
    std::vector<tvxtest::Rgb> pixels;
    ASSERT_TRUE(tvxtest::read_png(shot, w, h, pixels));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(pixels.back().r, 255);
}

TEST_F(TvxHostTest, ScreenshotThatCannotBeWrittenIsAnError) {
    const Outcome unwritable = run(line({"--frames=1", "--screenshot=/nonexistent/dir/x.png"}));
    EXPECT_EQ(unwritable.code, 9);
    EXPECT_NE(unwritable.errors.find("screenshot /nonexistent/dir/x.png failed"), std::string::npos)
        << unwritable.errors;
    // No window left to read: the instance was destroyed by the script.
    const std::string script = dir_.file("script.txt");
    std::ofstream(script) << "at 1 destroy\nat 1 quit\n";
    const Outcome gone = run(line({"--script=" + script, "--screenshot=" + dir_.file("x.png")}));
    EXPECT_EQ(gone.code, 9);
    EXPECT_NE(gone.errors.find("failed: no window"), std::string::npos) << gone.errors;
}

struct ScriptFailureCase {
    const char* label;
    const char* script;  // "DIR" stands for the scratch directory
    int code;
    const char* errors;  // the whole of standard error; "DIR" as above
};

class TvxHostScriptFailures : public TvxHostTest, public ::testing::WithParamInterface<ScriptFailureCase> {};

// A script command that cannot be carried out is one line on standard error, naming its line; the
// rest of the script still plays, and the run ends with the code of the first failure.
TEST_P(TvxHostScriptFailures, AreReportedInOneLineEachAndEndTheRunWithTheirCode) {
    const auto expand = [this](std::string text) {
        for (size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at))
            text.replace(at, 3, dir_.path());
        return text;
    };
    const std::string script = dir_.file("script.txt");
    std::ofstream(script) << expand(GetParam().script);
    const Outcome o = run(line({"--script=" + script, "--frames=8", "--timeout-ms=15000"}));
    EXPECT_EQ(o.code, GetParam().code) << o.errors;
    EXPECT_EQ(o.errors, expand(GetParam().errors));
    // The run went on to its end.
    EXPECT_GE(find_line(lines(), "Reached frame 8"), 0);
}

const ScriptFailureCase kScriptFailures[] = {
    {"StreamOfAnUnmappedUrl", "at 1 stream http://example.invalid/w.zo\n", 7,
     "tvxhost: script line 1: stream: http://example.invalid/w.zo: no --map entry answers it and it names no local "
     "file\n"},
    {"StreamOfAMissingFile", "at 1 stream file://DIR/missing.zo\n", 7,
     "tvxhost: script line 1: stream: file://DIR/missing.zo: cannot read DIR/missing.zo: No such file or "
     "directory\n"},
    {"ShowAfterDestroy", "at 1 destroy\nat 2 show\n", 8,
     "tvxhost: script line 2: show: no instance: it was destroyed\n"},
    {"InputAfterDestroy", "# after the instance\nat 1 destroy\nat 2 press 1 5 5\n", 8,
     "tvxhost: script line 3: press: no instance: it was destroyed\n"},
    {"ShotUnwritable", "at 2 shot DIR/no/such/dir/x.png\n", 9,
     "tvxhost: screenshot DIR/no/such/dir/x.png failed: cannot write \"DIR/no/such/dir/x.png\": No such file or "
     "directory\n"},
    // Every failure is told; the first one's code ends the run.
    {"TheFirstFailureGivesTheCode",
     "at 1 stream http://example.invalid/w.zo\nat 2 destroy\nat 3 show\n", 7,
     "tvxhost: script line 1: stream: http://example.invalid/w.zo: no --map entry answers it and it names no local "
     "file\n"
     "tvxhost: script line 3: show: no instance: it was destroyed\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TvxHostScriptFailures, ::testing::ValuesIn(kScriptFailures),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
