// The host program with Java: --java=jvm starts the runtime before the plug-in's start and offers
// its environment; the default offers none.
#include "support/StreamWorlds.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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
};

// Runs tvxhost headless on the small scene with the arguments given; its log is read back.
HostRun run_host(const std::vector<std::string>& more) {
    char dir_template[] = "/tmp/tvxjavahostXXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string world = dir + "/world.zo", log = dir + "/log.txt";
    const tvxtest::Bytes bytes = tvxtest::scene_stream_world();
    std::ofstream(world, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::vector<std::string> args = {TVX_TVXHOST_PATH, std::string("--plugin=") + TVX_PLUGIN_PATH, "--headless",
                                     "--log=" + log, "--frames=1", "--timeout-ms=2000", "src=" + world};
    args.insert(args.end(), more.begin(), more.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    HostRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) run.log.push_back(line);
    std::remove(world.c_str());
    std::remove(log.c_str());
    rmdir(dir.c_str());
    return run;
}

int index_of(const std::vector<std::string>& log, const std::string& line) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i] == line) return int(i);
    return -1;
}

TEST(TvxHostJava, WithJavaTheRuntimeStartsBeforeThePluginAndOffersItsEnvironment) {
    const HostRun run = run_host({"--java=jvm", std::string("--java-codebase=") + TVX_TEST_JAVA_CODEBASE});
    const int started = index_of(run.log, "Java runtime started");
    const int env = index_of(run.log, "Java env");
    const int init = index_of(run.log, "NP_Initialize -> 0 (plug-in table size=104 version=0x9)");
    ASSERT_GE(started, 0);
    EXPECT_LT(started, env);
    EXPECT_LT(env, init) << "the plug-in's start asks for the environment";
    EXPECT_EQ(index_of(run.log, "GetJavaEnv -> NULL"), -1);
    EXPECT_GE(index_of(run.log, "NP_Shutdown -> 0"), 0);
    // No timer ticks without a window (a run that ends by its time-out), and no crash either way.
    EXPECT_TRUE(run.code == 0 || run.code == 4) << run.code;
}

TEST(TvxHostJava, WithoutJavaNoEnvironmentIsOffered) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--java=none"}}) {
        const HostRun run = run_host(args);
        EXPECT_GE(index_of(run.log, "GetJavaEnv -> NULL"), 0);
        EXPECT_EQ(index_of(run.log, "Java runtime started"), -1);
        EXPECT_TRUE(run.code == 0 || run.code == 4) << run.code;
    }
}

}  // namespace
