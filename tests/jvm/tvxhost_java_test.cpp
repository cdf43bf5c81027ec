// The host program with Java: --java=jvm starts the runtime before the plug-in's start and offers
// its environment; the default offers none.
#include "support/BuildKind.h"
#include "support/world/JavaWorlds.h"
#include "support/world/StreamWorlds.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct HostRun {
    int code = -1;
    std::vector<std::string> log;
    std::string errors;  // standard error
    std::string output;  // standard output
    std::string world;   // the world file's path
};

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs tvxhost headless on a world (the small scene unless given) with the arguments given and the
// host script given (none when empty), until its 20th frame, under an address-space limit in MiB
// when one is given; its log is read back.
HostRun run_host(const std::vector<std::string>& more, const tvxtest::Bytes& bytes = tvxtest::scene_stream_world(),
                 const std::string& script = {}, uint64_t address_space_mib = 0) {
    char dir_template[] = "/tmp/tvxjavahostXXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string world = dir + "/world.zo", log = dir + "/log.txt", script_path = dir + "/script.txt";
    const std::string errors = dir + "/errors.txt", output = dir + "/output.txt";
    std::ofstream(world, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::vector<std::string> args = {TVX_TVXHOST_PATH, std::string("--plugin=") + TVX_PLUGIN_PATH, "--headless",
                                     "--log=" + log, "--frames=20", "--timeout-ms=20000", "src=" + world};
    if (!script.empty()) {
        std::ofstream(script_path) << script;
        args.push_back("--script=" + script_path);
    }
    args.insert(args.end(), more.begin(), more.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    HostRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        const int err_fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int out_fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err_fd >= 0) dup2(err_fd, 2);
        if (out_fd >= 0) dup2(out_fd, 1);
        if (address_space_mib != 0) {
            const rlimit limit{address_space_mib << 20, address_space_mib << 20};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) run.log.push_back(line);
    run.errors = read_all(errors);
    run.output = read_all(output);
    run.world = world;
    std::remove(errors.c_str());
    std::remove(output.c_str());
    std::remove(world.c_str());
    std::remove(log.c_str());
    std::remove(script_path.c_str());
    rmdir(dir.c_str());
    return run;
}

int index_of(const std::vector<std::string>& log, const std::string& line) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i] == line) return int(i);
    return -1;
}

// The first line that starts with the prefix, and its index; -1 for none.
int index_of_prefix(const std::vector<std::string>& log, const std::string& prefix, std::string* line = nullptr) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].rfind(prefix, 0) == 0) {
            if (line) *line = log[i];
            return int(i);
        }
    return -1;
}

TEST(TvxHostJava, WithJavaTheRuntimeStartsBeforeThePluginAndThePagesScriptsReachThePeer) {
    const HostRun run = run_host({"--java=jvm", "ONSCENELOADED=scene()", "ONLOADFINISHED=done()"});
    const int started = index_of(run.log, "Java runtime started");
    const int env = index_of(run.log, "Java env");
    const int init = index_of(run.log, "NP_Initialize -> 0 (plug-in table size=104 version=0x9)");
    ASSERT_GE(started, 0);
    EXPECT_LT(started, env);
    EXPECT_LT(env, init) << "the plug-in's start asks for the environment";
    EXPECT_EQ(index_of(run.log, "GetJavaEnv -> NULL"), -1);
    // The peer is made with the instance's handle, which is never 0 for a live instance.
    std::string peerline;
    const int peer = index_of_prefix(run.log, "JavaPeer handle=", &peerline);
    EXPECT_NE(peerline, "JavaPeer handle=0");
    const int scene = index_of(run.log, "Script scene()");
    const int done = index_of(run.log, "Script done()");
    EXPECT_GT(peer, init);
    EXPECT_GT(scene, peer);
    EXPECT_GT(done, scene);
    EXPECT_GE(index_of(run.log, "NP_Shutdown -> 0"), 0);
    EXPECT_EQ(run.code, 0);
}

// The user's terminal gets the page's scripts, and none of the runtime's notes for the maintainers
// of the host's classes.
TEST(TvxHostJava, TheTerminalGetsThePagesScriptsAndNoRuntimeWarnings) {
    const HostRun run = run_host({"--java=jvm", "ONSCENELOADED=scene()", "ONLOADFINISHED=done()"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, "Script scene()\nScript done()\n");
}

// A stream that is not a world: the plug-in aborts the load, and the page's load-aborted script is
// the signal the host reports, once.
TEST(TvxHostJava, ALoadAbortedSignalIsReportedAndTheRunEndsWithItsCode) {
    const HostRun run = run_host({"--java=jvm", "ONLOADABORTED=aborted()"}, tvxtest::scene_stream_world("ZZZZ"));
    EXPECT_EQ(run.code, 6);
    EXPECT_EQ(run.errors, "tvxhost: no world shown: file://" + run.world +
                              ": the plug-in signalled the load aborted (ONLOADABORTED)\n");
    EXPECT_GE(index_of(run.log, "Script aborted()"), 0);
}

// Every way a load ends without a world runs the page's load-aborted script once, and a load that
// ends with a world never does: a refused header is also a stream the host then ends with an
// error, a cut file fails only once it is decoded, a stream broken off never reaches the decoder.
TEST(TvxHostJava, TheLoadAbortedScriptRunsOncePerFailedLoad) {
    struct Case {
        const char* label;
        tvxtest::Bytes world;
        std::vector<std::string> more;
        int scripts;
    };
    tvxtest::Bytes noise(17768);
    uint32_t seed = 98;
    for (uint8_t& b : noise) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    tvxtest::Bytes cut64 = tvxtest::scene_stream_world();
    cut64.resize(64);
    tvxtest::Bytes cut3 = tvxtest::scene_stream_world();
    cut3.resize(3);
    const Case cases[] = {
        {"RandomBytes", noise, {}, 1},
        {"NewerMajorHeader", tvxtest::scene_stream_world("TvxF", "1000"), {}, 1},
        {"CutAt64Bytes", cut64, {}, 1},
        {"CutInsideTheMagic", cut3, {}, 1},
        {"BrokenOff", tvxtest::scene_stream_world(), {"--abort-at=100"}, 1},
        {"Whole", tvxtest::scene_stream_world(), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = {"--java=jvm", "ONLOADABORTED=aborted()"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const HostRun run = run_host(args, c.world);
        int scripts = 0;
        for (size_t at = run.output.find("Script aborted()\n"); at != std::string::npos;
             at = run.output.find("Script aborted()\n", at + 1))
            ++scripts;
        EXPECT_EQ(scripts, c.scripts) << run.output;
        EXPECT_EQ(run.code, c.scripts > 0 ? 6 : 0) << run.errors;
        // One line for the one world, whichever signal reached the host first.
        EXPECT_EQ(run.errors.empty() ? 0 : std::count(run.errors.begin(), run.errors.end(), '\n'), c.scripts)
            << run.errors;
    }
}

TEST(TvxHostJava, AWorldsStartClassFromThePagesCodeBaseRuns) {
    const HostRun run = run_host({"--java=jvm", std::string("--java-codebase=") + TVX_TEST_JAVA_CODEBASE,
                                  "ONSCENELOADED=scene()"},
                                 tvxtest::java_start_world("page\\Starter"));
    const int init = index_of(run.log, "Java init");
    const int start = index_of(run.log, "Java start page/Starter");
    ASSERT_GE(init, 0);
    EXPECT_GT(index_of(run.log, "Java javaEnabled"), init);
    EXPECT_GT(start, init);
    // The start class's thread: made, reported, then run.
    EXPECT_GE(index_of(run.log, "page Starter made"), 0);
    EXPECT_GE(index_of(run.log, "Java started page/Starter ok=1"), 0);
    EXPECT_GE(index_of(run.log, "page Starter runs"), 0);
    // The report reaches the plug-in through its startFinished native, and the player, no longer
    // waiting for Java, starts the world: the scene-loaded script runs after it.
    EXPECT_GT(index_of(run.log, "Script scene()"), start);
    EXPECT_GT(index_of(run.log, "Java destroy"), start);
    EXPECT_EQ(run.code, 0);
}

// A world streamed into an instance that already runs one replaces it: the first world's Java is
// torn down and the second world's start class runs on a thread of its own, as the first one did.
TEST(TvxHostJava, AWorldStreamedIntoTheSameInstanceRunsItsOwnStartClass) {
    char dir_template[] = "/tmp/tvxjavasecondXXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string second = dir + "/second.zo";
    const tvxtest::Bytes bytes = tvxtest::java_start_world("page\\Successor");
    std::ofstream(second, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const HostRun run = run_host({"--java=jvm", std::string("--java-codebase=") + TVX_TEST_JAVA_CODEBASE,
                                  "--frames=40", "ONSCENELOADED=scene()"},
                                 tvxtest::java_start_world("page\\Starter"), "at 10 stream file://" + second + "\n");
    std::remove(second.c_str());
    rmdir(dir.c_str());
    const std::vector<std::string> order = {
        "Java start page/Starter",
        "page Starter runs",
        "Stream file://" + second,
        "Java destroy",
        "Java init",
        "Java start page/Successor",
        "page Successor made",
        "Java started page/Successor ok=1",
        "page Successor runs",
    };
    int previous = -1;
    for (const std::string& line : order) {
        int at = -1;
        for (size_t i = size_t(previous + 1); i < run.log.size() && at < 0; ++i)
            if (run.log[i] == line) at = int(i);
        EXPECT_GT(at, previous) << line;
        if (at >= 0) previous = at;
    }
    // Both worlds were started: the page's scene-loaded script runs once for each.
    int scenes = 0;
    for (const std::string& line : run.log) scenes += line == "Script scene()";
    EXPECT_EQ(scenes, 2);
    EXPECT_EQ(run.errors.find("Exception"), std::string::npos) << run.errors;
    EXPECT_EQ(run.code, 0);
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.log) std::fprintf(stderr, "host log: %s\n", line.c_str());
}

// The round trip of a world's Java callback: the world-start event runs its Java callback action,
// the engine starts Java without a start class and hands the class and method to the peer, the
// handler in the page's code base runs with the empty text of a world-start event and answers
// through the API: its message reaches the page's message script at once, and the event it
// triggers by name runs its "Load url" action in the same pass. The player carries out a link
// request only once the pointer has moved after the start, and the plug-in hears motion only with
// a button held, so the request waits for the first drag.
TEST(TvxHostJava, AWorldsJavaCallbackRunsItsPageHandlerWhichAnswersThroughTheApi) {
    const HostRun run = run_host({"--java=jvm", std::string("--java-codebase=") + TVX_TEST_JAVA_API_CODEBASE,
                                  "ONSENDMESSAGE=message()"},
                                 tvxtest::java_callback_world("page.Echo", "onBegin", "http://example.invalid/reply.html",
                                                              "_blank"),
                                 "at 10 move 20 20 1\n");
    const std::vector<std::string> order = {
        "Java init",
        "Java javaEnabled",
        "Java event page.Echo.onBegin()",
        "page Echo onBegin ()",
        "Script message()",
        "page Echo sent begun",
        "page Echo triggered Reply",
        "Sent MotionNotify mask=0x2140",
        "GetURL url=http://example.invalid/reply.html target=_blank",
        "Java destroy",
    };
    int previous = -1;
    for (const std::string& line : order) {
        const int at = index_of(run.log, line);
        EXPECT_GT(at, previous) << line;
        if (at >= 0) previous = at;
    }
    // No start class: nothing is started; the world-start event runs once, its message reaches the
    // script once, and the one link is asked for once.
    EXPECT_EQ(index_of_prefix(run.log, "Java start"), -1);
    int events = 0, scripts = 0, requests = 0;
    for (const std::string& line : run.log) {
        events += line.rfind("Java event ", 0) == 0;
        scripts += line.rfind("Script ", 0) == 0;
        requests += line.rfind("GetURL ", 0) == 0;
    }
    EXPECT_EQ(events, 1);
    EXPECT_EQ(scripts, 1);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(run.code, 0);
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.log) std::fprintf(stderr, "host log: %s\n", line.c_str());
}

// Java that cannot start ends the run before the plug-in loads, with one line of the host's and
// exit 5: a code base that is no directory to read, or a runtime without the memory for its heap
// (the runtime reserves 256 MiB of heap and more for its code: 500 MiB of address space in all is
// too little). What the runtime said is on that line, and nothing else reaches the terminal.
TEST(TvxHostJava, JavaThatCannotStartEndsTheRunWithOneLineAndExitFive) {
    const struct {
        const char* label;
        std::vector<std::string> args;
        uint64_t address_space_mib;
        std::string error;  // the whole of standard error, or its start when `prefix`
        bool prefix;
    } cases[] = {
        {"no such code base", {"--java=jvm", "--java-codebase=/nonexistent/pageclasses"}, 0,
         "tvxhost: option --java-codebase: \"/nonexistent/pageclasses\": No such file or directory\n", false},
        {"a code base that is a file", {"--java=jvm", "--java-codebase=/dev/null"}, 0,
         "tvxhost: option --java-codebase: \"/dev/null\": not a directory\n", false},
        {"one of two code bases missing",
         {"--java=jvm", std::string("--java-codebase=") + TVX_TEST_JAVA_CODEBASE + ":/nonexistent/more"}, 0,
         "tvxhost: option --java-codebase: \"/nonexistent/more\": No such file or directory\n", false},
        {"too little memory", {"--java=jvm"}, 500, "tvxhost: Java: the Java runtime could not start: ", true},
    };
    for (const auto& c : cases) {
        // The address sanitizer maps terabytes of shadow memory at start: under an address-space
        // limit the host itself cannot start, before Java is ever asked.
        if (c.address_space_mib != 0 && tvxtest::kAddressSanitizer) continue;
        const HostRun run = run_host(c.args, tvxtest::scene_stream_world(), {}, c.address_space_mib);
        EXPECT_EQ(run.code, 5) << c.label;
        if (c.prefix) {
            EXPECT_EQ(run.errors.rfind(c.error, 0), 0u) << c.label << ": " << run.errors;
            EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << c.label << ": " << run.errors;
        } else {
            EXPECT_EQ(run.errors, c.error) << c.label;
        }
        EXPECT_EQ(run.output, "") << c.label;
        EXPECT_EQ(index_of(run.log, "Java runtime started"), -1) << c.label;
        EXPECT_EQ(index_of_prefix(run.log, "NP_Initialize"), -1) << c.label;
        EXPECT_EQ(index_of(run.log, "Exit 5"), int(run.log.size()) - 1) << c.label;
    }
}

// A world's start class that spins for ever in its run(), replaced by a world of the same instance:
// the first world's thread is stopped once its grace is over (the window is then taken away, so
// that the host counts its own frames: 6 s in all), and the second world's start class runs.
TEST(TvxHostJava, AReplacedWorldsSpinningStartClassIsStopped) {
    char dir_template[] = "/tmp/tvxjavaspinXXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string second = dir + "/second.zo";
    const tvxtest::Bytes bytes = tvxtest::java_start_world("page\\Successor");
    std::ofstream(second, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const HostRun run = run_host({"--java=jvm", std::string("--java-codebase=") + TVX_TEST_JAVA_CODEBASE, "--frames=200"},
                                 tvxtest::java_start_world("page\\SpinRun"),
                                 "at 10 stream file://" + second + "\nat 20 hide\n");
    std::remove(second.c_str());
    rmdir(dir.c_str());
    const int spins = index_of(run.log, "page SpinRun spins");
    const int successor = index_of(run.log, "page Successor runs");
    std::string stopped;
    const int ended = index_of_prefix(run.log, "Java threads of tarvex-", &stopped);
    EXPECT_GE(spins, 0);
    EXPECT_GT(successor, spins);
    EXPECT_GT(ended, spins);
    EXPECT_EQ(stopped.substr(stopped.size() - std::min<size_t>(stopped.size(), 17)), " ended: 1 stopped") << stopped;
    EXPECT_EQ(run.code, 0);
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.log) std::fprintf(stderr, "host log: %s\n", line.c_str());
}

TEST(TvxHostJava, WithoutJavaNoEnvironmentIsOffered) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--java=none"}}) {
        std::vector<std::string> all = args;
        all.push_back("ONLOADFINISHED=done()");
        const HostRun run = run_host(all);
        EXPECT_GE(index_of(run.log, "GetJavaEnv -> NULL"), 0);
        EXPECT_EQ(index_of(run.log, "Java runtime started"), -1);
        EXPECT_EQ(index_of(run.log, "Script done()"), -1);
        EXPECT_EQ(run.code, 0);
    }
}

}  // namespace
